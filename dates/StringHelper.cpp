/*
 * Converts dates to and from text in the default locale's short form, and rewrites date texts from
 * another form into that one. DeriveForm reduces the locale's format to a field order and a
 * separator, CurrentForm keeps the result per thread, and DateToText and TryStrToDate both work
 * from it. TDateTextReader breaks its format into tokens once, in the constructor; its read
 * methods then go through ReadDate or walk the tokens. A change of default locale affects the next
 * call.
 */
#include "dates/StringHelper.h"

#include "dates/Clock.h"

#include <QLocale>
#include <QTime>

namespace {

// The values are the format letters themselves, so a letter taken from a format string can be cast
// straight to a field.
enum TDateField : char { fdDay = 'd', fdMonth = 'M', fdYear = 'y' };

// The locale's short form reduced to what reading and writing need: the order of the three fields
// and one separator character.
struct TDateTextForm {
    // These defaults are also the fallback: DeriveForm hands them back untouched whenever it
    // cannot use the locale's format.
    TDateField order[3] = {fdDay, fdMonth, fdYear};
    QChar separator = QLatin1Char('/');
    QString format = QStringLiteral("dd/MM/yyyy");
};

bool IsSeparatorCandidate(QChar c)
{
    // Blanks, bidi marks and quoted literal text surround separators in some locales; they are
    // not the separator itself.
    return !c.isLetterOrNumber() && !c.isSpace() && c.category() != QChar::Other_Format
        && c != QLatin1Char('\'');
}

// Scans the format in runs of equal characters, noting the order of the fields and the first
// usable character between the first two. "M/d/yy" becomes "MM/dd/yyyy", and "yyyy. MM. dd."
// becomes "yyyy.MM.dd": the blanks and the closing dot are dropped.
TDateTextForm DeriveForm(const QString &localeFormat)
{
    TDateTextForm form;
    TDateField order[3];
    int fields = 0;
    QChar separator;
    bool inQuote = false;
    for (int i = 0; i < localeFormat.size();) {
        const QChar c = localeFormat.at(i);
        if (c == QLatin1Char('\'')) {
            inQuote = !inQuote;
            ++i;
            continue;
        }
        if (inQuote) {
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < localeFormat.size() && localeFormat.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
            // Month names (MMM) and weekday names (ddd) cannot be read back as numbers.
            if (run > 2 && c != QLatin1Char('y'))
                return form;
            // A fourth field would be written past the end of order.
            if (fields == 3)
                return form;
            const auto field = static_cast<TDateField>(c.toLatin1());
            for (int k = 0; k < fields; ++k) {
                if (order[k] == field)
                    return form;
            }
            order[fields++] = field;
        } else if (fields == 1 && separator.isNull() && IsSeparatorCandidate(c)) {
            separator = c;
        }
        i += run;
    }
    if (fields != 3 || separator.isNull())
        return form;

    // The form is changed only from here on, when all three fields and a separator are known, so
    // the early returns never give a half-filled one.
    form.separator = separator;
    form.format.clear();
    for (int k = 0; k < 3; ++k) {
        form.order[k] = order[k];
        if (k > 0)
            form.format += separator;
        form.format += order[k] == fdDay ? QStringLiteral("dd")
            : order[k] == fdMonth        ? QStringLiteral("MM")
                                         : QStringLiteral("yyyy");
    }
    return form;
}

// Parsing sits on the sorting path, so the derived form is kept per thread and only derived again
// when the default locale has changed since the last call.
const TDateTextForm &CurrentForm()
{
    struct TCache {
        bool filled = false;
        QLocale locale;
        TDateTextForm form;
    };
    thread_local TCache cache;
    const QLocale locale;
    // The filled flag is needed for the first call: a new cache's locale already equals the
    // default one, while its form has not been derived yet. The reference returned stays valid for
    // the thread, but a later call may change what it refers to.
    if (!cache.filled || !(cache.locale == locale)) {
        cache.form = DeriveForm(locale.dateFormat(QLocale::ShortFormat));
        cache.locale = locale;
        cache.filled = true;
    }
    return cache.form;
}

// Reads 1..maxDigits ASCII digits at pos (exactly maxDigits when exact is set).
bool ReadNumber(QStringView text, qsizetype &pos, int maxDigits, bool exact, int &value)
{
    // Reading stops at maxDigits even if more digits follow: with a limit of 2, "123" gives 12 and
    // leaves the 3 for the caller to refuse. The limits of 2 and 4 used here also keep value far
    // from overflow. On failure pos may have moved, so callers give up at once.
    int digits = 0;
    value = 0;
    while (pos < text.size() && digits < maxDigits) {
        const char16_t c = text[pos].unicode();
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        ++pos;
        ++digits;
    }
    return exact ? digits == maxDigits : digits > 0;
}

// Fills the buffer from the right, which pads with zeros: 7 in width 2 gives "07". Width must not
// exceed the buffer's 8 characters, and digits beyond the width are lost, so DateToText handles
// years outside 1 to 9999 before it gets here.
void AppendNumber(QString &out, int value, int width)
{
    char16_t buffer[8];
    for (int k = width - 1; k >= 0; --k) {
        buffer[k] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    out.append(reinterpret_cast<const QChar *>(buffer), width);
}

// Strict parse of a date in the field order and separator given.
bool ReadDate(QStringView text, const TDateField order[3], QChar separator, QDate &date)
{
    int day = 0, month = 0, year = 0;
    qsizetype pos = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (pos >= text.size() || text[pos] != separator)
                return false;
            ++pos;
        }
        bool ok = false;
        switch (order[k]) {
        case fdDay: ok = ReadNumber(text, pos, 2, false, day); break;
        case fdMonth: ok = ReadNumber(text, pos, 2, false, month); break;
        case fdYear: ok = ReadNumber(text, pos, 4, true, year); break;
        }
        if (!ok)
            return false;
    }
    // The whole text must be used up, so a trailing blank or a time of day makes the date invalid.
    // Four zeros pass ReadNumber as a year and are refused here.
    if (pos != text.size() || year < 1)
        return false;
    // Catches days that the month does not have, such as 30 February, or 29 February outside a
    // leap year. The caller's date is assigned only after this check.
    if (!QDate::isValid(year, month, day))
        return false;
    date = QDate(year, month, day);
    return true;
}

} // namespace

