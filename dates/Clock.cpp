/*
 * Gives the current time from a replaceable clock guarded by a lock, or from the system when none
 * is set.
 */
#include "dates/Clock.h"

#include <mutex>

namespace {
std::mutex g_clockLock;
std::function<QDateTime()> g_clock;
} // namespace

QDateTime Now()
{
    // Copied under the lock but called outside it, so a clock may itself call these functions
    // without deadlock.
    std::function<QDateTime()> clock;
    {
        std::lock_guard<std::mutex> g(g_clockLock);
        clock = g_clock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

QDate Today()
{
    return Now().date();
}

void SetClockForTesting(std::function<QDateTime()> clock)
{
    std::lock_guard<std::mutex> g(g_clockLock);
    g_clock = std::move(clock);
}
