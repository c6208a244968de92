/*
 * Decides whether a block of bytes may be read as a task list. Tests on the whole block come
 * first, then a walk over its lines; the first failure ends the check with its reason.
 */
#include "model/TaskFileCheck.h"

#include "dates/StringHelper.h"
#include "model/TaskFields.h"
#include "model/TaskFileHelper.h"

#include <QStringDecoder>

namespace {

TTaskFileCheck Refused(const QString &reason)
{
    // Starting afresh leaves Header empty even when the header had been read before the refusal.
    TTaskFileCheck result;
    result.Reason = reason;
    return result;
}

bool IsWholeNumber(const QString &field)
{
    // Digits are checked by hand because toInt also takes a plus sign and blanks around the
    // number; a lone minus sign fails on its size.
    const qsizetype digitsFrom = field.startsWith(u'-') ? 1 : 0;
    if (field.size() <= digitsFrom)
        return false;
    for (qsizetype i = digitsFrom; i < field.size(); ++i)
        if (field.at(i) < u'0' || field.at(i) > u'9')
            return false;
    bool ok = false;
    field.toInt(&ok, 10);
    // Digits alone may still exceed int: 2147483648 is refused here.
    return ok;
}

// A line the reader turns into a task it keeps.
bool IsTaskLine(const QString &line)
{
    const QStringList fields = SplitTaskFields(line);
    return fields.size() >= 3 && IsWholeNumber(fields.at(0)) && !fields.at(1).isEmpty()
        && !fields.at(2).isEmpty();
}

} // namespace

TTaskFileCheck CheckTaskFile(const QByteArray &bytes)
{
    if (bytes.size() > kMaxTaskFileBytes)
        return Refused(QStringLiteral("larger than 16 MiB"));
    // NUL is valid UTF-8, so the decoder would not report it.
    if (bytes.contains('\0'))
        return Refused(QStringLiteral("holds a NUL byte"));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return Refused(QStringLiteral("not UTF-8"));
    // A mark left in front would keep the first line from matching as a header or a number.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (!text.isEmpty() && !text.endsWith(u'\n') && !text.endsWith(u'\r'))
        return Refused(QStringLiteral("does not end with a line break (cut short?)"));

    TTaskFileCheck result;
    qsizetype start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end; // the text ends with a line break, so one is always found
        const QString line = text.mid(start, end - start);
        ++lineNumber;
        start = end + 1;
        if (text.at(end) == u'\r' && start < text.size() && text.at(start) == u'\n')
            ++start;
        if (lineNumber == 1 && IsTaskFileHeader(line)) {
            // ReadTaskFileText returns no lines under such a header, so the file would pass for an
            // empty list.
            if (!TDateTextReader(TaskFileHeaderDateForm(line)).Valid())
                return Refused(QStringLiteral("the header names no date form this program reads"));
            result.Header = line;
            continue;
        }
        // Empty lines pass but are counted, and a header further down is refused, as its first
        // field is no number.
        if (!line.isEmpty() && !IsTaskLine(line))
            return Refused(QStringLiteral("line %1 is not a task line").arg(lineNumber));
    }
    result.Ok = true;
    return result;
}
