#pragma once

#include <QDate>
#include <QString>

#include <vector>

// Italy's national public holidays as data, so that a change in the law is one more row.
struct THolidayRule {
    enum TKind { hkFixed, hkEasterOffset };
    TKind kind;
    int month;      // hkFixed only
    int day;        // hkFixed: day of the month; hkEasterOffset: days after Easter Sunday
    const char *name; // UTF-8
    int firstYear;  // first and last year the rule applies, both included
    int lastYear;
};

const std::vector<THolidayRule> &PublicHolidayRules();

// The name of the public holiday falling on that date, or empty text (weekends have no name).
QString PublicHolidayName(const QDate &date);
