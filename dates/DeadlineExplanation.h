#pragma once

#include "dates/HolidayCalendar.h"

#include <QDate>
#include <QList>
#include <QStringList>

// How a deadline date was reached, step by step, so that the user can check it.

// Whether the August suspension applies: the wizard always applies it; the calculator lets the
// user leave it out for matters it does not cover.
enum class TAugustRule { Suspended, Counted };

// A day passed over on the way to the result: a weekend day, a holiday, or both.
struct TNonWorkingDay {
    QDate Day;
    bool Weekend = false;
    THolidayInfo Holiday;
};

struct TDeadlineExplanation {
    QDate Base;
    int Days = 0;
    bool AugustSuspended = true;
    int AugustDaysSkipped = 0;     // days of August passed over and not counted
    QDate Reached;                 // the date the count of days reaches
    QList<TNonWorkingDay> Skipped; // in the order they were passed over
    QDate Result;
};

// The deadline offset with its steps, without logging. With TAugustRule::Suspended the result
// is always AddDeadlineOffset's: both are the same walk.
TDeadlineExplanation ExplainDeadlineOffset(int days, const QDate &base,
                                           TAugustRule august = TAugustRule::Suspended);

// The same walk as AddDeadlineOffset, logging as it does (August always suspended).
TDeadlineExplanation ExplainAndLogDeadlineOffset(int days, const QDate &base);

// The explanation as lines of text in the catalogue's language, dates in the date-text form.
QStringList DeadlineExplanationLines(const TDeadlineExplanation &e);

// "Monday 04/05/2026" in the catalogue's language.
QString DateWithWeekday(const QDate &date);
