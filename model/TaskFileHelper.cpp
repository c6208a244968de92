#include "model/TaskFileHelper.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/StableIDCheck.h"
#include "model/TaskFields.h"
#include "model/TaskIdentity.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"
#include "system/UserMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const QString kTasksFileName = QStringLiteral("tasks.tsv");

QString DecodeLine(const char *data, qsizetype size)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line = utf8.decode(QByteArrayView(data, size));
    if (utf8.hasError())
        return QString::fromLatin1(data, size);
    return line;
}

// Calls `onLine` with each line of the contents, decoded: a UTF-8 byte-order mark is skipped; a
// line ends at LF, CR or CR LF; a final line break adds no empty line.
template <typename OnLine>
void ForEachLine(const QByteArray &bytes, OnLine &&onLine)
{
    const char *data = bytes.constData();
    qsizetype n = bytes.size();
    if (n >= 3 && static_cast<uchar>(data[0]) == 0xEF && static_cast<uchar>(data[1]) == 0xBB
        && static_cast<uchar>(data[2]) == 0xBF) {
        data += 3;
        n -= 3;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        onLine(DecodeLine(data + start, i - start));
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        onLine(DecodeLine(data + start, n - start));
}

QStringList SplitLines(const QByteArray &bytes)
{
    QStringList lines;
    lines.reserve(bytes.count('\n') + 1);
    ForEachLine(bytes, [&lines](QString &&line) { lines << std::move(line); });
    return lines;
}

constexpr QLatin1StringView kHeaderStart("#tidora ");
constexpr QLatin1StringView kDatesItem("dates=");
constexpr QLatin1StringView kGenItem("gen=");
constexpr QLatin1StringView kParentItem("parent=");
constexpr qsizetype kMaxHeaderToken = 128;
constexpr int kMaxLoggedDates = 20;

// The date part of a text (up to the first blank) reads in the running form. `running` reads
// that form (as TryStrToDate does, without looking up the locale for every date), when valid.
bool ReadsAsDate(QStringView text, const TDateTextReader &running)
{
    const qsizetype blank = text.indexOf(u' ');
    const QStringView part = blank < 0 ? text : text.left(blank);
    QDate date;
    return running.Valid() ? running.TryRead(part, date) : TryStrToDate(part, date);
}

// One date field of a line: put into the running form (`reader` set), noted when it does not
// read. True when the text changed.
bool ApplyDateFormToDate(QString &date, const TDateTextReader *reader,
                         const TDateTextReader &running, QSet<QString> &unread,
                         QStringList &unreadInOrder)
{
    if (date.isEmpty())
        return false;
    bool read = false;
    bool changed = false;
    if (reader) {
        const QString before = date;
        read = reader->ToRunningForm(date);
        changed = date != before;
    } else {
        read = ReadsAsDate(date, running);
    }
    if (!read && !unread.contains(date)) {
        unread.insert(date);
        unreadInOrder << date;
    }
    return changed;
}

// The same for the due and start dates of a line.
void ApplyDateForm(QString &line, const TDateTextReader *reader, const TDateTextReader &running,
                   QSet<QString> &unread, QStringList &unreadInOrder)
{
    if (!line.contains(u'"')) {
        // Fields are the text between tabs: the common line, read without splitting it. The start
        // date goes first, so the due date's place stays where it was found.
        qsizetype from[5] = {0, -1, -1, -1, -1};
        int field = 1;
        for (qsizetype i = 0; i < line.size() && field < 5; ++i)
            if (line.at(i) == u'\t')
                from[field++] = i + 1;
        for (int f = 3; f >= 2; --f) {
            if (from[f] < 0)
                continue;
            const qsizetype end = from[f + 1] < 0 ? line.size() : from[f + 1] - 1;
            if (!reader) {
                const QStringView date = QStringView(line).mid(from[f], end - from[f]);
                if (!date.isEmpty() && !ReadsAsDate(date, running)) {
                    QString text = date.toString();
                    ApplyDateFormToDate(text, nullptr, running, unread, unreadInOrder);
                }
                continue;
            }
            QString date = line.mid(from[f], end - from[f]);
            if (ApplyDateFormToDate(date, reader, running, unread, unreadInOrder))
                line.replace(from[f], end - from[f], date);
        }
        return;
    }
    QStringList fields = SplitTaskFields(line);
    bool changed = false;
    for (qsizetype i = 2; i <= 3 && i < fields.size(); ++i)
        changed = ApplyDateFormToDate(fields[i], reader, running, unread, unreadInOrder) || changed;
    if (!changed)
        return;
    // Rebuilt from its fields: a date never needs quoting, and each field reads back as it was.
    QString rebuilt;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            rebuilt += u'\t';
        rebuilt += EncodeTaskField(fields.at(i));
    }
    line = std::move(rebuilt);
}

