/*
 * Stands in for the calendar in tests. Each override flattens its arguments into strings and hands
 * them to Record, which throws or appends one joined line, so the list keeps the order of the
 * calls.
 */
#pragma once

#include "model/CalendarHooks.h"

#include <QStringList>

#include <stdexcept>

// Records each hook call as "add|title|yyyy-MM-dd", "update|old|date|new|date", "remove|title|date";
// throws instead when `failWith` is set.
class TRecordingCalendarHooks final : public ICalendarHooks
{
public:
    void AddCalendarEvent(const QString &title, const QDateTime &due) override
    {
        Record({QStringLiteral("add"), title, Day(due)});
    }
    void UpdateCalendarEvent(const QString &oldTitle, const QDateTime &oldDue,
                             const QString &newTitle, const QDateTime &newDue) override
    {
        Record({QStringLiteral("update"), oldTitle, Day(oldDue), newTitle, Day(newDue)});
    }
    void RemoveCalendarEvent(const QString &title, const QDateTime &due) override
    {
        Record({QStringLiteral("remove"), title, Day(due)});
    }

    QStringList calls;
    QString failWith;

private:
    // The time of day is dropped, so two moments on one day compare equal.
    static QString Day(const QDateTime &moment) { return moment.date().toString(Qt::ISODate); }
    void Record(const QStringList &call)
    {
        // Thrown before the append, so a failing call leaves no line.
        if (!failWith.isEmpty())
            throw std::runtime_error(failWith.toStdString());
        calls << call.join(QLatin1Char('|'));
    }
};
