#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The Italian working-day calendar and the date arithmetic of deadlines and periods.
// Calendar operations log their progress at level Info.

// Easter Sunday of the year: the holiday calendar's GregorianEaster.
QDate EasterSunday(int year);

// True for a Saturday, a Sunday or a public holiday; logs "<date> is holiday" when true.
bool IsHoliday(const QDate &date);

// The date itself when it is a working day, else the first working day after (before) it.
QDate NextWorkingDay(const QDate &date);
QDate PreviousWorkingDay(const QDate &date);

// The wizard's deadline offset: `days` calendar days from `base` not counting August, then moved
// to the next (previous) working day. 0 returns `base` untouched.
QDate AddDeadlineOffset(int days, const QDate &base);

// `date` moved by `count` units of the unit letter (d/g days, w/s weeks, m months, y/a years,
// case-insensitive); any other unit text returns `date` unchanged. A result outside the years 1 to
// 9999 (which no date text can hold) throws EConvertError.
QDateTime AddPeriod(int count, const QString &unitText, const QDateTime &date);
QDate AddPeriod(int count, const QString &unitText, const QDate &date);
