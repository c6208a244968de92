#include "model/CalendarFeed.h"

#include "dates/Clock.h"
#include "dates/HolidayCalendar.h"
#include "dates/StringHelper.h"
#include "model/CalendarFeedState.h"
#include "model/FileHelper.h"
#include "model/TaskDateKey.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLineOctets = 75;
constexpr int kRed = 4;

// The feed is built in a std::string: its appends are plain copies, many thousand per feed.
using TOut = std::string;

void Append(TOut &out, QByteArrayView bytes)
{
    out.append(bytes.data(), static_cast<size_t>(bytes.size()));
}

// Folds the content line that starts at `start` and runs to the end of `out`, then ends it with
// CRLF: no line longer than 75 octets, no fold inside a UTF-8 sequence, each continuation line
// starting with one space.
void EndLine(TOut &out, size_t start)
{
    if (out.size() - start > kLineOctets) {
        const std::string line = out.substr(start);
        out.resize(start);
        const char *p = line.data();
        const size_t n = line.size();
        size_t pos = 0;
        size_t room = kLineOctets;
        while (n - pos > room) {
            size_t cut = pos + room;
            while (cut > pos && (static_cast<uchar>(p[cut]) & 0xC0) == 0x80)
                --cut; // p[cut] continues a character: fold before the character instead
            out.append(p + pos, cut - pos);
            out.append("\r\n ", 3);
            pos = cut;
            room = kLineOctets - 1;
        }
        out.append(p + pos, n - pos);
    }
    out.append("\r\n", 2);
}

// A TEXT value appended as UTF-8: backslash, semicolon, comma and line breaks escaped; other
// control characters, which the format does not allow, dropped; a lone surrogate becomes U+FFFD.
void AppendEscaped(TOut &out, QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '\\': out.append("\\\\", 2); break;
            case ';': out.append("\\;", 2); break;
            case ',': out.append("\\,", 2); break;
            case '\r':
                if (i + 1 < n && p[i + 1] == '\n')
                    ++i;
                out.append("\\n", 2);
                break;
            case '\n': out.append("\\n", 2); break;
            default:
                if ((c >= 0x20 && c != 0x7F) || c == '\t')
                    out += static_cast<char>(c);
            }
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                const char32_t u = QChar::surrogateToUcs4(p[i], p[i + 1]);
                ++i;
                out += static_cast<char>(0xF0 | (u >> 18));
                out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (u & 0x3F));
            } else {
                out.append("\xEF\xBF\xBD", 3);
            }
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

std::string Escaped(QStringView text)
{
    std::string out;
    AppendEscaped(out, text);
    return out;
}

void AppendLine(TOut &out, const char *name, const std::string &value)
{
    const size_t start = out.size();
    out += name;
    out += value;
    EndLine(out, start);
}

void AppendDigits(TOut &out, int value, int width)
{
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buf, static_cast<size_t>(width));
}

void AppendDate(TOut &out, const QDate &date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    AppendDigits(out, y, 4);
    AppendDigits(out, m, 2);
    AppendDigits(out, d, 2);
}

QByteArray StampValue(const QDateTime &moment)
{
    const QDateTime utc = moment.toUTC();
    TOut out;
    AppendDate(out, utc.date());
    out += 'T';
    AppendDigits(out, utc.time().hour(), 2);
    AppendDigits(out, utc.time().minute(), 2);
    AppendDigits(out, utc.time().second(), 2);
    out += 'Z';
    return QByteArray::fromStdString(out);
}

// The due date of a task, when its text names a real day (a time after it is ignored).
bool ReadableDueDate(const QString &text, QDate &date)
{
    if (text.isEmpty())
        return false;
    if (TryStrToDate(text, date))
        return true;
    QDateTime moment;
    if (!ParseTaskDateText(text, &moment))
        return false;
    date = moment.date();
    return date.isValid();
}

