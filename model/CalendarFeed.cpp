#include "model/CalendarFeed.h"

#include "dates/Clock.h"
#include "dates/HolidayCalendar.h"
#include "dates/StringHelper.h"
#include "model/FileHelper.h"
#include "model/TaskDateKey.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace {

constexpr int kLineOctets = 75;
constexpr int kStampLength = 16; // yyyymmddThhmmssZ
const QByteArray kPlaceholderStamp = QByteArrayLiteral("00000000T000000Z");
const QByteArray kStampProperty = QByteArrayLiteral("\r\nDTSTAMP:");
constexpr int kRed = 4;

// One content line, folded: no line longer than 75 octets, a fold never inside a UTF-8 sequence;
// each continuation line starts with one space.
void AppendLine(QByteArray &out, const QByteArray &line)
{
    const char *p = line.constData();
    const qsizetype n = line.size();
    qsizetype pos = 0;
    qsizetype room = kLineOctets;
    while (n - pos > room) {
        qsizetype cut = pos + room;
        while (cut > pos && (static_cast<uchar>(p[cut]) & 0xC0) == 0x80)
            --cut; // p[cut] continues a character: fold before the character instead
        out.append(p + pos, cut - pos);
        out.append("\r\n ", 3);
        pos = cut;
        room = kLineOctets - 1;
    }
    out.append(p + pos, n - pos);
    out.append("\r\n", 2);
}

void AppendLine(QByteArray &out, const char *name, const QByteArray &value)
{
    AppendLine(out, QByteArray(name) + value);
}

// A TEXT value: backslash, semicolon, comma and line breaks escaped; other control characters,
// which the format does not allow, dropped.
QByteArray EscapeText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'\\': escaped += QLatin1String("\\\\"); break;
        case u';': escaped += QLatin1String("\\;"); break;
        case u',': escaped += QLatin1String("\\,"); break;
        case u'\r':
            if (i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            escaped += QLatin1String("\\n");
            break;
        case u'\n': escaped += QLatin1String("\\n"); break;
        default:
            if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F)
                break;
            escaped += c;
        }
    }
    return escaped.toUtf8();
}

void AppendDigits(QByteArray &out, int value, int width)
{
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buf, width);
}

QByteArray DateValue(const QDate &date)
{
    QByteArray out;
    out.reserve(8);
    AppendDigits(out, date.year(), 4);
    AppendDigits(out, date.month(), 2);
    AppendDigits(out, date.day(), 2);
    return out;
}

QByteArray StampValue(const QDateTime &moment)
{
    const QDateTime utc = moment.toUTC();
    QByteArray out = DateValue(utc.date());
    out += 'T';
    AppendDigits(out, utc.time().hour(), 2);
    AppendDigits(out, utc.time().minute(), 2);
    AppendDigits(out, utc.time().second(), 2);
    out += 'Z';
    return out;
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

// The working day before `due` (weekends and public holidays skipped), as the reminder's offset
// from the start of the event: 9 in the morning of that day.
QByteArray ReminderTrigger(const QDate &due)
{
    QDate day = due.addDays(-1);
    for (int guard = 0; guard < 31; ++guard) {
        if (day.dayOfWeek() < 6 && PublicHolidayName(day).isEmpty())
            break;
        day = day.addDays(-1);
    }
    const qint64 daysBack = day.daysTo(due);
    QByteArray trigger = QByteArrayLiteral("-P");
    if (daysBack > 1)
        trigger += QByteArray::number(daysBack - 1) + 'D';
    trigger += QByteArrayLiteral("T15H");
    return trigger;
}

struct TFeedEvent {
    QDate due;
    QByteArray line; // the task's line in the task file, UTF-8
    int index;       // in the list
};

// The feed with every DTSTAMP value `stamp`; `stampOffsets` (when given) receives where each one
// starts, so that another stamp can be put in place without building again.
QByteArray BuildFeed(const TTaskList &list, const TCalendarFeedTexts &texts, const QByteArray &stamp,
                     std::vector<qsizetype> *stampOffsets)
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

    QByteArray out;
    out.reserve(static_cast<qsizetype>(events.size()) * 400 + 256);
    AppendLine(out, QByteArrayLiteral("BEGIN:VCALENDAR"));
    AppendLine(out, QByteArrayLiteral("VERSION:2.0"));
    AppendLine(out, QByteArrayLiteral("PRODID:-//Tidora//Tidora deadlines//EN"));
    AppendLine(out, QByteArrayLiteral("CALSCALE:GREGORIAN"));
    AppendLine(out, QByteArrayLiteral("METHOD:PUBLISH"));
    AppendLine(out, "X-WR-CALNAME:", EscapeText(texts.CalendarName));

    const TFeedEvent *previous = nullptr;
    int sameLine = 0;
    for (const TFeedEvent &event : events) {
        // Identical lines (the list allows them) sort next to each other: a counter tells them apart.
        sameLine = (previous && previous->line == event.line) ? sameLine + 1 : 0;
        previous = &event;
        const TTaskItem &task = list.At(event.index);

        AppendLine(out, QByteArrayLiteral("BEGIN:VEVENT"));
        QByteArray uid = QCryptographicHash::hash(event.line, QCryptographicHash::Sha1).toHex().left(32);
        uid += '-';
        uid += QByteArray::number(sameLine);
        uid += QByteArrayLiteral("@tidora");
        AppendLine(out, "UID:", uid);
        if (stampOffsets)
            stampOffsets->push_back(out.size() + 8); // after "DTSTAMP:"
        AppendLine(out, "DTSTAMP:", stamp);
        AppendLine(out, "DTSTART;VALUE=DATE:", DateValue(event.due));
        AppendLine(out, "DTEND;VALUE=DATE:", DateValue(event.due.addDays(1)));
        const QByteArray summary = EscapeText(task.Title);
        AppendLine(out, "SUMMARY:", summary);
        const bool known = task.ImageIndex >= 0 && task.ImageIndex < texts.ColourNames.size();
        const QString colour = known ? texts.ColourNames.at(task.ImageIndex) : QString::number(task.ImageIndex);
        if (known)
            AppendLine(out, "CATEGORIES:", EscapeText(colour));
        QString description;
        if (!task.StartDate.isEmpty())
            description += texts.Start + QLatin1String(": ") + task.StartDate + u'\n';
        description += texts.State + QLatin1String(": ") + colour;
        if (!task.Recurring.isEmpty())
            description += u'\n' + texts.Recurs + QLatin1String(": ") + task.Recurring;
        AppendLine(out, "DESCRIPTION:", EscapeText(description));
        AppendLine(out, QByteArrayLiteral("TRANSP:TRANSPARENT"));
        if (task.ImageIndex == kRed) {
            AppendLine(out, QByteArrayLiteral("BEGIN:VALARM"));
            AppendLine(out, QByteArrayLiteral("ACTION:DISPLAY"));
            AppendLine(out, "DESCRIPTION:", summary);
            AppendLine(out, "TRIGGER:", ReminderTrigger(event.due));
            AppendLine(out, QByteArrayLiteral("END:VALARM"));
        }
        AppendLine(out, QByteArrayLiteral("END:VEVENT"));
    }
    AppendLine(out, QByteArrayLiteral("END:VCALENDAR"));
    return out;
}

