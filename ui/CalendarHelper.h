#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Hooks between the task commands and a system calendar. This build keeps no calendar: the hooks
// accept their arguments and return. Commands call them only while calendar sync is on, each
// through GuardCalendarHook.
void AddCalendarEvent(const QString &title, const QDateTime &due);
void UpdateCalendarEvent(const QString &oldTitle, const QDateTime &oldDue, const QString &newTitle,
                         const QDateTime &newDue);
void RemoveCalendarEvent(const QString &title, const QDateTime &due);
// One RemoveCalendarEvent per pair; the lists have equal length.
void RemoveCalendarEvents(const QStringList &titles, const QList<QDateTime> &dues);

// Runs a hook call (and the date parsing for it); an error is logged at level Info as
// "Error syncing calendar: " and its message, and the command goes on.
void GuardCalendarHook(const std::function<void()> &call);
