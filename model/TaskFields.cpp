/*
 * Converts between one line of a task file and its fields. EncodeTaskField quotes just the values
 * that SplitTaskFields would otherwise cut at a tab or take for quoted text, after OneLine has
 * flattened their line breaks. The functions share no state.
 */
#include "model/TaskFields.h"

namespace {
constexpr char16_t kTab = u'\t';
constexpr char16_t kQuote = u'"';
} // namespace

QStringList SplitTaskFields(const QString &line)
{
    QStringList fields;
    const qsizetype n = line.size();
    if (n == 0)
        return fields;
    qsizetype i = 0;
    for (;;) {
        // A quote opens quoted text just at the start of a field; in a"b it is an ordinary
        // character.
        if (line.at(i) == kQuote) {
            QString value;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (line.at(j) != kQuote) {
                    value += line.at(j);
                } else if (j + 1 < n && line.at(j + 1) == kQuote) {
                    value += QChar(kQuote);
                    ++j;
                } else {
                    break; // the closing quote
                }
            }
            fields << value;
            // Without a closing quote the value has run to the end of the line, tabs included.
            i = j < n ? j + 1 : n;
            if (i < n && line.at(i) != kTab) {
                qsizetype tab = line.indexOf(QChar(kTab), i);
                if (tab < 0)
                    tab = n;
                fields << line.mid(i, tab - i);
                i = tab;
            }
        } else {
            qsizetype tab = line.indexOf(QChar(kTab), i);
            if (tab < 0)
                tab = n;
            fields << line.mid(i, tab - i);
            i = tab;
        }
        if (i >= n)
            break;
        ++i; // past the tab
        // Another round would read line.at(n), past the last character.
        if (i == n) {
            fields << QString();
            break;
        }
    }
    return fields;
}

QString EncodeTaskField(const QString &value)
{
    const QString text = OneLine(value);
    if (!text.startsWith(QChar(kQuote)) && !text.contains(QChar(kTab)))
        return text;
    QString quoted = text;
    // Doubled before the outer pair goes on, so a"b with a tab after it reads back with one quote.
    quoted.replace(QChar(kQuote), QStringLiteral("\"\""));
    return QChar(kQuote) + quoted + QChar(kQuote);
}

int ParseColourField(QStringView field)
{
    bool ok = false;
    const int value = field.toInt(&ok, 10);
    // A number too large for int does not convert either, so it gives 1 too.
    return ok ? value : 1;
}

QString OneLine(const QString &text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            result += u' ';
        } else if (c == u'\n') {
            result += u' ';
        } else {
            result += c;
        }
    }
    return result;
}
