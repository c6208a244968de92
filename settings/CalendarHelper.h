#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "model/CalendarHooks.h"

// The calendar hooks the task commands call, only while calendar sync is on, each through
// GuardCalendarHook. They go to the hooks set with SetCalendarHooks (the window's calendar feed),
// and do nothing while none is set.
void AddCalendarEvent(const QString &title, const QDateTime &due);
void UpdateCalendarEvent(const QString &oldTitle, const QDateTime &oldDue, const QString &newTitle,
                         const QDateTime &newDue);
void RemoveCalendarEvent(const QString &title, const QDateTime &due);
// One RemoveCalendarEvent per pair; the lists have equal length.
void RemoveCalendarEvents(const QStringList &titles, const QList<QDateTime> &dues);

// The hooks the four calls above go to (not owned); nullptr for none.
void SetCalendarHooks(ICalendarHooks *hooks);
ICalendarHooks *CurrentCalendarHooks();
// Unsets the hooks if they are the current ones (an owner that goes away).
void ReleaseCalendarHooks(ICalendarHooks *hooks);

// Runs a hook call (and the date parsing for it); an error is logged at level Info as
// "Error syncing calendar: " and its message, and the command goes on.
void GuardCalendarHook(const std::function<void()> &call);

// Hooks that pass each call on to the current calendar hooks above (the task document holds one
// of these while calendar sync is on).
class TCurrentCalendarHooks final : public ICalendarHooks
{
public:
    void AddCalendarEvent(const QString &title, const QDateTime &due) override
    {
        ::AddCalendarEvent(title, due);
    }
    void UpdateCalendarEvent(const QString &oldTitle, const QDateTime &oldDue,
                             const QString &newTitle, const QDateTime &newDue) override
    {
        ::UpdateCalendarEvent(oldTitle, oldDue, newTitle, newDue);
    }
    void RemoveCalendarEvent(const QString &title, const QDateTime &due) override
    {
        ::RemoveCalendarEvent(title, due);
    }
    void RemoveCalendarEvents(const QStringList &titles, const QList<QDateTime> &dues) override
    {
        ::RemoveCalendarEvents(titles, dues);
    }
};