// The date form with day and month swapped ("dd/MM/yyyy" for "MM/dd/yyyy").
QString SwappedDateForm(const QString &form)
{
    QString swapped = form;
    swapped.replace(QLatin1String("dd"), QLatin1String("\x01"));
    swapped.replace(QLatin1String("MM"), QLatin1String("dd"));
    swapped.replace(QLatin1String("\x01"), QLatin1String("MM"));
    return swapped;
}

QStringView DatePart(QStringView text)
{
    const qsizetype blank = text.indexOf(u' ');
    return blank < 0 ? text : text.left(blank);
}

// A header-less file whose unread dates include some in the swapped form: notes the dates that
// read in both forms as different days.
void FindAmbiguousDates(TTaskFileText &text)
{
    const TDateTextReader swapped(SwappedDateForm(ShortDateFormat()));
    if (!swapped.Valid() || swapped.IsRunningForm())
        return;
    QDate date;
    const bool otherFormSeen = std::any_of(text.UnreadDates.cbegin(), text.UnreadDates.cend(),
                                           [&](const QString &unread) {
                                               return swapped.TryRead(DatePart(unread), date);
                                           });
    if (!otherFormSeen)
        return;
    text.OtherDateForm = SwappedDateForm(ShortDateFormat());
    QSet<QString> seen;
    for (const QString &line : std::as_const(text.Lines)) {
        const QStringList fields = SplitTaskFields(line);
        for (qsizetype i = 2; i <= 3 && i < fields.size(); ++i) {
            const QStringView part = DatePart(fields.at(i));
            QDate running, other;
            if (!TryStrToDate(part, running) || !swapped.TryRead(part, other) || running == other)
                continue;
            const QString ambiguous = part.toString();
            if (!seen.contains(ambiguous)) {
                seen.insert(ambiguous);
                text.AmbiguousDates << ambiguous;
            }
        }
    }
}

} // namespace

bool IsTaskFileHeader(const QString &line)
{
    return line.startsWith(kHeaderStart);
}

namespace {

// The value of the "dates=" item at `at`: a form with a time ("dd/MM/yyyy HH:mm") goes on over
// the items after it that are not "name=value" items.
QString DateFormItem(const QStringList &items, qsizetype at)
{
    QString form = items.at(at).mid(kDatesItem.size());
    for (qsizetype i = at + 1; i < items.size() && !items.at(i).contains(u'='); ++i)
        form += u' ' + items.at(i);
    return form;
}

} // namespace

QString TaskFileHeaderDateForm(const QString &header)
{
    const QStringList items = header.mid(kHeaderStart.size()).split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).startsWith(kDatesItem))
            return DateFormItem(items, i);
    return QString();
}

QString TaskFileHeader()
{
    return QStringLiteral("#tidora dates=") + ShortDateFormat();
}

bool IsHeaderToken(QStringView text)
{
    if (text.isEmpty() || text.size() > kMaxHeaderToken)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_';
    });
}

