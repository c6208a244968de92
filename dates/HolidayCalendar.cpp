/*
 * Tells whether a date is a holiday and what it is called, from a fixed table of national rules
 * and a replaceable list of local days. A lookup goes through the national rules first, working
 * out Easter from the year when needed, and then the local days. Parsing a text of local days does
 * not put them into use: the list must also be set before lookups that are given no list can see
 * it.
 */
#include "dates/HolidayCalendar.h"

#include <QRegularExpression>

#include <memory>
#include <mutex>

namespace {
constexpr int kAlways = 1;
constexpr int kForever = 9999;

std::mutex g_localLock;
// Null stands for no local holidays. A list is never altered once stored: setting a new one swaps
// the pointer, and a reader still holding the old one keeps it alive.
std::shared_ptr<const QList<TLocalHoliday>> g_local;

std::shared_ptr<const QList<TLocalHoliday>> CurrentLocal()
{
    std::lock_guard<std::mutex> g(g_localLock);
    return g_local;
}

} // namespace

// The classic computation by golden number (g), century (c) and epact (e). n is the full moon
// counted in days from the start of March, then moved to a Sunday. For 2026: g = 13, e = 11, n =
// 33, moved to 36, which is 5 April.
QDate GregorianEaster(int year)
{
    const int g = year % 19 + 1;
    const int c = year / 100 + 1;
    const int x = (3 * c) / 4 - 12;
    const int z = (8 * c + 5) / 25 - 5;
    const int d = (5 * year) / 4 - x - 10;
    int e = (11 * g + 20 + z - x) % 30;
    // In C++ the remainder of a negative number is negative, which happens in far centuries; the
    // epact must lie in 0 to 29.
    if (e < 0)
        e += 30;
    if ((e == 25 && g > 11) || e == 24)
        ++e;
    int n = 44 - e;
    if (n <= 20)
        n += 30;
    // Adds 1 to 7 days, never 0: a full moon on a Sunday puts Easter on the following one.
    n = n + 7 - ((d + n) % 7);
    return n >= 32 ? QDate(year, 4, n - 31) : QDate(year, 3, n);
}

const std::vector<THolidayRule> &PublicHolidayRules()
{
    // The first matching rule names the day, so the order counts: 25 April 2011 was both Easter
    // Monday and Liberation Day, and comes out as Easter Monday. For the Easter rules the month is
    // unused and the day is an offset from Easter Sunday.
    static const std::vector<THolidayRule> rules = {
        {THolidayRule::hkFixed, 1, 1, "Capodanno", kAlways, kForever, "New Year's Day"},
        {THolidayRule::hkFixed, 1, 6, "Epifania", kAlways, kForever, "Epiphany"},
        {THolidayRule::hkEasterOffset, 0, 0, "Pasqua", kAlways, kForever, "Easter Sunday"},
        {THolidayRule::hkEasterOffset, 0, 1, "Lunedì dell'Angelo", kAlways, kForever,
         "Easter Monday"},
        {THolidayRule::hkFixed, 4, 25, "Festa della Liberazione", kAlways, kForever,
         "Liberation Day"},
        {THolidayRule::hkFixed, 5, 1, "Festa del Lavoro", kAlways, kForever, "Labour Day"},
        {THolidayRule::hkFixed, 6, 2, "Festa della Repubblica", kAlways, kForever, "Republic Day"},
        {THolidayRule::hkFixed, 8, 15, "Assunzione", kAlways, kForever, "Assumption Day"},
        // National holiday again by the law of 2025.
        {THolidayRule::hkFixed, 10, 4, "San Francesco d'Assisi", 2026, kForever,
         "Saint Francis of Assisi"},
        {THolidayRule::hkFixed, 11, 1, "Ognissanti", kAlways, kForever, "All Saints' Day"},
        {THolidayRule::hkFixed, 12, 8, "Immacolata Concezione", kAlways, kForever,
         "Immaculate Conception"},
        {THolidayRule::hkFixed, 12, 25, "Natale", kAlways, kForever, "Christmas Day"},
        {THolidayRule::hkFixed, 12, 26, "Santo Stefano", kAlways, kForever, "Saint Stephen's Day"},
    };
    return rules;
}

QList<TLocalHoliday> ParseLocalHolidays(const QString &text, QStringList *rejected)
{
    // Day first, then month, then an optional name set off by a space: "19/9 San Gennaro" or just
    // "19/9".
    static const QRegularExpression entry(QStringLiteral("^(\\d{1,2})/(\\d{1,2})(?:\\s+(.*))?$"));
    QList<TLocalHoliday> holidays;
    for (const QString &part : text.split(u';')) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QRegularExpressionMatch m = entry.match(trimmed);
        // A leap year, so that 29/02 counts (in the years that have it).
        if (!m.hasMatch() || !QDate(2000, m.captured(2).toInt(), m.captured(1).toInt()).isValid()) {
            // A bad entry is reported and skipped while the others still count. The caller's list
            // is appended to, not cleared.
            if (rejected)
                rejected->append(trimmed);
            continue;
        }
        holidays.append({m.captured(2).toInt(), m.captured(1).toInt(), m.captured(3).trimmed()});
    }
    return holidays;
}

void SetLocalHolidays(const QList<TLocalHoliday> &holidays)
{
    // The copy is made before taking the lock, so readers wait only for the pointer swap.
    auto copy = holidays.isEmpty() ? nullptr
                                   : std::make_shared<const QList<TLocalHoliday>>(holidays);
    std::lock_guard<std::mutex> g(g_localLock);
    g_local = std::move(copy);
}

QList<TLocalHoliday> LocalHolidays()
{
    const auto local = CurrentLocal();
    return local ? *local : QList<TLocalHoliday>();
}

QString THolidayInfo::Name(const QString &language) const
{
    // Any other language, or a missing English name, falls back to Italian.
    if (language == QLatin1String("en") && !englishName.isEmpty())
        return englishName;
    return italianName;
}

THolidayInfo HolidayInfo(const QDate &date)
{
    const auto local = CurrentLocal();
    return HolidayInfo(date, local ? *local : QList<TLocalHoliday>());
}

THolidayInfo HolidayInfo(const QDate &date, const QList<TLocalHoliday> &local)
{
    THolidayInfo info;
    // An invalid date is no holiday: the result stays empty.
    if (!date.isValid())
        return info;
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
                easter = GregorianEaster(year);
            match = easter.addDays(rule.day) == date;
        }
        if (match) {
            info.italianName = QString::fromUtf8(rule.name);
            info.englishName = QString::fromUtf8(rule.englishName);
            return info;
        }
    }
    // Reached only when no national rule matched, so a local day falling on a national holiday
    // keeps the national name and is not marked local.
    for (const TLocalHoliday &h : local) {
        if (h.month == date.month() && h.day == date.day()) {
            info.local = true;
            // Without a name the day is called by its date, padded to two digits: day 4, month 10
            // gives "04/10".
            const QString name = h.name.isEmpty() ? QStringLiteral("%1/%2")
                                                        .arg(h.day, 2, 10, QLatin1Char('0'))
                                                        .arg(h.month, 2, 10, QLatin1Char('0'))
                                                  : h.name;
            info.italianName = name;
            info.englishName = name;
            return info;
        }
    }
    return info;
}

QString PublicHolidayName(const QDate &date)
{
    return HolidayInfo(date).italianName;
}