// The reminder of a red task: 9 in the morning of the working day before `due` (weekends and
// public holidays skipped).
QDate ReminderDay(const QDate &due)
{
    QDate day = due.addDays(-1);
    for (int guard = 0; guard < 31; ++guard) {
        if (day.dayOfWeek() < 6 && PublicHolidayName(day).isEmpty())
            break;
        day = day.addDays(-1);
    }
    return day;
}

// The reminder's offset from the start of the event.
std::string ReminderTrigger(const QDate &due, const QDate &day)
{
    const qint64 daysBack = day.daysTo(due);
    std::string trigger = "-P";
    if (daysBack > 1)
        trigger += std::to_string(daysBack - 1) + 'D';
    trigger += "T15H";
    return trigger;
}

struct TFeedEvent {
    QDate due;
    QByteArray line; // the task's line in the task file, UTF-8
    int index;       // in the list
};

} // namespace

// One event as built, without its DTSTAMP, LAST-MODIFIED and SEQUENCE lines: the slice of the
// event buffer from its UID line to its END:VEVENT line (CRLF included).
struct TBuiltEvent {
    size_t From = 0, UidEnd = 0, To = 0;
    QDate Due;
};

struct TBuiltFeed {
    TOut Header;
    TOut Events; // the events' slices one after the other
    std::vector<TBuiltEvent> List;
    QDateTime NextAlarm; // the earliest reminder still ahead; invalid when none
};

namespace {

// The feed's events in date order: a task's UID is its StableID (or, for a task without one, a
// digest of its line); a reminder whose moment `now` has passed is left out.
void BuildEvents(TBuiltFeed &feed, const TTaskList &list, const TCalendarFeedTexts &texts,
                 const QDateTime &now)
{
    std::vector<TFeedEvent> events;
    events.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        const TTaskItem &task = list.At(i);
        if (task.ImageIndex == 0)
            continue; // completed
        QDate due;
        if (!ReadableDueDate(task.DueDate, due))
            continue;
        events.push_back({due, task.ToLine().toUtf8(), i});
    }
    std::sort(events.begin(), events.end(), [](const TFeedEvent &a, const TFeedEvent &b) {
        if (a.due != b.due)
            return a.due < b.due;
        return a.line < b.line;
    });

    // The words are the same for every event: escaped once.
    std::vector<std::string> colours;
    for (const QString &name : texts.ColourNames)
        colours.push_back(Escaped(name));
    const std::string startLabel = Escaped(texts.Start) + ": ";
    const std::string stateLabel = Escaped(texts.State) + ": ";
    const std::string recursLabel = "\\n" + Escaped(texts.Recurs) + ": ";

    feed.Header.clear();
    feed.Header += "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tidora//Tidora deadlines//EN\r\n"
                   "CALSCALE:GREGORIAN\r\nREFRESH-INTERVAL;VALUE=DURATION:PT1H\r\n"
                   "X-PUBLISHED-TTL:PT1H\r\n";
    AppendLine(feed.Header, "X-WR-CALNAME:", Escaped(texts.CalendarName));

    TOut &out = feed.Events;
    out.clear();
    out.reserve(events.size() * 320 + 256);
    feed.List.clear();
    feed.List.reserve(events.size());
    feed.NextAlarm = QDateTime();

