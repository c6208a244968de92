#pragma once

#include "dates/HolidayCalendar.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class TTaskList;
struct TBuiltFeed;
struct TFeedEventState;

// The calendar feed "tidora.ics" (iCalendar, RFC 5545): one all-day event per open task with a
// readable due date, for calendar apps and phones to subscribe to.

// The words the feed shows, in the user's language.
struct TCalendarFeedTexts {
    QStringList ColourNames; // by colour index 0 to 5
    QString Start;           // "Start"
    QString State;           // "State"
    QString Recurs;          // "Repeats"
    QString CalendarName;    // the calendar's display name

    static TCalendarFeedTexts English();
    static TCalendarFeedTexts Italian();

    bool operator==(const TCalendarFeedTexts &other) const
    {
        return ColourNames == other.ColourNames && Start == other.Start && State == other.State
            && Recurs == other.Recurs && CalendarName == other.CalendarName;
    }
    bool operator!=(const TCalendarFeedTexts &other) const { return !(*this == other); }
};

// The feed's file in the data folder; empty when the data folder cannot be resolved.
QString GetCalendarFeedPath();

// Keeps the feed file in step with the list. The file is rewritten (atomically) only when its
// events changed. Each event's DTSTAMP and LAST-MODIFIED give the moment its content last changed
// (Now() at the Sync that saw the change); its SEQUENCE rises each time its date moves. That
// memory lives in the state file beside the feed (CalendarFeedStatePath, "tidora.ics.state"),
// rebuilt from the feed itself when missing or unreadable.
// The file is written by libical (model/CalendarFeedText): CRLF line ends, lines folded at 75
// octets, UTF-8. Events come in date order whatever the list's order, so re-sorting the list
// leaves the feed unchanged. An event's UID is "<StableID>@tidora"; reminders whose moment Now()
// has passed are left out.
class TCalendarFeed final
{
public:
    enum TResult { frUnchanged, frWritten, frFailed };

    // An empty path means GetCalendarFeedPath(), looked up on every Sync.
    explicit TCalendarFeed(QString path = QString());
    ~TCalendarFeed();
    TCalendarFeed(const TCalendarFeed &) = delete;
    TCalendarFeed &operator=(const TCalendarFeed &) = delete;

    // Writes the feed for the list when it differs from the file. A list and texts the same as
    // at the last Sync cost no building, until a reminder's moment passes; an event whose task
    // and texts are the same as at the last build is not written again (libical's text of it is
    // kept). A failure is logged once until a write succeeds again (every Sync tries again); it
    // never throws.
    TResult Sync(const TTaskList &list, const TCalendarFeedTexts &texts);
    // The same with `holidays` as the local holidays that place the reminders (the calendar's
    // own, LocalHolidays(), above): what a worker passes, a copy fixed when its job was queued.
    TResult Sync(const TTaskList &list, const TCalendarFeedTexts &texts,
                 const QList<TLocalHoliday> &holidays);

    // Something the events are made of that Sync's arguments do not show has changed: the next
    // Sync builds the events again and compares with the file.
    void MarkStale() { m_stale = true; }
    bool IsStale() const { return m_stale; }

    QString Path() const;
    QString StatePath() const;

private:
    void LogFailure(const QString &path, const QString &reason);
    void LoadState(const QString &path);

    QString m_path;
    bool m_stale = true;
    // What the file was last found or made to hold, and what it was built from.
    bool m_inSync = false;
    std::string m_lastContent;
    std::string m_scratch; // the buffer the next feed is built in
    std::unique_ptr<TBuiltFeed> m_built;
    std::unique_ptr<QHash<QByteArray, TFeedEventState>> m_state; // by UID; null until read
    bool m_stateWritten = false;
    QDateTime m_nextAlarm; // the next reminder to leave the feed when its moment passes
    bool m_failureLogged = false;
    QString m_lastPath;
    quint64 m_lastFingerprint = 0;
    TCalendarFeedTexts m_lastTexts;
    QList<TLocalHoliday> m_lastHolidays;
};
