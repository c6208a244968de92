#include "settings/CalendarHelper.h"

#include "model/CalendarHooks.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <exception>

namespace {

TNullCalendarHooks gNullHooks;
ICalendarHooks *gHooks = nullptr; // UI thread only

ICalendarHooks &Hooks()
{
    return gHooks ? *gHooks : static_cast<ICalendarHooks &>(gNullHooks);
}

} // namespace

void AddCalendarEvent(const QString &title, const QDateTime &due)
{
    Hooks().AddCalendarEvent(title, due);
}

void UpdateCalendarEvent(const QString &oldTitle, const QDateTime &oldDue, const QString &newTitle,
                         const QDateTime &newDue)
{
    Hooks().UpdateCalendarEvent(oldTitle, oldDue, newTitle, newDue);
}

void RemoveCalendarEvent(const QString &title, const QDateTime &due)
{
    Hooks().RemoveCalendarEvent(title, due);
}

void RemoveCalendarEvents(const QStringList &titles, const QList<QDateTime> &dues)
{
    Hooks().RemoveCalendarEvents(titles, dues);
}

void SetCalendarHooks(ICalendarHooks *hooks)
{
    gHooks = hooks;
}

ICalendarHooks *CurrentCalendarHooks()
{
    return gHooks;
}

void ReleaseCalendarHooks(ICalendarHooks *hooks)
{
    if (gHooks == hooks)
        gHooks = nullptr;
}

void GuardCalendarHook(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorCalendarSync + QString::fromUtf8(e.what()), etInfo);
    } catch (...) {
        WriteLog(Cat().sErrorCalendarSync, etInfo);
    }
}
