#include "model/CalendarFeed.h"

#include "dates/Clock.h"
#include "dates/HolidayCalendar.h"
#include "dates/StringHelper.h"
#include "model/CalendarFeedState.h"
#include "model/CalendarFeedText.h"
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

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int kRed = 4;
const QByteArray kUidSuffix = QByteArrayLiteral("@tidora");

// The feed is assembled in a std::string: its appends are plain copies, many thousand per feed.
using TOut = std::string;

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

// The reminder of a red task: 9 in the morning of the working day before `due` (weekends, public
// holidays and the `local` holidays skipped).
QDate ReminderDay(const QDate &due, const QList<TLocalHoliday> &local)
{
    QDate day = due.addDays(-1);
    for (int guard = 0; guard < 31; ++guard) {
        if (day.dayOfWeek() < 6 && HolidayInfo(day, local).italianName.isEmpty())
            break;
        day = day.addDays(-1);
    }
    return day;
}

struct TFeedEvent {
    QDate due;
    QByteArray line; // the task's line in the task file, UTF-8
    int index;       // in the list
};

struct TByteArrayHash {
    size_t operator()(const QByteArray &bytes) const { return qHash(bytes); }
};

} // namespace

// One event as libical wrote it, kept from one build to the next with what it was made of: an
// event whose task did not change costs no writing.
struct TCachedEvent {
    // What the text was made of (with the texts of the feed, the same for every event).
    QByteArray Uid;
    QDate Due;
    int ImageIndex = 0;
    QString Title, StartDate, Recurring;
    int ReminderDaysBack = 0; // none below 1
    // BEGIN:VEVENT to END:VEVENT without DTSTAMP, LAST-MODIFIED and SEQUENCE, which go after the
    // UID line (ending at UidEnd), and the digest of its lines from the UID line on. Empty until
    // written.
    std::string Text;
    size_t UidEnd = 0;
    QByteArray Digest;
    quint64 Build = 0; // the last build the event was part of

    bool IsFor(const TTaskItem &task, const QDate &due, int reminderDaysBack) const
    {
        return Due == due && ImageIndex == task.ImageIndex && ReminderDaysBack == reminderDaysBack
            && Title == task.Title && StartDate == task.StartDate && Recurring == task.Recurring;
    }
};

struct TBuiltFeed {
    TFeedFrame Frame;
    std::optional<TCalendarFeedTexts> Texts; // what Frame and Cache were written with
    std::unordered_map<QByteArray, TCachedEvent, TByteArrayHash> Cache; // by UID
    std::deque<TCachedEvent> Spare; // an event whose UID came twice in one build (not expected)
    quint64 Build = 0;
    std::vector<const TCachedEvent *> List; // in the feed's order
    QDateTime NextAlarm;                    // the earliest reminder still ahead; invalid when none
};