QString ShortDateFormat()
{
    return CurrentForm().format;
}

QString DateToText(const QDate &date)
{
    if (!date.isValid())
        return QString();
    // Four digits cannot hold these years; such text never reads back, but it stays legible.
    if (date.year() < 1 || date.year() > 9999)
        return QLocale::c().toString(date, CurrentForm().format);
    const TDateTextForm &form = CurrentForm();
    QString out;
    // Two digits each for day and month, four for the year and two separators make 10 characters.
    out.reserve(10);
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            out += form.separator;
        switch (form.order[k]) {
        case fdDay: AppendNumber(out, date.day(), 2); break;
        case fdMonth: AppendNumber(out, date.month(), 2); break;
        case fdYear: AppendNumber(out, date.year(), 4); break;
        }
    }
    return out;
}

// Accepts "1/2/2024" as well as "01/02/2024" when the form is dd/MM/yyyy, but does not trim: a
// leading blank makes the text invalid.
bool TryStrToDate(QStringView text, QDate &date)
{
    const TDateTextForm &form = CurrentForm();
    return ReadDate(text, form.order, form.separator, date);
}

QDate StrToDate(const QString &text)
{
    QDate date;
    if (!TryStrToDate(text, date))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

QDateTime StrToDateOrNow(const QString &text)
{
    QDate date;
    if (!TryStrToDate(text, date))
        return Now();
    // A text that parses gives midnight of its day; only the fallback above carries a time of day.
    return QDateTime(date, QTime(0, 0));
}

bool IsValidDateText(const QString &text)
{
    QDate date;
    return TryStrToDate(text, date);
}

namespace {

bool IsTimeLetter(QChar c)
{
    return QStringView(u"HhmszaApPt").contains(c);
}

// The run of one letter at `i` in a form.
qsizetype RunAt(const QString &form, qsizetype i)
{
    // The index must lie inside the form. The run is at least 1, so a caller stepping by it moves
    // forward.
    qsizetype run = 1;
    while (i + run < form.size() && form.at(i + run) == form.at(i))
        ++run;
    return run;
}

// The time of day after a date: Qt time letters and literal text, at least one letter.
bool IsTimeFormat(const QString &form)
{
    bool inQuote = false;
    bool letter = false;
    for (const QChar c : form) {
        if (c == u'\'')
            inQuote = !inQuote;
        else if (!inQuote && c.isLetter()) {
            if (!IsTimeLetter(c))
                return false;
            letter = true;
        }
    }
    // Quoted letters do not count, so a form with only literal text is refused, and so is one
    // whose quote is never closed.
    return letter && !inQuote;
}

} // namespace

TDateTextReader::TDateTextReader(const QString &format) : m_format(format)
{
    // Tokens are collected locally and handed over at the end. Each early return therefore leaves
    // m_valid false, and the read methods refuse every text.
    std::vector<TToken> tokens;
    const auto addLiteral = [&tokens](QChar c) {
        // Neighbouring literal characters join in one token, whether quoted or not, so two literal
        // tokens never stand side by side.
        if (tokens.empty() || tokens.back().Field != 0)
            tokens.push_back(TToken{});
        tokens.back().Literal += c;
    };
    int fields = 0;
    qsizetype widths[3] = {0, 0, 0};
    qsizetype i = 0;
    while (i < format.size() && fields < 3) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            qsizetype j = i + 1;
            if (j < format.size() && format.at(j) == u'\'') {
                addLiteral(c); // '' stands for a quote
                i = j + 1;
                continue;
            }
            for (; j < format.size() && format.at(j) != u'\''; ++j) {
                if (format.at(j).isDigit())
                    return;
                addLiteral(format.at(j));
            }
            if (j >= format.size())
                return; // an unclosed quote
            i = j + 1;
            continue;
        }
        if (c.isDigit())
            return; // a digit beside the numbers would make them ambiguous
        if (!c.isLetter()) {
            addLiteral(c);
            ++i;
            continue;
        }
        const qsizetype run = RunAt(format, i);
        char field = 0;
        if (c == u'd' && run <= 2)
            field = 'd';
        else if (c == u'M' && run <= 2)
            field = 'M';
        else if (c == u'y' && run == 4)
            field = 'y';
        else if (c == u'y' && run == 2)
            field = 'Y';
        else
            return; // names of months or weekdays, or a time before the date
        // Both year widths count as the same field, so a format with "yy" and "yyyy" together is
        // refused like one with "dd" twice.
        for (const TToken &token : tokens)
            if (token.Field == field || (token.Field == 'y' && field == 'Y')
                || (token.Field == 'Y' && field == 'y'))
                return;
        tokens.push_back(TToken{field, QString()});
        widths[fields++] = run;
        i += run;
    }
    if (fields < 3)
        return;
    // Punctuation right after the last field ("dd.MM.yyyy.") belongs to the date.
    while (i < format.size() && !format.at(i).isLetterOrNumber() && !format.at(i).isSpace()
           && format.at(i) != u'\'')
        addLiteral(format.at(i++));
    // The blank before the time stays in the time format: "dd/MM/yyyy HH:mm" leaves " HH:mm".
    // ToRunningForm needs this, as the text it matches there begins with the same blank.
    m_timeFormat = format.mid(i);
    if (m_timeFormat.trimmed().isEmpty())
        m_timeFormat.clear();
    else if (!IsTimeFormat(m_timeFormat))
        return;

    // The shape the running form always has: three fields, "dd", "MM", "yyyy", between two equal
    // separators of one character.
    m_simple = m_timeFormat.isEmpty() && tokens.size() == 5 && tokens[0].Field != 0
        && tokens[1].Literal.size() == 1 && tokens[3].Literal == tokens[1].Literal
        && IsSeparatorCandidate(tokens[1].Literal.at(0));
    for (int k = 0; k < 3 && m_simple; ++k) {
        const char field = tokens[size_t(2 * k)].Field;
        m_simple = widths[k] == (field == 'y' ? 4 : 2);
        m_order[k] = field;
    }
    if (m_simple)
        m_separator = tokens[1].Literal.at(0);
    // The move must come after the separator has been taken from the local tokens, which are not
    // to be read any more.
    m_tokens = std::move(tokens);
    m_valid = true;
}

