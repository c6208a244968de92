/*
 * Builds tasks, turns them into tab-separated lines and back, and compares them for sorting. A
 * task gets a process-local number from a shared counter each time it is created or parsed, while
 * its 32-digit StableID travels with its line. Dates are kept as text and read only when a
 * comparison needs them. The date comparers share one helper that falls back to titles; the title
 * comparers call the text comparison directly.
 */
#include "model/TaskModel.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/TaskDateKey.h"
#include "model/TaskFields.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTime>

#include <cmath>

namespace {

// A plain counter without locking, so tasks must not be created or parsed on two threads at once.
qint64 g_nextTaskID = 1;

// Day 0 of the day count the callers use.
const QDate kDayZero(1899, 12, 30);

// An invalid date stands for "no start date" and becomes an empty text.
QString StartDateText(const QDate &date)
{
    return date.isValid() ? DateToText(date) : QString();
}

// Floor, not truncation, keeps days before day zero right: 2.75 gives 1900-01-01, and -0.25 gives
// 1899-12-29 rather than day zero itself.
QDate DayCountToDate(double days)
{
    // Whole days only: a fraction is a time of day, which date text does not hold.
    return kDayZero.addDays(static_cast<qint64>(std::floor(days)));
}

// Compares the 64-bit keys instead of subtracting them, since a difference might not fit the int
// result.
int CompareMoments(const QDateTime &a, const QDateTime &b)
{
    const qint64 ka = TaskMomentKey(a);
    const qint64 kb = TaskMomentKey(b);
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

int CompareTitles(const QString &a, const QString &b)
{
    // Ordinal on UTF-16 code units: capitals before small letters, a prefix before its extensions.
    return QString::compare(a, b, Qt::CaseSensitive);
}

// Descending order swaps only the dates: tasks due on the same moment still list "A" before "B" in
// both directions.
int CompareDates(const QString &leftText, const QString &rightText, const TTaskItem &left,
                 const TTaskItem &right, bool descending)
{
    // Left first, then right: each unparsable one reads "now" at its own turn.
    const QDateTime l = TaskDateValue(leftText);
    const QDateTime r = TaskDateValue(rightText);
    const int byDate = descending ? CompareMoments(r, l) : CompareMoments(l, r);
    return byDate != 0 ? byDate : CompareTitles(left.Title, right.Title);
}

} // namespace

qint64 NewTaskID()
{
    return g_nextTaskID++;
}

void ResetTaskIDsForTesting()
{
    // Numbers start over, so new tasks can repeat the InternalID of tasks still held from before
    // the call.
    g_nextTaskID = 1;
}

QString NewStableID()
{
    // Two 64-bit words give 16 digits each, highest four bits first, which fills the 32
    // uninitialised characters exactly.
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    static const char kHex[] = "0123456789abcdef";
    QString id(32, Qt::Uninitialized);
    QChar *out = id.data();
    for (const quint64 word : words)
        for (int shift = 60; shift >= 0; shift -= 4)
            *out++ = QLatin1Char(kHex[(word >> shift) & 0xF]);
    return id;
}

bool IsStableID(QStringView text)
{
    if (text.size() != 32)
        return false;
    const char16_t *p = text.utf16();
    for (int i = 0; i < 32; ++i) {
        const unsigned c = p[i];
        // Unsigned subtraction folds each range check into one test, as a character below the
        // range wraps to a huge value. For 'A' (65), 65 - 48 = 17 exceeds 9 and 65 - 97 wraps past
        // 5, so capitals are refused.
        if (c - u'0' > 9u && c - u'a' > 5u)
            return false;
    }
    return true;
}

TTaskItem TTaskItem::Create(int imageIndex, const QString &title, const QString &recurring,
                            const QDate &dueDate, const QDate &startDate)
{
    TTaskItem task;
    task.InternalID = NewTaskID();
    task.StableID = NewStableID();
    task.ImageIndex = imageIndex;
    task.SetTitle(title);
    task.DueDate = DateToText(dueDate);
    task.StartDate = StartDateText(startDate);
    task.Recurring = recurring;
    return task;
}

TTaskItem TTaskItem::Create(int imageIndex, const QString &title, const QString &recurring,
                            double dueDate, double startDate)
{
    // Any value up to and including kNoStartDate yields an invalid date, which the other overload
    // stores as an empty text.
    const QDate start = startDate > kNoStartDate ? DayCountToDate(startDate) : QDate();
    return Create(imageIndex, title, recurring, DayCountToDate(dueDate), start);
}

// A line with fewer than three fields gives a task with nothing but its InternalID set; callers
// filter such tasks with IsValid().
TTaskItem TTaskItem::FromLine(const QString &line)
{
    TTaskItem task;
    task.InternalID = NewTaskID();
    if (!line.contains(u'"')) {
        // No quoted field (nearly every line): the fields are the text between the tabs, read in
        // place (SplitTaskFields gives the same fields, each as a string of its own).
        QStringView fields[6];
        int count = 0;
        qsizetype from = 0;
        for (;;) {
            const qsizetype tab = line.indexOf(u'\t', from);
            // Counting goes on past the six stored fields, so extra ones are ignored. With "3",
            // "Milk" and a trailing tab, the last pass stores an empty third field and the count
            // reaches 3, enough for a task with an empty due date.
            if (count < 6)
                fields[count] = QStringView(line).mid(from, (tab < 0 ? line.size() : tab) - from);
            ++count;
            if (tab < 0)
                break;
            from = tab + 1;
        }
        if (line.isEmpty() || count < 3)
            return task;
        task.ImageIndex = ParseColourField(fields[0]);
        task.Title = fields[1].toString();
        task.DueDate = fields[2].toString();
        if (count >= 4)
            task.StartDate = fields[3].toString();
        if (count >= 5)
            task.Recurring = fields[4].toString();
        // A malformed identity is dropped while the rest of the task is kept.
        if (count >= 6 && IsStableID(fields[5]))
            task.StableID = fields[5].toString();
        return task;
    }
    const QStringList fields = SplitTaskFields(line);
    if (fields.size() < 3)
        return task;
    task.ImageIndex = ParseColourField(fields.at(0));
    task.Title = fields.at(1);
    task.DueDate = fields.at(2);
    if (fields.size() >= 4)
        task.StartDate = fields.at(3);
    if (fields.size() >= 5)
        task.Recurring = fields.at(4);
    if (fields.size() >= 6 && IsStableID(fields.at(5)))
        task.StableID = fields.at(5);
    return task;
}

QString TTaskItem::ToLine() const
{
    // Built in one buffer: a sync turns every task of the list into its line.
    const QString fields[] = {EncodeTaskField(Title), EncodeTaskField(DueDate),
                              EncodeTaskField(StartDate), EncodeTaskField(Recurring)};
    QString line = QString::number(ImageIndex);
    const bool withID = IsStableID(StableID);
    // Four tabs separate the five fields; an identity adds 33 characters, its tab and 32 digits.
    line.reserve(line.size() + 4 + fields[0].size() + fields[1].size() + fields[2].size()
                 + fields[3].size() + (withID ? 33 : 0));
    for (const QString &field : fields) {
        line += u'\t';
        line += field;
    }
    if (withID) {
        line += u'\t';
        line += StableID;
    }
    return line;
}

void TTaskItem::SetTitle(const QString &title)
{
    Title = OneLine(title);
}

bool TTaskItem::operator==(const TTaskItem &other) const
{
    // InternalID takes part, so the same line parsed twice gives unequal tasks, and dates must
    // match as text.
    return InternalID == other.InternalID && ImageIndex == other.ImageIndex && Title == other.Title
        && DueDate == other.DueDate && StartDate == other.StartDate && Recurring == other.Recurring
        && StableID == other.StableID;
}

// The result alone does not show whether the text was readable; a caller that must know has to
// parse it itself.
QDateTime TaskDateValue(const QString &text)
{
    QDateTime value;
    if (ParseTaskDateText(text, &value))
        return value;
    return Now();
}

int TTaskCompareDueDateAsc::Compare(const TTaskItem &l, const TTaskItem &r) const
{
    return CompareDates(l.DueDate, r.DueDate, l, r, false);
}

int TTaskCompareDueDateDesc::Compare(const TTaskItem &l, const TTaskItem &r) const
{
    return CompareDates(l.DueDate, r.DueDate, l, r, true);
}

int TTaskCompareStartDateAsc::Compare(const TTaskItem &l, const TTaskItem &r) const
{
    return CompareDates(l.StartDate, r.StartDate, l, r, false);
}

int TTaskCompareStartDateDesc::Compare(const TTaskItem &l, const TTaskItem &r) const
{
    return CompareDates(l.StartDate, r.StartDate, l, r, true);
}

// Equal titles give 0 with no further tie-break, so an unstable sort may swap such tasks.
int TTaskCompareTitleAsc::Compare(const TTaskItem &l, const TTaskItem &r) const
{
    return CompareTitles(l.Title, r.Title);
}

int TTaskCompareTitleDesc::Compare(const TTaskItem &l, const TTaskItem &r) const
{
    return CompareTitles(r.Title, l.Title);
}