    QCryptographicHash sha1(QCryptographicHash::Sha1);
    QHash<qint64, std::pair<QDateTime, std::string>> reminders; // by due day: red tasks share one
    QSet<QString> ids;
    std::string title;
    const TFeedEvent *previous = nullptr;
    int sameLine = 0;
    for (const TFeedEvent &event : events) {
        // Identical lines (the list allows them) sort next to each other: a counter tells them apart.
        sameLine = (previous && previous->line == event.line) ? sameLine + 1 : 0;
        previous = &event;
        const TTaskItem &task = list.At(event.index);

        TBuiltEvent built;
        built.From = out.size();
        built.Due = event.due;
        out += "UID:";
        if (IsStableID(task.StableID) && !ids.contains(task.StableID)) {
            ids.insert(task.StableID);
            Append(out, task.StableID.toLatin1());
        } else {
            sha1.reset();
            sha1.addData(event.line);
            Append(out, sha1.resultView().first(16).toByteArray().toHex());
            out += '-';
            out += std::to_string(sameLine);
        }
        out += "@tidora\r\n";
        built.UidEnd = out.size();
        out += "DTSTART;VALUE=DATE:";
        AppendDate(out, event.due);
        // A length rather than an end date: the day after 31 December 9999 has no date.
        out += "\r\nDURATION:P1D\r\n";
        title.clear();
        AppendEscaped(title, task.Title);
        AppendLine(out, "SUMMARY:", title);
        const bool known = task.ImageIndex >= 0
            && static_cast<size_t>(task.ImageIndex) < colours.size();
        const std::string colour = known ? colours[static_cast<size_t>(task.ImageIndex)]
                                         : std::to_string(task.ImageIndex);
        if (known)
            AppendLine(out, "CATEGORIES:", colour);
        const size_t description = out.size();
        out += "DESCRIPTION:";
        if (!task.StartDate.isEmpty()) {
            out += startLabel;
            AppendEscaped(out, task.StartDate);
            out += "\\n";
        }
        out += stateLabel;
        out += colour;
        if (!task.Recurring.isEmpty()) {
            out += recursLabel;
            AppendEscaped(out, task.Recurring);
        }
        EndLine(out, description);
        out += "TRANSP:TRANSPARENT\r\n";
        if (task.ImageIndex == kRed) {
            auto reminder = reminders.find(event.due.toJulianDay());
            if (reminder == reminders.end()) {
                const QDate day = ReminderDay(event.due);
                reminder = reminders.insert(event.due.toJulianDay(),
                                            {QDateTime(day, QTime(9, 0)),
                                             ReminderTrigger(event.due, day)});
            }
            const QDateTime &moment = reminder->first;
            if (moment > now) { // a reminder whose moment has passed would only nag
                if (!feed.NextAlarm.isValid() || moment < feed.NextAlarm)
                    feed.NextAlarm = moment;
                out += "BEGIN:VALARM\r\nACTION:DISPLAY\r\n";
                AppendLine(out, "DESCRIPTION:", title);
                out += "TRIGGER:";
                out += reminder->second;
                out += "\r\nEND:VALARM\r\n";
            }
        }
        out += "END:VEVENT\r\n";
        built.To = out.size();
        feed.List.push_back(built);
    }
}

QByteArrayView UidOf(const TOut &events, const TBuiltEvent &event)
{
    // "UID:" ... CRLF
    return QByteArrayView(events.data() + event.From + 4,
                          static_cast<qsizetype>(event.UidEnd - event.From - 6));
}

// The whole feed: each event with its stamp and sequence from `state` (by UID).
void AssembleFeed(TOut &out, const TBuiltFeed &feed, const TFeedState &state)
{
    out.clear();
    out.reserve(feed.Header.size() + feed.Events.size() + feed.List.size() * 90 + 32);
    out += feed.Header;
    for (const TBuiltEvent &event : feed.List) {
        const TFeedEventState &e = *state.constFind(UidOf(feed.Events, event).toByteArray());
        out += "BEGIN:VEVENT\r\n";
        out.append(feed.Events.data() + event.From, event.UidEnd - event.From);
        out += "DTSTAMP:";
        Append(out, e.Stamp);
        out += "\r\nLAST-MODIFIED:";
        Append(out, e.Stamp);
        out += "\r\nSEQUENCE:";
        out += std::to_string(e.Sequence);
        out += "\r\n";
        out.append(feed.Events.data() + event.UidEnd, event.To - event.UidEnd);
    }
    out += "END:VCALENDAR\r\n";
}