QByteArray WithStamp(QByteArray content, const std::vector<qsizetype> &offsets, const QByteArray &stamp)
{
    for (const qsizetype at : offsets)
        content.replace(at, kStampLength, stamp);
    return content;
}

// The stamp of the feed in the file, or nothing when it holds no event.
QByteArray StampOf(const QByteArray &file)
{
    const qsizetype at = file.indexOf(kStampProperty);
    if (at < 0)
        return {};
    return file.mid(at + kStampProperty.size(), kStampLength);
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

QByteArray BuildCalendarFeed(const TTaskList &list, const TCalendarFeedTexts &texts, const QDateTime &stamp)
{
    return BuildFeed(list, texts, StampValue(stamp), nullptr);
}

TCalendarFeed::TCalendarFeed(QString path) : m_path(std::move(path)) {}

QString TCalendarFeed::Path() const
{
    return m_path.isEmpty() ? GetCalendarFeedPath() : m_path;
}

TCalendarFeed::TResult TCalendarFeed::Sync(const TTaskList &list, const TCalendarFeedTexts &texts)
{
    const QString path = Path();
    if (path.isEmpty())
        return frFailed; // no data folder: nowhere to keep the feed
    try {
        std::vector<qsizetype> offsets;
        const QByteArray content = BuildFeed(list, texts, kPlaceholderStamp, &offsets);
        if (!m_stale && path == m_lastPath && content == m_lastContent && QFile::exists(path))
            return frUnchanged;

        // Unchanged events keep the stamp the file has.
        QFile current(path);
        if (current.open(QIODevice::ReadOnly)) {
            const QByteArray existing = current.readAll();
            const QByteArray stamp = StampOf(existing);
            if (existing == WithStamp(content, offsets, stamp.size() == kStampLength ? stamp : kPlaceholderStamp)) {
                m_lastContent = content;
                m_lastPath = path;
                m_stale = false;
                return frUnchanged;
            }
        }

        const QByteArray bytes = WithStamp(content, offsets, StampValue(Now()));
        QSaveFile file(path);
        // flush() first: commit() alone misses a failure in writing out the last buffered bytes.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
            && file.commit()) {
            m_lastContent = content;
            m_lastPath = path;
            m_stale = false;
            return frWritten;
        }
        const QString reason = file.errorString();
        file.cancelWriting();
        WriteLog(Cat().sErrorSavingFile + path + QStringLiteral(" - ") + reason, etError);
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorSavingFile + path + QStringLiteral(" - ") + QString::fromUtf8(e.what()), etError);
    }
    m_stale = true; // try again next time
    return frFailed;
}
