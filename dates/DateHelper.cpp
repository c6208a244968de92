#include "dates/DateHelper.h"

#include "dates/DeadlineExplanation.h"

#include "dates/HolidayCalendar.h"
#include "dates/StringHelper.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <cstdlib>

namespace {

enum TPeriodUnit { puNone, puDays, puWeeks, puMonths, puYears };

// The unit table, Italian and English initials side by side; the whole text must be one letter.
TPeriodUnit PeriodUnit(const QString &unitText)
{
    if (unitText.size() != 1)
        return puNone;
    switch (unitText.at(0).unicode()) {
    case u'd':
    case u'D':
    case u'g':
    case u'G': return puDays;
    case u'w':
    case u'W':
    case u's':
    case u'S': return puWeeks;
    case u'm':
    case u'M': return puMonths;
    case u'y':
    case u'Y':
    case u'a':
    case u'A': return puYears;
    default: return puNone;
    }
}

bool InAugust(const QDate &date)
{
    return date.month() == 8;
}

// `days` calendar days from `base` in the direction of `step` (+1 or -1), counting only days
// outside August: a period suspended over August comes out as long as it would be without it.
QDate CountDaysOutsideAugust(const QDate &base, qint64 days, int step)
{
    QDate current = base;
    while (days > 0 && InAugust(current)) {
        current = current.addDays(step);
        if (!InAugust(current))
            --days;
    }
    // From a day outside August, one year on (or back) spans exactly one whole August.
    while (days > 400) {
        const QDate next = current.addYears(step);
        const qint64 counted = std::abs(current.daysTo(next)) - 31;
        if (counted > days)
            break;
        days -= counted;
        current = next;
    }
    while (days > 0) {
        current = current.addDays(step);
        if (!InAugust(current))
            --days;
    }
    return current;
}

} // namespace

QDate EasterSunday(int year)
{
    return GregorianEaster(year);
}

namespace {

// The reason a day is not a working day, or none (weekend false, no holiday) for a working day.
TNonWorkingDay NonWorkingDayOf(const QDate &date)
{
    TNonWorkingDay day;
    day.Day = date;
    day.Weekend = date.dayOfWeek() >= 6;
    day.Holiday = HolidayInfo(date);
    return day;
}

bool IsNonWorking(const TNonWorkingDay &day)
{
    return day.Weekend || day.Holiday.isHoliday();
}

// From `date` one day at a time in the direction of `step` to the first working day; the
// non-working days passed over are appended to `skipped`. Logs as IsHoliday and
// Next/PreviousWorkingDay do when `log` is set.
QDate MoveToWorkingDay(const QDate &date, int step, QList<TNonWorkingDay> *skipped, bool log)
{
    QDate result = date;
    for (;;) {
        const TNonWorkingDay day = NonWorkingDayOf(result);
        if (!IsNonWorking(day))
            break;
        if (log)
            WriteLog(DateToText(result) + QStringLiteral(" is holiday"), etInfo);
        if (skipped)
            skipped->append(day);
        result = result.addDays(step);
    }
    if (log)
        WriteLog(DateToText(date) + (step > 0 ? Cat().sNextWorkingDay : Cat().sPreviousWorkingDay)
                     + DateToText(result),
                 etInfo);
    return result;
}

// The one walk behind AddDeadlineOffset and its explanation.
TDeadlineExplanation WalkDeadlineOffset(int days, const QDate &base, TAugustRule august, bool log)
{
    TDeadlineExplanation e;
    e.Base = base;
    e.Days = days;
    e.AugustSuspended = august == TAugustRule::Suspended;
    e.Reached = base;
    e.Result = base;
    if (days == 0)
        return e;
    const qint64 magnitude = std::abs(qint64(days));
    const int step = days > 0 ? 1 : -1;
    e.Reached = e.AugustSuspended ? CountDaysOutsideAugust(base, magnitude, step)
                                  : base.addDays(days);
    e.AugustDaysSkipped = int(std::abs(base.daysTo(e.Reached)) - magnitude);
    if (log)
        WriteLog(DateToText(base) + (days > 0 ? QStringLiteral(" + ") : QStringLiteral(" - "))
                     + QString::number(magnitude) + QStringLiteral(" = ") + DateToText(e.Reached),
                 etInfo);
    e.Result = MoveToWorkingDay(e.Reached, step, &e.Skipped, log);
    return e;
}

} // namespace

bool IsHoliday(const QDate &date)
{
    const bool holiday = IsNonWorking(NonWorkingDayOf(date));
    if (holiday)
        WriteLog(DateToText(date) + QStringLiteral(" is holiday"), etInfo);
    return holiday;
}

QDate NextWorkingDay(const QDate &date)
{
    return MoveToWorkingDay(date, 1, nullptr, true);
}

QDate PreviousWorkingDay(const QDate &date)
{
    return MoveToWorkingDay(date, -1, nullptr, true);
}

QDate AddDeadlineOffset(int days, const QDate &base)
{
    return ExplainAndLogDeadlineOffset(days, base).Result;
}

TDeadlineExplanation ExplainAndLogDeadlineOffset(int days, const QDate &base)
{
    return WalkDeadlineOffset(days, base, TAugustRule::Suspended, true);
}

TDeadlineExplanation ExplainDeadlineOffset(int days, const QDate &base, TAugustRule august)
{
    return WalkDeadlineOffset(days, base, august, false);
}

namespace {

// Dates that write as four-digit years and read back.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// QDate and QDateTime move alike. Calendar days rather than 24-hour spans, so the wall-clock time
// survives a DST change.
template <typename TDateOrTime>
TDateOrTime MoveByPeriod(int count, TPeriodUnit unit, const TDateOrTime &date)
{
    switch (unit) {
    case puDays: return date.addDays(count);
    case puWeeks: return date.addDays(qint64(count) * 7);
    case puMonths: return date.addMonths(count);
    case puYears: return date.addYears(count);
    case puNone: break;
    }
    return date;
}

// Throws EConvertError unless `count` units from `date` land within years 1 to 9999. Counts too
// large for any such date are refused before the arithmetic, which would overflow on them.
void CheckPeriodInRange(int count, const QString &unitText, TPeriodUnit unit, const QDate &date)
{
    const qint64 span = kLastYear - kFirstYear + 1;
    const qint64 magnitude = std::abs(qint64(count));
    bool inRange = date.isValid();
    if (inRange && unit == puYears)
        inRange = magnitude <= span;
    else if (inRange && unit == puMonths)
        inRange = magnitude <= span * 12;
    if (inRange) {
        const QDate moved = MoveByPeriod(count, unit, date);
        inRange = moved.isValid() && moved.year() >= kFirstYear && moved.year() <= kLastYear;
    }
    if (!inRange)
        throw EConvertError(QStringLiteral("'%1%2' from %3 gives a date outside the years %4 to %5")
                                .arg(QString::number(count), unitText, DateToText(date))
                                .arg(kFirstYear)
                                .arg(kLastYear));
}

} // namespace

QDateTime AddPeriod(int count, const QString &unitText, const QDateTime &date)
{
    const TPeriodUnit unit = PeriodUnit(unitText);
    if (unit == puNone)
        return date;
    CheckPeriodInRange(count, unitText, unit, date.date());
    return MoveByPeriod(count, unit, date);
}

QDate AddPeriod(int count, const QString &unitText, const QDate &date)
{
    const TPeriodUnit unit = PeriodUnit(unitText);
    if (unit == puNone)
        return date;
    CheckPeriodInRange(count, unitText, unit, date);
    return MoveByPeriod(count, unit, date);
}
