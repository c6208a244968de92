/*
 * Ignores what each hook is told and only marks the feed stale, so that the next Sync builds the
 * events again even when its arguments look unchanged.
 */
#include "model/CalendarFeedHooks.h"

#include "model/CalendarFeed.h"

void TCalendarFeedHooks::AddCalendarEvent(const QString &, const QDateTime &)
{
    m_feed.MarkStale();
}

void TCalendarFeedHooks::UpdateCalendarEvent(const QString &, const QDateTime &, const QString &,
                                             const QDateTime &)
{
    m_feed.MarkStale();
}

void TCalendarFeedHooks::RemoveCalendarEvent(const QString &, const QDateTime &)
{
    m_feed.MarkStale();
}

void TCalendarFeedHooks::RemoveCalendarEvents(const QStringList &, const QList<QDateTime> &)
{
    m_feed.MarkStale();
}