bool TDateTextReader::IsRunningForm() const
{
    // Compares with the form in use at this moment, so the answer can change during the reader's
    // life if the default locale does.
    return m_valid && m_format == CurrentForm().format;
}

// Follows the tokens from the start of the text and accepts whatever comes after the last one; the
// caller decides about the rest. For "dd/MM/yyyy HH:mm", the text "05/03/2024 14:30" gives end 10.
// Both date and end are set only on success.
bool TDateTextReader::ReadDatePart(QStringView text, QDate &date, qsizetype &end) const
{
    int day = 0, month = 0, year = 0;
    qsizetype pos = 0;
    for (const TToken &token : m_tokens) {
        bool ok = false;
        switch (token.Field) {
        case 0:
            ok = text.mid(pos).startsWith(token.Literal);
            // When the literal does not match, pos may now lie past the end of the text, but the
            // check after the switch returns before it is used.
            pos += token.Literal.size();
            break;
        case 'd': ok = ReadNumber(text, pos, 2, false, day); break;
        case 'M': ok = ReadNumber(text, pos, 2, false, month); break;
        case 'y': ok = ReadNumber(text, pos, 4, true, year); break;
        case 'Y':
            ok = ReadNumber(text, pos, 2, true, year);
            year += 2000;
            break;
        }
        if (!ok)
            return false;
    }
    if (year < 1 || !QDate::isValid(year, month, day))
        return false;
    date = QDate(year, month, day);
    end = pos;
    return true;
}

