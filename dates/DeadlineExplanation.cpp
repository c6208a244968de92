/*
 * Turns a finished deadline calculation into lines of text in the catalogue's language. The lines
 * follow the order of the calculation: base, offset, August, date reached, days passed over,
 * result. The dates come from the explanation as given, apart from the target of each move, which
 * is one day on in the direction of the offset.
 */
#include "dates/DeadlineExplanation.h"

#include "dates/StringHelper.h"
#include "settings/LangHelper.h"

#include <cstdlib>

namespace {

QString WeekdayName(const QDate &date)
{
    const QStringList &names = Cat().WeekdayNames;
    // Qt counts Monday as 1 and Sunday as 7, so the names must start with Monday. An invalid date
    // gives 0, hence index -1 and an empty name.
    const int i = date.dayOfWeek() - 1;
    return i >= 0 && i < names.size() ? names.at(i) : QString();
}

// The day passed over with its reason: "Saturday 02/05/2026", "01/05/2026 Labour Day",
// "Saturday 26/12/2026 Saint Stephen's Day", "19/09/2026 San Gennaro (local holiday)".
QString NonWorkingDayText(const TNonWorkingDay &day)
{
    QString text = day.Weekend ? DateWithWeekday(day.Day) : DateToText(day.Day);
    if (day.Holiday.isHoliday()) {
        text += u' ' + day.Holiday.Name(Cat().LanguageCode);
        if (day.Holiday.local)
            text += Cat().sExplainLocalHoliday;
    }
    return text;
}

} // namespace

QString DateWithWeekday(const QDate &date)
{
    return WeekdayName(date) + u' ' + DateToText(date);
}

QStringList DeadlineExplanationLines(const TDeadlineExplanation &e)
{
    const TCatalogue &c = Cat();
    QStringList lines;
    lines << c.sExplainBase + DateWithWeekday(e.Base);
    // A negative number brings its own sign, so only a positive one needs it added: 5 gives "+5",
    // -5 stays "-5".
    lines << c.sExplainOffset + (e.Days > 0 ? QStringLiteral("+") : QString())
            + QString::number(e.Days) + (std::abs(e.Days) == 1 ? c.sExplainOneDay : c.sExplainDays);
    if (e.Days == 0) {
        lines << c.sExplainZeroOffset;
    } else {
        lines << (e.AugustSuspended ? c.sExplainAugustSkipped + QString::number(e.AugustDaysSkipped)
                                    : c.sExplainAugustCounted);
        lines << c.sExplainReached + DateWithWeekday(e.Reached);
        const int step = e.Days > 0 ? 1 : -1;
        for (const TNonWorkingDay &day : e.Skipped) {
            lines << NonWorkingDayText(day)
                    + (step > 0 ? c.sExplainMovedForward : c.sExplainMovedBack)
                    + DateToText(day.Day.addDays(step));
        }
    }
    lines << c.sExplainResult + DateWithWeekday(e.Result);
    return lines;
}