namespace {

// The header's items into `text`; the first of each kind counts, anything unknown or malformed
// is skipped.
void ReadHeaderItems(const QString &header, TTaskFileText &text)
{
    bool datesSeen = false;
    const QStringList items = header.mid(kHeaderStart.size()).split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &item = items.at(i);
        const QStringView view(item);
        if (view.startsWith(kDatesItem)) {
            if (!datesSeen)
                text.DateForm = DateFormItem(items, i);
            datesSeen = true;
        } else if (datesSeen && !item.contains(u'=')) {
            // the rest of the date form (DateFormItem)
        } else if (view.startsWith(kGenItem)) {
            if (text.Gen.isEmpty() && IsHeaderToken(view.mid(kGenItem.size())))
                text.Gen = item.mid(kGenItem.size());
        } else if (view.startsWith(kParentItem)) {
            if (text.Parent.isEmpty() && IsHeaderToken(view.mid(kParentItem.size())))
                text.Parent = item.mid(kParentItem.size());
        } else {
            text.Tombstones.AddHeaderItem(view);
        }
    }
}

QString HeaderLine(const TTaskList &list, const QString &gen, const QString &parent)
{
    QStringList items{TaskFileHeader()};
    if (IsHeaderToken(gen))
        items << kGenItem + gen;
    if (IsHeaderToken(parent))
        items << kParentItem + parent;
    items << list.Tombstones().HeaderItems();
    return items.join(u' ');
}

// Reads the header of the contents into `text` (ReadTaskFileText) and calls `onLine` with every
// line after it, its dates in the running form, as it is decoded, with its number in the file
// (from 1, the header's included) and its text as it was found. The dates of both forms in a
// file without a header are left to the caller: finding them takes every line. A header whose
// date form cannot be read ends the reading there: lines whose dates cannot be placed are no
// tasks of the list.
template <typename OnLine>
void ReadTaskFileLines(const QByteArray &bytes, TTaskFileText &text, OnLine &&onLine)
{
    int number = 0;
    std::optional<TDateTextReader> reader;
    const TDateTextReader running(ShortDateFormat());
    QSet<QString> unread;
    ForEachLine(bytes, [&](QString &&line) {
        if (text.UnknownDateForm)
            return;
        if (++number == 1) {
            if (IsTaskFileHeader(line)) {
                text.HasHeader = true;
                ReadHeaderItems(line, text);
                reader.emplace(text.DateForm);
                text.UnknownDateForm = !reader->Valid();
                if (text.UnknownDateForm || reader->IsRunningForm())
                    reader.reset(); // read as they are
                return;
            }
        }
        const QString found = line; // shares the text until the dates change it
        ApplyDateForm(line, reader ? &*reader : nullptr, running, unread, text.UnreadDates);
        onLine(std::move(line), number, found);
    });
}

std::optional<TTaskFileText> ReadTaskFile(const QString &path)
{
    try {
        TTaskFileText text = ReadTaskFileText(ReadWholeFile(path));
        LogTaskFileText(text, RightText(path, 30));
        return text;
    } catch (const std::exception &) {
        WriteLog(QStringLiteral("Error loading ") + RightText(path, 30), etError);
        return std::nullopt;
    }
}

// A date text equal to one read before takes that one's string: a list holds a few thousand
// different days, and a large one would otherwise keep a string per date of every task.
void ShareDateText(QString &date, QSet<QString> &seen)
{
    if (date.isEmpty())
        return;
    const auto it = seen.constFind(date);
    if (it != seen.cend())
        date = *it;
    else
        seen.insert(date);
}

// A line dropped by the reader: its number in the file and its text as it was found.
struct TDroppedLine {
    int Number = 0;
    QString Text;
};

// What ReadTasks found besides the tasks.
struct TReadTasks {
    std::vector<TDroppedLine> Dropped;
    bool UnknownDateForm = false;
    QString DateForm;
};

bool IsBlank(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.isSpace(); });
}