// The state of the events as built now: an event whose content is what `previous` knows keeps its
// stamp and sequence; any other takes `stamp`, and its sequence rises when its date moved.
TFeedState NextFeedState(const TBuiltFeed &feed, const TFeedState &previous,
                         const QByteArray &stamp, bool *changed = nullptr,
                         QList<QByteArray> *order = nullptr)
{
    if (order) {
        order->clear();
        order->reserve(static_cast<qsizetype>(feed.List.size()));
    }
    bool differs = previous.size() != static_cast<qsizetype>(feed.List.size());
    TFeedState next;
    next.reserve(static_cast<qsizetype>(feed.List.size()));
    for (const TBuiltEvent &event : feed.List) {
        const QByteArray uid = UidOf(feed.Events, event).toByteArray();
        TFeedEventState e;
        e.Digest = FeedEventDigest(QByteArrayView(feed.Events.data() + event.From,
                                                  static_cast<qsizetype>(event.To - event.From)));
        e.Date = event.Due;
        const auto known = previous.constFind(uid);
        if (known != previous.constEnd() && known->Digest == e.Digest) {
            e.Stamp = known->Stamp;
            e.Sequence = known->Sequence;
            differs = differs || known->Date != e.Date;
        } else {
            differs = true;
            e.Stamp = stamp;
            e.Sequence = known == previous.constEnd() ? 0
                                                      : known->Sequence + (known->Date != e.Date);
        }
        next.insert(uid, e);
        if (order)
            order->append(uid);
    }
    if (changed)
        *changed = differs;
    return next;
}

// What the feed is made of, cheaply: changes when a task's fields change, whatever the order.
quint64 ListFingerprint(const TTaskList &list)
{
    quint64 sum = 0, mixed = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TTaskItem &task = list.At(i);
        const quint64 h = qHashMulti(0, task.ImageIndex, task.Title, task.DueDate, task.StartDate,
                                     task.Recurring, task.StableID);
        sum += h;
        mixed ^= (h + 0x9E3779B97F4A7C15ULL) * 0xBF58476D1CE4E5B9ULL;
    }
    return sum ^ (mixed << 1) ^ static_cast<quint64>(list.Count());
}

} // namespace

TCalendarFeedTexts TCalendarFeedTexts::English()
{
    return {{QStringLiteral("Gray"), QStringLiteral("Blue"), QStringLiteral("Yellow"),
             QStringLiteral("Orange"), QStringLiteral("Red"), QStringLiteral("Green")},
            QStringLiteral("Start"),
            QStringLiteral("State"),
            QStringLiteral("Repeats"),
            QStringLiteral("Tidora")};
}

TCalendarFeedTexts TCalendarFeedTexts::Italian()
{
    return {{QStringLiteral("Grigio"), QStringLiteral("Blu"), QStringLiteral("Giallo"),
             QStringLiteral("Arancione"), QStringLiteral("Rosso"), QStringLiteral("Verde")},
            QStringLiteral("Inizio"),
            QStringLiteral("Stato"),
            QStringLiteral("Ricorre"),
            QStringLiteral("Tidora")};
}

QString GetCalendarFeedPath()
{
    const QString folder = GetDataFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/tidora.ics");
}

QByteArray BuildCalendarFeed(const TTaskList &list, const TCalendarFeedTexts &texts,
                             const QDateTime &stamp)
{
    TBuiltFeed feed;
    BuildEvents(feed, list, texts, Now());
    TOut out;
    AssembleFeed(out, feed, NextFeedState(feed, TFeedState(), StampValue(stamp)));
    return QByteArray::fromStdString(out);
}

TCalendarFeed::TCalendarFeed(QString path) : m_path(std::move(path)) {}

TCalendarFeed::~TCalendarFeed() = default;

void TCalendarFeed::LogFailure(const QString &path, const QString &reason)
{
    // Every refresh tries again: one line until a write succeeds, not one per refresh.
    if (m_failureLogged)
        return;
    m_failureLogged = true;
    WriteLog(Cat().sErrorSavingFile + path + QStringLiteral(" - ") + reason, etError);
}

QString TCalendarFeed::Path() const
{
    return m_path.isEmpty() ? GetCalendarFeedPath() : m_path;
}

