#include "dates/HolidayCalendar.h"

#include "dates/DateHelper.h"

namespace {
constexpr int kAlways = 1;
constexpr int kForever = 9999;
} // namespace

const std::vector<THolidayRule> &PublicHolidayRules()
{
    static const std::vector<THolidayRule> rules = {
        {THolidayRule::hkFixed, 1, 1, "Capodanno", kAlways, kForever},
        {THolidayRule::hkFixed, 1, 6, "Epifania", kAlways, kForever},
        {THolidayRule::hkEasterOffset, 0, 0, "Pasqua", kAlways, kForever},
        {THolidayRule::hkEasterOffset, 0, 1, "Lunedì dell'Angelo", kAlways, kForever},
        {THolidayRule::hkFixed, 4, 25, "Festa della Liberazione", kAlways, kForever},
        {THolidayRule::hkFixed, 5, 1, "Festa del Lavoro", kAlways, kForever},
        {THolidayRule::hkFixed, 6, 2, "Festa della Repubblica", kAlways, kForever},
        {THolidayRule::hkFixed, 8, 15, "Assunzione", kAlways, kForever},
        // National holiday again by the law of 2025.
        {THolidayRule::hkFixed, 10, 4, "San Francesco d'Assisi", 2026, kForever},
        {THolidayRule::hkFixed, 11, 1, "Ognissanti", kAlways, kForever},
        {THolidayRule::hkFixed, 12, 8, "Immacolata Concezione", kAlways, kForever},
        {THolidayRule::hkFixed, 12, 25, "Natale", kAlways, kForever},
        {THolidayRule::hkFixed, 12, 26, "Santo Stefano", kAlways, kForever},
    };
    return rules;
}

QString PublicHolidayName(const QDate &date)
{
    if (!date.isValid())
        return QString();
    const int year = date.year();
    QDate easter; // computed only when a rule needs it
    for (const THolidayRule &rule : PublicHolidayRules()) {
        if (year < rule.firstYear || year > rule.lastYear)
            continue;
        bool match = false;
        if (rule.kind == THolidayRule::hkFixed) {
            match = date.month() == rule.month && date.day() == rule.day;
        } else {
            if (!easter.isValid())
                easter = EasterSunday(year);
            match = easter.addDays(rule.day) == date;
        }
        if (match)
            return QString::fromUtf8(rule.name);
    }
    return QString();
}
