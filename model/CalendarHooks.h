#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What the task commands tell a calendar about the task they change. The commands call the hooks
// before they change the list, only while calendar sync is on; a hook may throw, and the command
// logs the error and goes on.
class ICalendarHooks
{
public:
    virtual ~ICalendarHooks() = default;

    virtual void AddCalendarEvent(const QString &title, const QDateTime &due) = 0;
    virtual void UpdateCalendarEvent(const QString &oldTitle, const QDateTime &oldDue,
                                     const QString &newTitle, const QDateTime &newDue) = 0;
    virtual void RemoveCalendarEvent(const QString &title, const QDateTime &due) = 0;
    // The deleted completed tasks, as two lists of equal length: one RemoveCalendarEvent per pair.
    virtual void RemoveCalendarEvents(const QStringList &titles, const QList<QDateTime> &dues)
    {
        for (int i = 0; i < titles.size() && i < dues.size(); ++i)
            RemoveCalendarEvent(titles[i], dues[i]);
    }
};

// Hooks that accept their arguments and do nothing.
class TNullCalendarHooks final : public ICalendarHooks
{
public:
    void AddCalendarEvent(const QString &, const QDateTime &) override {}
    void UpdateCalendarEvent(const QString &, const QDateTime &, const QString &,
                             const QDateTime &) override
    {
    }
    void RemoveCalendarEvent(const QString &, const QDateTime &) override {}
};
