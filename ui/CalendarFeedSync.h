#pragma once

#include "model/CalendarFeed.h"
#include "model/CalendarFeedHooks.h"

// The window's calendar feed and its hooks; the hooks are the current calendar hooks while this
// object lives.
class TCalendarFeedSync final
{
public:
    TCalendarFeedSync();
    ~TCalendarFeedSync();
    TCalendarFeedSync(const TCalendarFeedSync &) = delete;
    TCalendarFeedSync &operator=(const TCalendarFeedSync &) = delete;

    TCalendarFeed &Feed() { return m_feed; }
    const TCalendarFeed &Feed() const { return m_feed; }
    ICalendarHooks &Hooks() { return m_hooks; }

private:
    TCalendarFeed m_feed;
    TCalendarFeedHooks m_hooks{m_feed};
};
