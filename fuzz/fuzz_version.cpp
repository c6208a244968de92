// The update check's version text as any server may send it: normalising always gives three
// non-empty parts and changes a normal text no further, and the comparison is a strict order
// (never both ways, never newer than itself) that normalising does not change.
#include "fuzz/FuzzSupport.h"

#include "net/UpdateHelper.h"

namespace {

// A text of blanks only: compared it is no version (0.0.0), normalised it is 1.0.0.
bool Blank(const QString &s)
{
    for (const QChar c : s) {
        if (!c.isSpace() && c != QChar(0x200B) && c != QChar(0x2060) && c != QChar(0xFEFF)
            && c != QChar(0x180E))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzText(data, size);
    const qsizetype cut = text.indexOf(u'\n');
    const QString a = cut < 0 ? text : text.left(cut);
    const QString b = cut < 0 ? QStringLiteral("0.9.0") : text.mid(cut + 1);

    const QString normal = NormalizeVersion(a);
    const QStringList parts = normal.split(u'.');
    FUZZ_CHECK(parts.size() == 3 && !parts.contains(QString()),
               a + QStringLiteral(" -> ") + normal);
    FUZZ_CHECK(NormalizeVersion(normal) == normal, a + QStringLiteral(" -> ") + normal);
    FUZZ_CHECK(!IsNewerVersion(a, a), a);
    FUZZ_CHECK(!(IsNewerVersion(a, b) && IsNewerVersion(b, a)), a + QStringLiteral(" / ") + b);
    FUZZ_CHECK(IsNewerVersion(a, b) == IsNewerVersion(NormalizeVersion(a), NormalizeVersion(b))
                   || Blank(a) || Blank(b),
               a + QStringLiteral(" / ") + b);
    return 0;
}
