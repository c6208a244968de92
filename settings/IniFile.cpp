/*
 * Keeps an INI file as a list of lines, each holding its original bytes beside the section or key
 * read from it, so that saving can write untouched lines back as they came. Loading splits the
 * bytes and hands each line to ParseLine; reads and writes then find their line by scanning the
 * list from the top through FindKey and FindSection. After loading, lines change through
 * WriteString, which sets the modified flag that UpdateFile checks before it writes and clears
 * once the write has succeeded.
 */
#include "settings/IniFile.h"

#include "system/SafeFile.h"

#include <QFileInfo>

#include <limits>

namespace {

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Quotes keep leading and trailing blanks (and a value that is itself quoted) through a re-read,
// since reading trims and removes one pair of surrounding quotes.
QString EncodeValue(const QString &value)
{
    const bool blankAtEdge = !value.isEmpty()
        && (value.front().isSpace() || value.back().isSpace());
    const bool quoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    // The text "x" with its quotes is stored as ""x""; reading strips the outer pair and gives "x"
    // with its quotes back.
    if (blankAtEdge || quoted)
        return u'"' + value + u'"';
    return value;
}

QString DecodeValue(const QString &text)
{
    const QString v = text.trimmed();
    // A lone quote mark both starts and ends the text, so the size check leaves it alone; two
    // quote marks with nothing between them give an empty value.
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName)
{
    // A missing file is no error: the object stays empty but keeps the name, so a later UpdateFile
    // can create the file.
    if (!QFileInfo::exists(fileName))
        return;
    QString reason;
    const std::optional<QByteArray> bytes = TryReadWholeFile(fileName, &reason);
    if (!bytes)
        throw EIniFileError(QStringLiteral("cannot open ") + fileName + QStringLiteral(": ")
                            + reason);
    LoadFromBytes(*bytes);
}

void TIniFile::LoadFromBytes(const QByteArray &input)
{
    m_lines.clear();
    m_modified = false;
    // The mark is taken off and remembered, and ToBytes puts it back; left in the first line's
    // bytes it would be written twice.
    m_bom = input.startsWith(kBom);
    const QByteArray bytes = m_bom ? input.mid(kBom.size()) : input;

    m_lineEnd = QByteArrayLiteral("\n");
    bool endSeen = false;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r')
            continue;
        // In "a\r\nb" the break at index 1 is seen as a pair: "a" is stored, i skips to 2 and the
        // next line starts at 3. Taken singly, the two characters would add an empty line.
        const bool crlf = c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n';
        if (!endSeen) {
            // Rewrites keep the file's own line end.
            m_lineEnd = crlf ? QByteArrayLiteral("\r\n")
                             : (c == '\r' ? QByteArrayLiteral("\r") : QByteArrayLiteral("\n"));
            endSeen = true;
        }
        m_lines.push_back(ParseLine(bytes.mid(start, i - start)));
        if (crlf)
            ++i;
        start = i + 1;
    }
    // Input that ends in a break adds no empty line here. ToBytes ends each line, so a last line
    // without a break gains one when written.
    if (start < n)
        m_lines.push_back(ParseLine(bytes.mid(start)));
}

// A line stays Other unless it reads as a header or a key, so "[abc" without its bracket or "=5"
// without a name survives in raw. "a = b=c" splits at the first equals sign into the name "a" and
// the value "b=c".
TIniFile::TLine TIniFile::ParseLine(const QByteArray &raw)
{
    TLine line;
    line.raw = raw;
    const QString text = QString::fromUtf8(raw).trimmed();
    if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'#'))
        return line;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close > 0) {
            line.kind = TLineKind::Section;
            line.name = text.mid(1, close - 1).trimmed();
        }
        return line;
    }
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0)
        return line;
    const QString name = text.left(eq).trimmed();
    if (name.isEmpty())
        return line;
    line.kind = TLineKind::Key;
    line.name = name;
    line.value = DecodeValue(text.mid(eq + 1));
    return line;
}

QByteArray TIniFile::ToBytes() const
{
    QByteArray out;
    if (m_bom)
        out += kBom;
    for (const TLine &line : m_lines) {
        out += line.raw;
        out += m_lineEnd;
    }
    return out;
}

void TIniFile::Save(QIODevice &device) const
{
    const QByteArray bytes = ToBytes();
    // QIODevice::write returns -1 on an error, which also differs from the size, so one comparison
    // covers failure and a short write.
    if (device.write(bytes) != bytes.size())
        throw EIniFileError(QStringLiteral("cannot write: ") + device.errorString());
}

