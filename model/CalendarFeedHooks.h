#pragma once

#include "model/CalendarHooks.h"

class TCalendarFeed;

// The hooks of the calendar feed: a command is about to change the list, so the feed is stale.
// The feed itself is rewritten from the whole list after the list has changed.
class TCalendarFeedHooks final : public ICalendarHooks
{
public:
    explicit TCalendarFeedHooks(TCalendarFeed &feed) : m_feed(feed) {}

    void AddCalendarEvent(const QString &title, const QDateTime &due) override;
    void UpdateCalendarEvent(const QString &oldTitle, const QDateTime &oldDue,
                             const QString &newTitle, const QDateTime &newDue) override;
    void RemoveCalendarEvent(const QString &title, const QDateTime &due) override;
    void RemoveCalendarEvents(const QStringList &titles, const QList<QDateTime> &dues) override;

private:
    TCalendarFeed &m_feed;
};
