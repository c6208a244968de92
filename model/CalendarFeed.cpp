#include "model/CalendarFeed.h"

#include "dates/Clock.h"
#include "dates/HolidayCalendar.h"
#include "dates/StringHelper.h"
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
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLineOctets = 75;
constexpr int kStampLength = 16; // yyyymmddThhmmssZ
const QByteArray kPlaceholderStamp = QByteArrayLiteral("00000000T000000Z");
const QByteArray kStampProperty = QByteArrayLiteral("\r\nDTSTAMP:");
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

// The working day before `due` (weekends and public holidays skipped), as the reminder's offset
// from the start of the event: 9 in the morning of that day.
std::string ReminderTrigger(const QDate &due)
{
    QDate day = due.addDays(-1);
    for (int guard = 0; guard < 31; ++guard) {
        if (day.dayOfWeek() < 6 && PublicHolidayName(day).isEmpty())
            break;
        day = day.addDays(-1);
    }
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

// The feed with every DTSTAMP value `stamp`, into `out` (emptied first, its capacity kept);
// `stampOffsets` (when given) receives where each stamp starts, so that another stamp can be put
// in place without building again.
void BuildFeed(TOut &out, const TTaskList &list, const TCalendarFeedTexts &texts,
               const QByteArray &stamp, std::vector<qsizetype> *stampOffsets)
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

    out.clear();
    out.reserve(events.size() * 320 + 256);
    out += "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tidora//Tidora deadlines//EN\r\n"
           "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\n";
    AppendLine(out, "X-WR-CALNAME:", Escaped(texts.CalendarName));

    QCryptographicHash sha1(QCryptographicHash::Sha1);
    QHash<qint64, std::string> triggers; // by due day: red tasks often share one
    std::string title;
    const TFeedEvent *previous = nullptr;
    int sameLine = 0;
    for (const TFeedEvent &event : events) {
        // Identical lines (the list allows them) sort next to each other: a counter tells them apart.
        sameLine = (previous && previous->line == event.line) ? sameLine + 1 : 0;
        previous = &event;
        const TTaskItem &task = list.At(event.index);

        out += "BEGIN:VEVENT\r\nUID:";
        sha1.reset();
        sha1.addData(event.line);
        Append(out, sha1.resultView().first(16).toByteArray().toHex());
        out += '-';
        out += std::to_string(sameLine);
        out += "@tidora\r\nDTSTAMP:";
        if (stampOffsets)
            stampOffsets->push_back(static_cast<qsizetype>(out.size()));
        Append(out, stamp);
        out += "\r\nDTSTART;VALUE=DATE:";
        AppendDate(out, event.due);
        out += "\r\nDTEND;VALUE=DATE:";
        AppendDate(out, event.due.addDays(1));
        out += "\r\n";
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
            out += "BEGIN:VALARM\r\nACTION:DISPLAY\r\n";
            AppendLine(out, "DESCRIPTION:", title);
            auto trigger = triggers.find(event.due.toJulianDay());
            if (trigger == triggers.end())
                trigger = triggers.insert(event.due.toJulianDay(), ReminderTrigger(event.due));
            out += "TRIGGER:";
            out += *trigger;
            out += "\r\nEND:VALARM\r\n";
        }
        out += "END:VEVENT\r\n";
    }
    out += "END:VCALENDAR\r\n";
}

// Whether the file holds the content with its stamps all `stamp`.
bool SameWithStamp(const QByteArray &file, const std::string &content,
                   const std::vector<qsizetype> &offsets, const QByteArray &stamp)
{
    if (file.size() != static_cast<qsizetype>(content.size()))
        return false;
    qsizetype from = 0;
    for (const qsizetype at : offsets) {
        if (memcmp(file.constData() + from, content.data() + from, static_cast<size_t>(at - from))
                != 0
            || memcmp(file.constData() + at, stamp.constData(), kStampLength) != 0)
            return false;
        from = at + kStampLength;
    }
    return memcmp(file.constData() + from, content.data() + from,
                  content.size() - static_cast<size_t>(from))
        == 0;
}

// The stamp of the feed in the file, or nothing when it holds no event.
QByteArray StampOf(const QByteArray &file)
{
    const qsizetype at = file.indexOf(kStampProperty);
    if (at < 0)
        return {};
    return file.mid(at + kStampProperty.size(), kStampLength);
}

// Writes the content with `stamp` at every offset, without copying it whole.
bool WriteStamped(QIODevice &file, const std::string &content,
                  const std::vector<qsizetype> &offsets, const QByteArray &stamp)
{
    qsizetype from = 0;
    for (const qsizetype at : offsets) {
        if (file.write(content.data() + from, at - from) != at - from
            || file.write(stamp) != stamp.size())
            return false;
        from = at + kStampLength;
    }
    const qsizetype rest = static_cast<qsizetype>(content.size()) - from;
    return file.write(content.data() + from, rest) == rest;
}

// What the feed is made of, cheaply: changes when a task's fields change, whatever the order.
quint64 ListFingerprint(const TTaskList &list)
{
    quint64 sum = 0, mixed = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TTaskItem &task = list.At(i);
        const quint64 h = qHashMulti(0, task.ImageIndex, task.Title, task.DueDate, task.StartDate,
                                     task.Recurring);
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
    TOut out;
    BuildFeed(out, list, texts, StampValue(stamp), nullptr);
    return QByteArray::fromStdString(out);
}

TCalendarFeed::TCalendarFeed(QString path) : m_path(std::move(path)) {}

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

TCalendarFeed::TResult TCalendarFeed::Sync(const TTaskList &list, const TCalendarFeedTexts &texts)
{
    const QString path = Path();
    if (path.isEmpty())
        return frFailed; // no data folder: nowhere to keep the feed
    try {
        const quint64 fingerprint = ListFingerprint(list);
        const bool sameInput = m_inSync && path == m_lastPath && fingerprint == m_lastFingerprint
            && texts == m_lastTexts;
        if (!m_stale && sameInput && QFile::exists(path))
            return frUnchanged;

        std::vector<qsizetype> offsets;
        // Built into the buffer of the previous build: a feed of thousands of tasks then costs no
        // fresh memory (whose first touch, page by page, would cost more than the building).
        BuildFeed(m_scratch, list, texts, kPlaceholderStamp, &offsets);
        const std::string &content = m_scratch;
        auto remember = [&] {
            m_inSync = true;
            m_stale = false;
            m_lastPath = path;
            m_lastFingerprint = fingerprint;
            m_lastTexts = texts;
            m_failureLogged = false;
            std::swap(m_lastContent, m_scratch);
        };
        // The file is read only when it may hold these very events (not known, or the same as
        // last written): unchanged events keep the stamp the file has.
        if (!m_inSync || path != m_lastPath || content == m_lastContent) {
            if (const std::optional<QByteArray> existing = TryReadWholeFile(path)) {
                const QByteArray stamp = StampOf(*existing);
                if (SameWithStamp(*existing, content, offsets,
                                  stamp.size() == kStampLength ? stamp : kPlaceholderStamp)) {
                    remember();
                    return frUnchanged;
                }
            }
        }

        QString reason;
        const auto write = [&](QIODevice &file) {
            return WriteStamped(file, content, offsets, StampValue(Now()));
        };
        if (TryWriteFileAtomically(path, write, &reason)) {
            remember();
            return frWritten;
        }
        LogFailure(path, reason);
    } catch (const std::exception &e) {
        LogFailure(path, QString::fromUtf8(e.what()));
    }
    m_stale = true; // try again next time
    m_inSync = false;
    return frFailed;
}