// The valid tasks of the file, added to `list` as their lines are decoded (no line is kept), and
// the header's tombstones; logged as ReadTaskFile logs. False when the file cannot be read. Each
// task's StableID is noted in `ids`; the lines that are no task (blank lines aside) in `found`.
bool ReadTasks(const QString &path, TTaskList &list, TStableIDCheck &ids, TReadTasks &found)
{
    try {
        const QByteArray bytes = ReadWholeFile(path);
        TTaskFileText text;
        QSet<QString> dates;
        ids.Reserve(static_cast<int>(bytes.count('\n')));
        ReadTaskFileLines(bytes, text, [&](QString &&line, int number, const QString &asFound) {
            TTaskItem task = TTaskItem::FromLine(line);
            if (!task.IsValid()) {
                if (!IsBlank(asFound))
                    found.Dropped.push_back({number, asFound});
                return;
            }
            ShareDateText(task.DueDate, dates);
            ShareDateText(task.StartDate, dates);
            ids.Note(task.StableID);
            list.Add(std::move(task));
        });
        found.UnknownDateForm = text.UnknownDateForm;
        found.DateForm = text.DateForm;
        if (text.UnknownDateForm)
            return true; // nothing was read; the caller says why
        if (!text.HasHeader && !text.UnreadDates.isEmpty()) {
            text.Lines = SplitLines(bytes); // unchanged by the reading: there is no header
            FindAmbiguousDates(text);
        }
        LogTaskFileText(text, RightText(path, 30));
        list.Tombstones() = std::move(text.Tombstones);
        return true;
    } catch (const std::exception &) {
        WriteLog(QStringLiteral("Error loading ") + RightText(path, 30), etError);
        return false;
    }
}

// Files whose header names a date form this program cannot read (TTaskFileLoad), by absolute
// path. Any thread writes through WriteTasksInFolder, hence the lock.
std::mutex g_heldMutex;
QSet<QString> g_held;
QSet<QString> g_heldRefusalLogged;

QString HoldKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

void SetHeld(const QString &path, bool held)
{
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    if (held) {
        g_held.insert(HoldKey(path));
    } else {
        g_held.remove(HoldKey(path));
        g_heldRefusalLogged.remove(HoldKey(path));
    }
}

// Names every dropped line in the log and keeps the file as it was found in a backup: the next
// write leaves those lines out.
void ReportDroppedLines(const QString &path, const std::vector<TDroppedLine> &dropped,
                        TTaskFileLoad &report)
{
    const QString name = RightText(path, 30);
    for (const TDroppedLine &line : dropped)
        WriteLog(name + QStringLiteral(": line %1 is no task and is left out: ").arg(line.Number)
                     + line.Text,
                 etWarning);
    report.DroppedLines = int(dropped.size());
    try {
        report.Backup = CreateBackup(path, QFileInfo(path).absolutePath());
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorBackup + QString::fromUtf8(e.what()), etInfo);
    }
    WriteLog(report.Backup.isEmpty() ? name
                     + QStringLiteral(": %1 lines left out; no backup holds them")
                           .arg(dropped.size())
                                     : name
                     + QStringLiteral(": %1 lines left out; the file as it was is kept in ")
                           .arg(dropped.size())
                     + report.Backup,
             etWarning);
}

} // namespace

TTaskFileText ReadTaskFileText(const QByteArray &bytes)
{
    TTaskFileText text;
    text.Lines.reserve(bytes.count('\n'));
    ReadTaskFileLines(bytes, text, [&text](QString &&line, int, const QString &) {
        text.Lines << std::move(line);
    });
    if (!text.HasHeader && !text.UnreadDates.isEmpty())
        FindAmbiguousDates(text);
    return text;
}