void TIniFile::UpdateFile()
{
    if (!m_modified)
        return;
    if (m_fileName.isEmpty())
        throw EIniFileError(QStringLiteral("no file name"));
    bool opened = false; // the writer runs only once the temporary file is open
    QString reason;
    const bool written = TryWriteFileAtomically(
        m_fileName,
        [&](QIODevice &file) {
            opened = true;
            Save(file);
            return true;
        },
        &reason, TFileAccess::OwnerOnly); // it names servers and users
    if (!written)
        throw EIniFileError(
            (opened ? QStringLiteral("cannot write ") : QStringLiteral("cannot create "))
            + m_fileName + QStringLiteral(": ") + reason);
    // After an exception the flag stays set, so a second call tries again.
    m_modified = false;
}

int TIniFile::FindSection(const QString &section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == TLineKind::Section && SameName(m_lines[i].name, section))
            return int(i);
    return -1;
}

// Keys before the first header belong to no section. A section that appears twice is one
// section: its first key of a name wins.
int TIniFile::FindKey(const QString &section, const QString &key) const
{
    bool inSection = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const TLine &line = m_lines[i];
        if (line.kind == TLineKind::Section)
            inSection = SameName(line.name, section);
        else if (inSection && line.kind == TLineKind::Key && SameName(line.name, key))
            return int(i);
    }
    return -1;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return FindKey(section, key) >= 0;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const int i = FindKey(section, key);
    return i < 0 ? def : m_lines[size_t(i)].value;
}

// Sets value on success and leaves it untouched on false. "$1F" and "0x1F" give 31, "-12" gives
// -12, and a prefix or sign with no digits after it is refused.
bool TIniFile::ParseInteger(const QString &text, int &value)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    QString digits;
    bool hex = false;
    if (t.startsWith(u'$')) {
        hex = true;
        digits = t.mid(1);
    } else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        hex = true;
        digits = t.mid(2);
    } else {
        digits = t;
    }
    if (digits.isEmpty())
        return false;
    // A second sign or a blank after the sign, as in "--5" or "- 5", is turned away here.
    for (const QChar c : digits) {
        const bool ok = hex ? (c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'))
                            : (c >= u'0' && c <= u'9');
        if (!ok)
            return false;
    }
    bool ok = false;
    qint64 magnitude = 0;
    if (hex) {
        // Eight hex digits fill 32 bits, as "$FFFFFFFF" meaning -1.
        const quint64 u = digits.toULongLong(&ok, 16);
        if (!ok || u > 0xFFFFFFFFULL)
            return false;
        magnitude = qint64(qint32(quint32(u)));
    } else {
        magnitude = digits.toLongLong(&ok, 10);
        if (!ok)
            return false;
    }
    // Negating in 64 bits lets "-2147483648" pass, although 2147483648 alone does not fit an int;
    // without the sign it fails the range check below.
    const qint64 v = negative ? -magnitude : magnitude;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const int i = FindKey(section, key);
    if (i < 0)
        return def;
    int value = 0;
    return ParseInteger(m_lines[size_t(i)].value, value) ? value : def;
}

// Text that is not a number, such as "true", gives def, because ReadInteger falls back to the 1 or
// 0 passed for it.
bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // Checked before a line is touched, so a refused value changes nothing. A break inside the
    // value would be read back as the start of another line.
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw EIniFileError(QStringLiteral("the value of ") + key
                            + QStringLiteral(" holds a line break"));
    TLine line;
    line.kind = TLineKind::Key;
    line.name = key;
    line.value = value;

    const int existing = FindKey(section, key);
    if (existing >= 0) {
        TLine &old = m_lines[size_t(existing)];
        // An equal value leaves raw and the flag alone, so the line keeps its spacing and quotes.
        if (old.value == value)
            return;
        // Keep the name as spelled in the file.
        line.name = old.name;
        // The line is rebuilt without blanks around the equals sign: writing 2 to "Size = 1" gives
        // "Size=2".
        line.raw = (old.name + u'=' + EncodeValue(value)).toUtf8();
        old = line;
        m_modified = true;
        return;
    }
    line.raw = (key + u'=' + EncodeValue(value)).toUtf8();

    int at = FindSection(section);
    if (at < 0) {
        // A blank line separates the new section from what precedes it, unless the list is empty
        // or already ends in one.
        if (!m_lines.empty() && !m_lines.back().raw.trimmed().isEmpty())
            m_lines.push_back(TLine());
        TLine header;
        header.kind = TLineKind::Section;
        header.name = section;
        header.raw = (u'[' + section + u']').toUtf8();
        m_lines.push_back(header);
        m_lines.push_back(line);
        m_modified = true;
        return;
    }
    // After the section's last key, ahead of the blank lines and comments before the next header.
    size_t insertAt = size_t(at) + 1;
    // With the lines [A], x=1, ;note, [B], a new key of A goes to index 2: x=1 sets insertAt to 2
    // and the scan stops at [B]. A section without keys takes it right below its header. Inserting
    // shifts the later lines, so indexes found earlier are no longer valid.
    for (size_t i = size_t(at) + 1; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == TLineKind::Section)
            break;
        if (m_lines[i].kind == TLineKind::Key)
            insertAt = i + 1;
    }
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(insertAt), line);
    m_modified = true;
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
