#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <string>

class TTaskList;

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

// The whole feed for a list: CRLF line ends, lines folded at 75 octets, UTF-8. Events come in
// date order whatever the list's order, so re-sorting the list leaves the feed unchanged. Every
// event carries `stamp` (a UTC moment) as its DTSTAMP.
QByteArray BuildCalendarFeed(const TTaskList &list, const TCalendarFeedTexts &texts,
                             const QDateTime &stamp);

// Keeps the feed file in step with the list. The file is rewritten (atomically) only when its
// events changed; DTSTAMP changes with them and stays as it was otherwise.
class TCalendarFeed final
{
public:
    enum TResult { frUnchanged, frWritten, frFailed };

    // An empty path means GetCalendarFeedPath(), looked up on every Sync.
    explicit TCalendarFeed(QString path = QString());
    TCalendarFeed(const TCalendarFeed &) = delete;
    TCalendarFeed &operator=(const TCalendarFeed &) = delete;

    // Writes the feed for the list when it differs from the file. A list and texts the same as
    // at the last Sync cost no building. A failure is logged once until a write succeeds again
    // (every Sync tries again); it never throws.
    TResult Sync(const TTaskList &list, const TCalendarFeedTexts &texts);

    // The list is about to change: the next Sync compares with the file itself, not with what it
    // last wrote.
    void MarkStale() { m_stale = true; }
    bool IsStale() const { return m_stale; }

    QString Path() const;

private:
    void LogFailure(const QString &path, const QString &reason);

    QString m_path;
    bool m_stale = true;
    // What the file was last found or made to hold: the feed before stamping, and what it was
    // built from.
    bool m_inSync = false;
    std::string m_lastContent;
    std::string m_scratch; // the buffer the next feed is built in
    bool m_failureLogged = false;
    QString m_lastPath;
    quint64 m_lastFingerprint = 0;
    TCalendarFeedTexts m_lastTexts;
};
