/*
 * Gives the task commands calendar hooks that do nothing, and a guard that turns an exception from
 * a hook into a log entry.
 */
#include "ui/CalendarHelper.h"

#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <exception>

void AddCalendarEvent(const QString &, const QDateTime &) {}

void UpdateCalendarEvent(const QString &, const QDateTime &, const QString &, const QDateTime &) {}

void RemoveCalendarEvent(const QString &, const QDateTime &) {}

void RemoveCalendarEvents(const QStringList &titles, const QList<QDateTime> &dues)
{
    // Stops at the end of the shorter list, so neither index can overrun.
    for (int i = 0; i < titles.size() && i < dues.size(); ++i)
        RemoveCalendarEvent(titles[i], dues[i]);
}

void GuardCalendarHook(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorCalendarSync + QString::fromUtf8(e.what()), etInfo);
    } catch (...) {
        // Whatever is not a std::exception carries no message to add.
        WriteLog(Cat().sErrorCalendarSync, etInfo);
    }
}
