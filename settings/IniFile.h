#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

class QIODevice;

// Raised when an INI file cannot be read or written; what() is UTF-8.
class EIniFileError : public std::runtime_error
{
public:
    explicit EIniFileError(const QString &msg) : std::runtime_error(msg.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// A whole INI file held in memory. Section and key names match without regard to case; lines the
// program does not know (other sections and keys, comments, stray text) are kept byte for byte and
// in place. Changes stay in memory until UpdateFile writes the file in one piece.
class TIniFile final
{
public:
    TIniFile() = default;
    // Loads the file when it exists; throws EIniFileError when it exists but cannot be read.
    explicit TIniFile(const QString &fileName);

    QString FileName() const { return m_fileName; }
    bool Modified() const { return m_modified; }

    // Replaces the content with these bytes (UTF-8, an optional byte-order mark, LF, CRLF or CR).
    void LoadFromBytes(const QByteArray &bytes);
    QByteArray ToBytes() const;
    // Throws EIniFileError when the device takes less than the whole content.
    void Save(QIODevice &device) const;
    // Writes the file through a temporary file renamed over it, so a failed write leaves the old
    // file as it was. Does nothing when nothing changed. Throws EIniFileError.
    void UpdateFile();

    bool ValueExists(const QString &section, const QString &key) const;

    // The first value of the key; a missing key gives the default.
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the default.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // An integer that is not zero is True.
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    // Changes the first value of the key in place, or appends the key at the end of its section
    // (and the section at the end of the file). A value with a line break cannot be stored:
    // throws EIniFileError.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // The integer reading rule on its own; false when the text is not a number.
    static bool ParseInteger(const QString &text, int &value);

private:
    enum class TLineKind { Other, Section, Key };
    struct TLine {
        TLineKind kind = TLineKind::Other;
        QByteArray raw; // the line as read (without its end), written back while unchanged
        QString name;   // section or key name
        QString value;  // key value, quotes removed
    };

    int FindKey(const QString &section, const QString &key) const;
    int FindSection(const QString &section) const;
    static TLine ParseLine(const QByteArray &raw);

    QString m_fileName;
    std::vector<TLine> m_lines;
    QByteArray m_lineEnd = "\n";
    bool m_bom = false;
    bool m_modified = false;
};