void LogTaskFileText(const TTaskFileText &text, const QString &name)
{
    if (text.UnknownDateForm)
        WriteLog(name + QStringLiteral(": the header names the date form \"") + text.DateForm
                     + QStringLiteral("\", which this program cannot read; dates read as ")
                     + ShortDateFormat(),
                 etWarning);
    const QString form = text.HasHeader && !text.UnknownDateForm ? text.DateForm
                                                                 : ShortDateFormat();
    for (int i = 0; i < text.UnreadDates.size() && i < kMaxLoggedDates; ++i)
        WriteLog(name + QStringLiteral(": \"") + text.UnreadDates.at(i)
                     + QStringLiteral("\" is not a date in the form ") + form,
                 etWarning);
    if (text.UnreadDates.size() > kMaxLoggedDates)
        WriteLog(name
                     + QStringLiteral(": %1 more texts that are not dates")
                           .arg(text.UnreadDates.size() - kMaxLoggedDates),
                 etWarning);
    for (int i = 0; i < text.AmbiguousDates.size() && i < kMaxLoggedDates; ++i)
        WriteLog(name + QStringLiteral(": \"") + text.AmbiguousDates.at(i)
                     + QStringLiteral("\" is read in the form ") + ShortDateFormat()
                     + QStringLiteral(", but the file also holds dates in the form ")
                     + text.OtherDateForm + QStringLiteral(", where it is another day"),
                 etWarning);
    if (text.AmbiguousDates.size() > kMaxLoggedDates)
        WriteLog(name
                     + QStringLiteral(": %1 more dates that may be other days")
                           .arg(text.AmbiguousDates.size() - kMaxLoggedDates),
                 etWarning);
}

QStringList DecodeTaskLines(const QByteArray &bytes)
{
    TTaskFileText text = ReadTaskFileText(bytes);
    LogTaskFileText(text, QStringLiteral("Task file"));
    return std::move(text.Lines);
}

QByteArray EncodeTaskLines(const TTaskList &list, const QString &gen, const QString &parent)
{
    QByteArray bytes = HeaderLine(list, gen, parent).toUtf8();
    bytes += '\n';
    for (int i = 0; i < list.Count(); ++i) {
        bytes += list.At(i).ToLine().toUtf8();
        bytes += '\n';
    }
    return bytes;
}

std::optional<QStringList> ReadTaskLines(const QString &path)
{
    std::optional<TTaskFileText> text = ReadTaskFile(path);
    if (!text)
        return std::nullopt;
    return std::move(text->Lines);
}

bool LoadTasksFromFile(const QString &path, TTaskList &list, bool showFailure,
                       TTaskFileLoad *report)
{
    TTaskFileLoad found;
    try {
        TTaskList loaded;
        TStableIDCheck ids;
        TReadTasks read;
        if (!ReadTasks(path, loaded, ids, read))
            throw std::runtime_error("unreadable");
        if (read.UnknownDateForm) {
            // Read in any other form its dates would be other days, and written back under this
            // program's header they would stay so: the file is left alone.
            SetHeld(path, true);
            found.UnreadableDateForm = true;
            found.DateForm = read.DateForm;
            WriteLog(RightText(path, 30) + QStringLiteral(": the header names the date form \"")
                         + read.DateForm
                         + QStringLiteral("\", which this program cannot read; the file is kept "
                                          "as it is, and nothing is written to it"),
                     etError);
            WriteLog(QStringLiteral("Error loading from ") + path
                         + QStringLiteral(" - previous list kept"),
                     etError);
            if (report)
                *report = found;
            return false;
        }
        if (!read.Dropped.empty())
            ReportDroppedLines(path, read.Dropped, found);
        loaded.Tombstones().Prune(Today());
        // Lines from before identities were kept (or copied by hand) get one now, kept from the
        // next save on.
        if (!ids.AllValidAndDistinct())
            AssignMissingStableIDs(loaded);
        list = std::move(loaded);
        SetHeld(path, false);
        if (report)
            *report = found;
        return true;
    } catch (const std::exception &) {
        if (showFailure)
            ShowUserMessage(QStringLiteral("Error loading from ") + path);
        WriteLog(QStringLiteral("Error loading from ") + path
                     + QStringLiteral(" - previous list kept"),
                 etError);
        if (report)
            *report = found;
        return false;
    }
}