namespace {

// Writes the event of a task through libical into `event`, whose Uid, Due and ReminderDaysBack
// are set. Left empty when libical fails.
void WriteEvent(TCachedEvent &event, const TTaskItem &task, const TCalendarFeedTexts &texts)
{
    event.Text.clear();
    const bool known = task.ImageIndex >= 0 && task.ImageIndex < texts.ColourNames.size();
    const QString colour = known ? texts.ColourNames.at(task.ImageIndex)
                                 : QString::number(task.ImageIndex);
    TFeedEventFields fields;
    fields.Uid = event.Uid;
    fields.Due = event.Due;
    fields.Summary = task.Title;
    if (known)
        fields.Category = colour;
    if (!task.StartDate.isEmpty())
        fields.Description = texts.Start + QStringLiteral(": ") + task.StartDate + u'\n';
    fields.Description += texts.State + QStringLiteral(": ") + colour;
    if (!task.Recurring.isEmpty())
        fields.Description += u'\n' + texts.Recurs + QStringLiteral(": ") + task.Recurring;
    fields.ReminderDaysBack = event.ReminderDaysBack;
    std::string text = FeedEventText(fields);

    // The UID line is libical's first after BEGIN:VEVENT; a line ends at a CRLF not followed by
    // the space of a fold.
    static const std::string kBegin = "BEGIN:VEVENT\r\n";
    if (text.compare(0, kBegin.size(), kBegin) != 0)
        throw std::runtime_error("libical wrote an event without its BEGIN line");
    size_t uidEnd = kBegin.size();
    do {
        const size_t crlf = text.find("\r\n", uidEnd);
        if (crlf == std::string::npos)
            throw std::runtime_error("libical wrote an event without line ends");
        uidEnd = crlf + 2;
    } while (uidEnd < text.size() && text[uidEnd] == ' ');

    event.Digest = FeedEventDigest(
        QByteArrayView(text.data() + kBegin.size(),
                       static_cast<qsizetype>(text.size() - kBegin.size())));
    event.UidEnd = uidEnd;
    event.ImageIndex = task.ImageIndex;
    event.Title = task.Title;
    event.StartDate = task.StartDate;
    event.Recurring = task.Recurring;
    event.Text = std::move(text);
}

// The feed's events in date order: a task's UID is its StableID (or, for a task without one, a
// digest of its line); a reminder whose moment `now` has passed is left out. Only the events
// whose task changed since the last build are written again.
void BuildEvents(TBuiltFeed &feed, const TTaskList &list, const TCalendarFeedTexts &texts,
                 const QList<TLocalHoliday> &holidays, const QDateTime &now)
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

    if (!feed.Texts || *feed.Texts != texts) {
        feed.Cache.clear();
        feed.Cache.reserve(events.size());
        feed.Frame = FeedFrame(texts.CalendarName);
        feed.Texts = texts;
    }
    const quint64 build = ++feed.Build;
    feed.Spare.clear();
    feed.List.clear();
    feed.List.reserve(events.size());
    feed.NextAlarm = QDateTime();

    QCryptographicHash sha1(QCryptographicHash::Sha1);
    // By due day (red tasks share one): the moment of the reminder (in milliseconds, since
    // comparing local times costs a conversion each time) and its days before the due day.
    QHash<qint64, std::pair<qint64, int>> reminders;
    const qint64 nowMSecs = now.toMSecsSinceEpoch();
    qint64 nextAlarm = std::numeric_limits<qint64>::max();
    const TFeedEvent *previous = nullptr;
    int sameLine = 0;
    for (const TFeedEvent &event : events) {
        // Identical lines (the list allows them) sort next to each other: a counter tells them apart.
        sameLine = (previous && previous->line == event.line) ? sameLine + 1 : 0;
        previous = &event;
        const TTaskItem &task = list.At(event.index);

        // The UID: the task's StableID, unless an event before took it (a copied task), else a
        // digest of the line. The events of the last build are kept by UID.
        TCachedEvent *cached = nullptr;
        if (IsStableID(task.StableID)) {
            QByteArray uid;
            uid.reserve(task.StableID.size() + kUidSuffix.size());
            for (const QChar c : task.StableID)
                uid += static_cast<char>(c.unicode()); // hexadecimal digits
            uid += kUidSuffix;
            cached = &feed.Cache[uid];
            if (cached->Build == build)
                cached = nullptr; // taken
            else if (cached->Uid.isEmpty())
                cached->Uid = uid;
        }
        if (!cached) {
            sha1.reset();
            sha1.addData(event.line);
            const QByteArray uid = sha1.resultView().first(16).toByteArray().toHex() + '-'
                + QByteArray::number(sameLine) + kUidSuffix;
            cached = &feed.Cache[uid];
            if (cached->Build == build) // not expected: the line's digest came before
                cached = &feed.Spare.emplace_back();
            cached->Uid = uid;
        }

        int reminderDaysBack = 0;
        if (task.ImageIndex == kRed) {
            auto reminder = reminders.find(event.due.toJulianDay());
            if (reminder == reminders.end()) {
                const QDate day = ReminderDay(event.due, holidays);
                reminder = reminders.insert(event.due.toJulianDay(),
                                            {QDateTime(day, QTime(9, 0)).toMSecsSinceEpoch(),
                                             static_cast<int>(day.daysTo(event.due))});
            }
            const qint64 moment = reminder->first;
            if (moment > nowMSecs) { // a reminder whose moment has passed would only nag
                nextAlarm = std::min(nextAlarm, moment);
                reminderDaysBack = reminder->second;
            }
        }

        if (cached->Text.empty() || !cached->IsFor(task, event.due, reminderDaysBack)) {
            cached->Due = event.due;
            cached->ReminderDaysBack = reminderDaysBack;
            WriteEvent(*cached, task, texts);
        }
        cached->Build = build;
        feed.List.push_back(cached);
    }
    if (nextAlarm != std::numeric_limits<qint64>::max())
        feed.NextAlarm = QDateTime::fromMSecsSinceEpoch(nextAlarm);
    // The events of tasks no longer in the feed are forgotten.
    if (feed.Cache.size() > feed.List.size()) {
        for (auto it = feed.Cache.begin(); it != feed.Cache.end();)
            it = it->second.Build == build ? std::next(it) : feed.Cache.erase(it);
    }
}

