#pragma once

#include <QChar>
#include <QString>

// Recurrence codes: decimal digits immediately followed by one unit letter ("1d", "2w", "6m").

// A parsed code: the count and the unit letter.
struct TRecurrence {
    int aValue = 1;
    QChar aType = QLatin1Char('d');

    bool operator==(const TRecurrence &other) const
    {
        return aValue == other.aValue && aType == other.aType;
    }
    bool operator!=(const TRecurrence &other) const { return !(*this == other); }
};

// True for the letters a code may carry: a, d, g, m, w, y (lowercase only).
bool IsRecurrenceLetter(QChar letter);

// Reads a code for display: empty text or digits alone give 1 "d", a count of 0 becomes 1, a
// letter outside the set becomes "d". Throws EConvertError when a letter follows no digits or
// the digits do not fit a 32-bit integer.
TRecurrence ParseRecurrence(const QString &code);

// Unit index of the recurrence unit list: 0 days, 1 weeks, 2 months, 3 years.
int RecurrenceTypeToIndex(QChar letter);
QChar IndexToRecurrenceType(int index);

// The code written for a count and a letter ("2w"); a letter outside the set becomes "d".
QString FormatRecurrence(QChar letter, double count);
