// The settings file: any bytes load; every key the program writes reads back as written, and the
// lines it does not know stay as they were.
#include "fuzz/FuzzSupport.h"

#include "settings/IniFile.h"

#include <QStringList>

namespace {

const QString kSection = QStringLiteral("Settings");
const QStringList kKeys = {QStringLiteral("ShowNotStarted"), QStringLiteral("FTPServer"),
                           QStringLiteral("ftpdir"),         QStringLiteral("Timeout"),
                           QStringLiteral("FTPPassword"),    QStringLiteral("New Key")};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The last bytes, when there are some, make the values to write; the rest is the file.
    const size_t valueBytes = size > 64 ? 32 : 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size - valueBytes));
    const QString valueText = FuzzText(data + size - valueBytes, valueBytes);

    TIniFile ini;
    ini.LoadFromBytes(bytes);
    for (const QString &key : kKeys) {
        const QString text = ini.ReadString(kSection, key, QStringLiteral("<none>"));
        int value = 0;
        if (TIniFile::ParseInteger(text, value)) {
            int again = 0;
            FUZZ_CHECK(TIniFile::ParseInteger(QString::number(value), again) && again == value,
                       text);
            FUZZ_CHECK(ini.ReadInteger(kSection, key, 1500) == value, text);
        }
        FUZZ_CHECK(ini.ReadBool(kSection, key, false) == (ini.ReadInteger(kSection, key, 0) != 0),
                   key);
    }

    // Reading what was written gives the same content.
    const QByteArray written = ini.ToBytes();
    TIniFile reread;
    reread.LoadFromBytes(written);
    FUZZ_CHECK(reread.ToBytes() == written, QString::fromUtf8(written));

    if (valueBytes == 0)
        return 0;
    const QStringList values = valueText.split(u'|');
    QStringList wrote;
    for (qsizetype i = 0; i < kKeys.size() && i < values.size(); ++i) {
        try {
            ini.WriteString(kSection, kKeys[i], values[i]);
            wrote << values[i];
        } catch (const EIniFileError &) {
            // Only a line break may refuse.
            FUZZ_CHECK(values[i].contains(u'\n') || values[i].contains(u'\r'), values[i]);
            break;
        }
    }
    TIniFile after;
    after.LoadFromBytes(ini.ToBytes());
    for (qsizetype i = 0; i < wrote.size(); ++i)
        FUZZ_CHECK(after.ReadString(kSection, kKeys[i], QStringLiteral("<none>")) == wrote[i],
                   kKeys[i] + QStringLiteral("=") + wrote[i] + QStringLiteral(" in\n")
                       + QString::fromUtf8(ini.ToBytes()));
    return 0;
}
