#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the calendar feed remembers of each event across runs, in "tidora.ics.state" beside the
// feed: a digest of the event's content, the moment it last changed (its DTSTAMP and
// LAST-MODIFIED), its SEQUENCE and its date. So an event keeps its stamp while it stays the same,
// and its sequence rises when its date moves.
struct TFeedEventState {
    QByteArray Digest; // of the event's lines other than DTSTAMP, LAST-MODIFIED and SEQUENCE
    QByteArray Stamp;  // yyyymmddThhmmssZ
    int Sequence = 0;
    QDate Date; // the event's day

    bool operator==(const TFeedEventState &other) const
    {
        return Digest == other.Digest && Stamp == other.Stamp && Sequence == other.Sequence
            && Date == other.Date;
    }
    bool operator!=(const TFeedEventState &other) const { return !(*this == other); }
};

// By UID (the bytes after "UID:").
using TFeedState = QHash<QByteArray, TFeedEventState>;

// The state file of a feed file: the feed's path followed by ".state".
QString CalendarFeedStatePath(const QString &feedPath);

// The state file's contents, and back. Decoding gives nothing for contents that are not a whole
// state file of this version (a damaged or foreign file is never half read).
QByteArray EncodeFeedState(const TFeedState &state);
// The same with the events in the order of `uids` (each a key of `state`; the feed's own order).
QByteArray EncodeFeedState(const TFeedState &state, const QList<QByteArray> &uids);
std::optional<TFeedState> DecodeFeedState(const QByteArray &bytes);

// The state a feed file the program wrote stands for: each event's UID, stamp, sequence, date and
// content digest read back from the feed itself. What the state file is rebuilt from when it is
// missing or unreadable; events of a feed without stamps are left out.
TFeedState FeedStateFromFeed(const QByteArray &feed);

// The digest of an event's lines (from the UID line to END:VEVENT, CRLF included) without its
// DTSTAMP, LAST-MODIFIED and SEQUENCE lines.
QByteArray FeedEventDigest(QByteArrayView eventLines);