QString TCalendarFeed::StatePath() const
{
    const QString path = Path();
    return path.isEmpty() ? QString() : CalendarFeedStatePath(path);
}

void TCalendarFeed::LoadState(const QString &path)
{
    // The state file; when it is missing or unreadable, what the feed file itself tells; else
    // nothing (every event then gets a new stamp once).
    std::optional<TFeedState> state;
    if (const std::optional<QByteArray> bytes = TryReadWholeFile(CalendarFeedStatePath(path)))
        state = DecodeFeedState(*bytes);
    if (!state) {
        if (const std::optional<QByteArray> feed = TryReadWholeFile(path))
            state = FeedStateFromFeed(*feed);
    }
    m_state = std::make_unique<TFeedState>(state ? std::move(*state) : TFeedState());
    m_stateWritten = false;
}

TCalendarFeed::TResult TCalendarFeed::Sync(const TTaskList &list, const TCalendarFeedTexts &texts)
{
    const QString path = Path();
    if (path.isEmpty())
        return frFailed; // no data folder: nowhere to keep the feed
    try {
        const QDateTime now = Now();
        const quint64 fingerprint = ListFingerprint(list);
        const bool sameInput = m_inSync && path == m_lastPath && fingerprint == m_lastFingerprint
            && texts == m_lastTexts && (!m_nextAlarm.isValid() || now < m_nextAlarm);
        if (!m_stale && sameInput && QFile::exists(path))
            return frUnchanged;

        if (!m_state || path != m_lastPath)
            LoadState(path);
        if (!m_built)
            m_built = std::make_unique<TBuiltFeed>();
        BuildEvents(*m_built, list, texts, now);
        bool stateChanged = false;
        QList<QByteArray> order; // the events' UIDs in the feed's order
        TFeedState next = NextFeedState(*m_built, *m_state, StampValue(now), &stateChanged,
                                        &order);
        // Built into the buffer of the previous build: a feed of thousands of tasks then costs no
        // fresh memory (whose first touch, page by page, would cost more than the building).
        AssembleFeed(m_scratch, *m_built, next);
        const std::string &content = m_scratch;

        // The file is read only when what it holds is not known.
        bool same = false;
        if (m_inSync && path == m_lastPath) {
            same = content == m_lastContent && QFile::exists(path);
        } else if (const std::optional<QByteArray> existing = TryReadWholeFile(path)) {
            same = existing->size() == static_cast<qsizetype>(content.size())
                && memcmp(existing->constData(), content.data(), content.size()) == 0;
        }
        QString reason;
        if (!same && !TryWriteFileAtomically(path, QByteArray::fromRawData(content.data(),
                                                                           static_cast<qsizetype>(
                                                                               content.size())),
                                             &reason)) {
            LogFailure(path, reason);
            m_stale = true; // try again next time
            m_inSync = false;
            return frFailed;
        }
        // The state follows the feed. Should writing it fail, the next run rebuilds it from the
        // feed.
        if (!m_stateWritten || stateChanged) {
            QString stateReason;
            if (TryWriteFileAtomically(CalendarFeedStatePath(path), EncodeFeedState(next, order),
                                       &stateReason))
                m_stateWritten = true;
            else
                WriteLog(Cat().sErrorSavingFile + CalendarFeedStatePath(path)
                             + QStringLiteral(" - ") + stateReason,
                         etWarning);
        }
        *m_state = std::move(next);
        m_inSync = true;
        m_stale = false;
        m_lastPath = path;
        m_lastFingerprint = fingerprint;
        m_lastTexts = texts;
        m_nextAlarm = m_built->NextAlarm;
        m_failureLogged = false;
        std::swap(m_lastContent, m_scratch);
        return same ? frUnchanged : frWritten;
    } catch (const std::exception &e) {
        LogFailure(path, QString::fromUtf8(e.what()));
    }
    m_stale = true; // try again next time
    m_inSync = false;
    return frFailed;
}
