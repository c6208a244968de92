#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// Italy's national public holidays as data, so that a change in the law is one more row.
struct THolidayRule {
    enum TKind { hkFixed, hkEasterOffset };
    TKind kind;
    int month;        // hkFixed only
    int day;          // hkFixed: day of the month; hkEasterOffset: days after Easter Sunday
    const char *name; // Italian, UTF-8
    int firstYear;    // first and last year the rule applies, both included
    int lastYear;
    const char *englishName; // UTF-8
};

const std::vector<THolidayRule> &PublicHolidayRules();

// Easter Sunday of a Gregorian year (Knuth's steps); the movable holidays hang on it.
QDate GregorianEaster(int year);

// A holiday of the user's own (the patron saint of the court's city): every year on that day.
struct TLocalHoliday {
    int month = 0;
    int day = 0;
    QString name;
    friend bool operator==(const TLocalHoliday &a, const TLocalHoliday &b)
    {
        return a.month == b.month && a.day == b.day && a.name == b.name;
    }
};

// The local holidays of a text of "dd/mm Name" entries separated by ";" (for example
// "19/09 San Gennaro; 07/12 Sant'Ambrogio"). The name may be left out. Entries that do not name
// a day of the year are left out and listed in `rejected` (trimmed) when it is given.
QList<TLocalHoliday> ParseLocalHolidays(const QString &text, QStringList *rejected = nullptr);

// The calendar's local holidays, handed in by the window when the settings load and when the
// user changes them. Empty at start, so that only the national list counts.
void SetLocalHolidays(const QList<TLocalHoliday> &holidays);
QList<TLocalHoliday> LocalHolidays();

// What makes a day a holiday, weekends aside: a public holiday (names in both languages) or a
// local one. Empty names mean none.
struct THolidayInfo {
    QString italianName;
    QString englishName;
    bool local = false;
    bool isHoliday() const { return !italianName.isEmpty() || local; }
    // The name in the language of the code "it" or "en" (local holidays have one name).
    QString Name(const QString &language) const;
};

THolidayInfo HolidayInfo(const QDate &date);
// The same with `local` as the local holidays instead of the calendar's (a worker's fixed copy).
THolidayInfo HolidayInfo(const QDate &date, const QList<TLocalHoliday> &local);

// The Italian name of the public or local holiday falling on that date, or empty text (weekends
// have no name; a local holiday entered without a name is named by its date).
QString PublicHolidayName(const QDate &date);
