#pragma once

#include "model/CalendarFeed.h"
#include "model/CalendarFeedHooks.h"

// The window's calendar feed and its hooks, which the task document calls while calendar sync is
// on.
class TCalendarFeedSync final
{
public:
    TCalendarFeedSync() = default;
    TCalendarFeedSync(const TCalendarFeedSync &) = delete;
    TCalendarFeedSync &operator=(const TCalendarFeedSync &) = delete;

    TCalendarFeed &Feed() { return m_feed; }
    const TCalendarFeed &Feed() const { return m_feed; }
    ICalendarHooks &Hooks() { return m_hooks; }

private:
    TCalendarFeed m_feed;
    TCalendarFeedHooks m_hooks{m_feed};
};