bool IsTaskFileHeld(const QString &path)
{
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    return g_held.contains(HoldKey(path));
}

namespace {

// A write over a held file: refused, unless the list holds nothing to keep (nothing was loaded
// and nothing made since). The refusal is logged once per hold; the autosave retries it.
bool RefuseHeldWrite(const QString &path, const TTaskList &list, bool *written)
{
    if (!IsTaskFileHeld(path))
        return false;
    *written = list.IsEmpty() && list.Tombstones().IsEmpty();
    bool log = false;
    {
        const std::lock_guard<std::mutex> lock(g_heldMutex);
        log = !g_heldRefusalLogged.contains(HoldKey(path));
        g_heldRefusalLogged.insert(HoldKey(path));
    }
    if (log)
        WriteLog(Cat().sErrorSavingFile + path + QStringLiteral(" - ") + Cat().sHeldFileReason,
                 etError);
    return true;
}

} // namespace

void SaveTasksToFile(const QString &path, const TTaskList &list)
{
    bool written = false;
    if (RefuseHeldWrite(path, list, &written)) {
        if (!written)
            ShowUserMessage(Cat().sErrorSavingFile + path + QStringLiteral(" - ")
                            + Cat().sHeldFileReason);
        return;
    }
    BackupBeforeWrite(GetTasksFilePath(), GetDataFolder());
    const QByteArray bytes = EncodeTaskLines(list);
    QString reason;
    if (TryWriteFileAtomically(path, bytes, &reason))
        return;
    ShowUserMessage(Cat().sErrorSavingFile + path);
    WriteLog(Cat().sErrorSavingFile + path + QStringLiteral(" - ") + reason, etError);
}

bool WriteTasksInFolder(const QString &folder, const TTaskList &list, QString *error)
{
    const auto fail = [error](const QString &line, const QString &reason, int level) {
        WriteLog(line, level);
        if (error)
            *error = reason;
        return false;
    };
    if (folder.isEmpty())
        return fail(Cat().sErrorSavingFile + kTasksFileName + QStringLiteral(" - no data folder"),
                    QStringLiteral("no data folder"), etError);
    const QString path = folder + u'/' + kTasksFileName;
    bool written = false;
    if (RefuseHeldWrite(path, list, &written)) {
        if (!written && error)
            *error = Cat().sHeldFileReason;
        return written;
    }
    try {
        BackupBeforeWrite(path, folder);
    } catch (const std::exception &e) {
        return fail(Cat().sErrorSavingFile + path, QString::fromUtf8(e.what()), etInfo);
    }
    QString reason;
    if (TryWriteFileAtomically(path, EncodeTaskLines(list), &reason))
        return true;
    return fail(Cat().sErrorSavingFile + path + QStringLiteral(" - ") + reason, reason, etError);
}

bool IsFirstStart()
{
    return !QFile::exists(GetTasksFilePath()) && !QFile::exists(GetSettingsFilePath());
}

bool LoadTasks(TTaskList &list, bool firstStart, TTaskFileLoad *report)
{
    const QString path = GetTasksFilePath();
    const bool missingAtFirstStart = firstStart && !QFile::exists(path);
    if (LoadTasksFromFile(path, list, !missingAtFirstStart, report))
        return true;
    WriteLog(Cat().sUnableToOpenFile + path, etError);
    return false;
}

void SaveTasks(const TTaskList &list)
{
    if (GetDataFolder().isEmpty()) {
        ShowUserMessage(Cat().sErrorSavingFile + kTasksFileName);
        WriteLog(Cat().sErrorSavingFile + kTasksFileName + QStringLiteral(" - no data folder"),
                 etError);
        return;
    }
    const QString path = GetTasksFilePath();
    try {
        SaveTasksToFile(path, list);
    } catch (const std::exception &) {
        WriteLog(Cat().sErrorSavingFile + path, etInfo);
    }
}