// The whole feed: each event with its stamp and sequence from `state` (by UID).
void AssembleFeed(TOut &out, const TBuiltFeed &feed, const TFeedState &state)
{
    size_t size = feed.Frame.Header.size() + feed.Frame.Footer.size();
    for (const TCachedEvent *event : feed.List)
        size += event->Text.size() + 90;
    out.clear();
    out.reserve(size);
    out += feed.Frame.Header;
    // Events share a few stamps: the lines of each are written once.
    std::map<std::pair<QByteArray, int>, std::string> stamps;
    for (const TCachedEvent *event : feed.List) {
        const TFeedEventState &e = *state.constFind(event->Uid);
        auto lines = stamps.find({e.Stamp, e.Sequence});
        if (lines == stamps.end())
            lines = stamps
                        .emplace(std::make_pair(e.Stamp, e.Sequence),
                                 FeedStampLines(e.Stamp, e.Sequence))
                        .first;
        out.append(event->Text, 0, event->UidEnd);
        out += lines->second;
        out.append(event->Text, event->UidEnd, std::string::npos);
    }
    out += feed.Frame.Footer;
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
    for (const TCachedEvent *event : feed.List) {
        TFeedEventState e;
        e.Digest = event->Digest;
        e.Date = event->Due;
        const auto known = previous.constFind(event->Uid);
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
        next.insert(event->Uid, e);
        if (order)
            order->append(event->Uid);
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
    return Sync(list, texts, LocalHolidays());
}

TCalendarFeed::TResult TCalendarFeed::Sync(const TTaskList &list, const TCalendarFeedTexts &texts,
                                           const QList<TLocalHoliday> &holidays)
{
    const QString path = Path();
    if (path.isEmpty())
        return frFailed; // no data folder: nowhere to keep the feed
    try {
        const QDateTime now = Now();
        const quint64 fingerprint = ListFingerprint(list);
        const bool sameInput = m_inSync && path == m_lastPath && fingerprint == m_lastFingerprint
            && texts == m_lastTexts && holidays == m_lastHolidays
            && (!m_nextAlarm.isValid() || now < m_nextAlarm);
        if (!m_stale && sameInput && QFile::exists(path))
            return frUnchanged;

        if (!m_state || path != m_lastPath)
            LoadState(path);
        if (!m_built)
            m_built = std::make_unique<TBuiltFeed>();
        BuildEvents(*m_built, list, texts, holidays, now);
        bool stateChanged = false;
        QList<QByteArray> order; // the events' UIDs in the feed's order
        TFeedState next = NextFeedState(*m_built, *m_state, FeedStampValue(now), &stateChanged,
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
        if (!same
            && !TryWriteFileAtomically(path,
                                       QByteArray::fromRawData(content.data(),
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
        m_lastHolidays = holidays;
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