bool TDateTextReader::TryRead(QStringView text, QDate &date) const
{
    if (!m_valid)
        return false;
    if (m_simple) {
        const TDateField order[3] = {static_cast<TDateField>(m_order[0]),
                                     static_cast<TDateField>(m_order[1]),
                                     static_cast<TDateField>(m_order[2])};
        return ReadDate(text, order, m_separator, date);
    }
    // A local date is needed because ReadDatePart also succeeds when text follows the date; the
    // caller's date must stay as it was in that case.
    QDate read;
    qsizetype end = 0;
    if (!ReadDatePart(text, read, end) || end != text.size())
        return false;
    date = read;
    return true;
}

bool TDateTextReader::ToRunningForm(QString &text) const
{
    if (!m_valid)
        return false;
    if (m_simple) {
        // The separator of a simple form cannot be a blank, so the first blank marks the end of
        // the date.
        const qsizetype blank = text.indexOf(u' ');
        const QStringView datePart = blank < 0 ? QStringView(text) : QStringView(text).left(blank);
        QDate date;
        if (!TryRead(datePart, date))
            return false;
        // Nothing is rewritten here, so a day or month typed with one digit keeps it.
        if (IsRunningForm())
            return true;
        QString converted = DateToText(date);
        if (blank >= 0)
            converted += QStringView(text).mid(blank);
        text = std::move(converted);
        return true;
    }
    QDate date;
    qsizetype end = 0;
    if (!ReadDatePart(text, date, end))
        return false;
    const QStringView rest = QStringView(text).mid(end);
    QString converted = DateToText(date);
    if (!rest.isEmpty()) {
        // Without a time part in the form, the default QTime is invalid, which leads to the branch
        // that keeps the rest as it is.
        const QTime time = m_timeFormat.isEmpty()
            ? QTime()
            : QTime::fromString(rest.toString(), m_timeFormat);
        // With dd/MM/yyyy as the running form, "05.03.2024 14:30" read by "dd.MM.yyyy HH:mm"
        // becomes "05/03/2024 14:30". Seconds are written only when they are not zero.
        if (time.isValid())
            converted += u' '
                + time.toString(time.second() != 0 ? QStringLiteral("HH:mm:ss")
                                                   : QStringLiteral("HH:mm"));
        else if (rest.startsWith(u' '))
            converted += rest;
        else
            return false;
    }
    // The text is replaced only once the rest has been accepted too, so a false return leaves it
    // unchanged.
    text = std::move(converted);
    return true;
}

QString RightText(const QString &text, int count)
{
    // QString::right returns the whole string for a negative count, so that case has to be caught
    // first.
    if (count <= 0)
        return QString();
    return text.right(count);
}
