/*
 * Splits a recurrence code into count and unit letter, maps letters to list indexes and back, and
 * builds codes again. IsRecurrenceLetter is the one test of the letter set, so parsing, index
 * lookup and formatting all turn the same unknown letters into "d".
 */
#include "dates/RecurrenceHelper.h"

#include "dates/StringHelper.h"

#include <QLocale>

#include <limits>

namespace {

// Position of the first character that is not an ASCII digit (the length when there is none).
int LeadingDigits(const QString &code)
{
    int p = 0;
    while (p < code.size() && code.at(p).unicode() >= u'0' && code.at(p).unicode() <= u'9')
        ++p;
    return p;
}

int DigitsToInt(const QString &code, int length)
{
    qint64 value = 0;
    for (int i = 0; i < length; ++i) {
        value = value * 10 + (code.at(i).unicode() - u'0');
        // Stopping at the first value past the int range keeps the qint64 itself from overflowing
        // on a long run of digits.
        if (value > std::numeric_limits<int>::max())
            break;
    }
    if (length == 0 || value > std::numeric_limits<int>::max())
        throw EConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(code.left(length)));
    return int(value);
}

} // namespace

bool IsRecurrenceLetter(QChar letter)
{
    switch (letter.unicode()) {
    case u'a':
    case u'd':
    case u'g':
    case u'm':
    case u'w':
    case u'y': return true;
    default: return false;
    }
}

TRecurrence ParseRecurrence(const QString &code)
{
    TRecurrence result;
    const int p = LeadingDigits(code);
    if (p < code.size()) {
        // Only the character right after the digits counts, so "2weeks" reads like "2w". With no
        // digits, as in "w", the length is 0 and DigitsToInt throws.
        result.aValue = DigitsToInt(code, p);
        result.aType = code.at(p);
    }
    if (result.aValue <= 0)
        result.aValue = 1;
    if (!IsRecurrenceLetter(result.aType))
        result.aType = QLatin1Char('d');
    return result;
}

int RecurrenceTypeToIndex(QChar letter)
{
    // Going through an index and back normalises the letter: a returns as y, and g as d.
    switch (IsRecurrenceLetter(letter) ? letter.unicode() : u'd') {
    case u'w': return 1;
    case u'm': return 2;
    case u'y':
    case u'a': return 3;
    default: return 0; // d, g
    }
}

QChar IndexToRecurrenceType(int index)
{
    switch (index) {
    case 1: return QLatin1Char('w');
    case 2: return QLatin1Char('m');
    case 3: return QLatin1Char('y');
    default: return QLatin1Char('d');
    }
}

QString FormatRecurrence(QChar letter, double count)
{
    // Shortest decimal text: a whole count has no separator and no fraction.
    QLocale locale;
    // With grouping, 1000 could come out as "1.000", and ParseRecurrence would stop reading digits
    // at the dot.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(count, 'f', QLocale::FloatingPointShortest)
        + (IsRecurrenceLetter(letter) ? letter : QLatin1Char('d'));
}
