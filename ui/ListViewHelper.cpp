/*
 * Turns the task list into the rows that the list view shows. FillListView walks the list once,
 * puts each task through IsTaskShown, copies its texts with AddTaskRow, sets font and colour with
 * StyleTaskRow and hands the finished rows to the model in one call. ShowSyncMarks renews just the
 * marks of rows already there. An ImageIndex of 0 counts as completed throughout.
 */
#include "ui/ListViewHelper.h"

#include "ui/TaskRowModel.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/SyncMarks.h"
#include "model/TaskList.h"

#include <vector>

bool IsTaskShown(const TTaskItem &task, const QDate &startDay, bool showCompleted,
                 bool showNotStarted, int filter, const QDate &today)
{
    if (task.ImageIndex == 0 && !showCompleted)
        return false;
    if (!showNotStarted && !task.StartDate.isEmpty() && today < startDay)
        return false;
    // A negative filter lets every colour through. Filter 0 with showCompleted off shows nothing,
    // as the first test has already dropped the tasks with ImageIndex 0.
    return filter < 0 || task.ImageIndex == filter;
}

bool IsTaskShown(const TTaskItem &task, bool showCompleted, bool showNotStarted, int filter,
                 const QDate &today)
{
    return IsTaskShown(task, StrToDateOrNow(task.StartDate).date(), showCompleted, showNotStarted,
                       filter, today);
}

TTaskRow AddTaskRow(const TTaskItem &task)
{
    TTaskRow row;
    row.ImageIndex = task.ImageIndex;
    row.Title = task.Title;
    row.DueDate = task.DueDate;
    row.StartDate = task.StartDate;
    if (!task.Recurring.isEmpty())
        row.Recurring = task.Recurring;
    return row;
}

void StyleTaskRow(TTaskRow &row, QRgb textColour, bool completed, const QDateTime &due,
                  const QDateTime &start, const QDate &today)
{
    QRgb colour = textColour;
    bool bold = false, italic = false, strikeOut = false;
    const QDate dueDay = due.date();
    if (dueDay == today || dueDay == today.addDays(1))
        bold = true;
    if (dueDay < today) {
        colour = kOverdueColour;
        bold = true;
        italic = true;
    }
    if (today < start.date()) {
        colour = kDimmedColour;
        italic = true;
    }
    // Replaces the colour but leaves bold and italic as they are: a completed task due yesterday
    // ends dimmed and struck out, yet still bold and italic from the overdue rule.
    if (completed) {
        colour = kDimmedColour;
        strikeOut = true;
    }
    row.Colour = colour;
    row.Bold = bold;
    row.Italic = italic;
    row.StrikeOut = strikeOut;
}

void FillListView(TTaskRowModel &view, const TTaskList &list, QRgb textColour, bool showCompleted,
                  bool showNotStarted, int filter)
{
    std::vector<TTaskRow> rows;
    const int count = list.Count();
    rows.reserve(count);
    const QDate today = Today();
    // As StrToDateOrNow, but with "now" read once: a local time per task costs a time-zone
    // lookup each, which on a large list outweighs the rest of the refill.
    // Tasks of one day share one date string as a list is read, and a sorted list holds them
    // side by side: the day read for the last string is reused while the string is the same.
    struct TLastDay {
        const QChar *text = nullptr;
        qsizetype size = -1;
        QDateTime day;
    };
    const auto dayOrToday = [&today](const QString &text, TLastDay &last) {
        // Compares the buffer's address, not its characters; equal text in another buffer is just
        // parsed again. The initial size of -1 matches no string, so the first call parses.
        if (text.constData() == last.text && text.size() == last.size)
            return last.day;
        QDate day;
        last.day = (TryStrToDate(text, day) ? day : today).startOfDay(Qt::UTC);
        last.text = text.constData();
        last.size = text.size();
        return last.day;
    };
    // Start and due are read in turn, so a single shared memory would be overwritten between
    // tasks.
    TLastDay lastStart, lastDue;
    const QHash<QString, TSyncMark> &marks = SyncMarks();
    for (int i = 0; i < count; ++i) {
        const TTaskItem &t = list.At(i);
        const QDateTime start = dayOrToday(t.StartDate, lastStart);
        if (!IsTaskShown(t, start.date(), showCompleted, showNotStarted, filter, today))
            continue;
        TTaskRow row = AddTaskRow(t);
        // The task's list index plus one, not the row number: with the second of three tasks
        // hidden, the rows carry 1 and 3.
        row.Tag = i + 1;
        row.TaskID = t.InternalID;
        StyleTaskRow(row, textColour, t.ImageIndex == 0, dayOrToday(t.DueDate, lastDue), start,
                     today);
        if (!marks.isEmpty()) {
            const auto mark = marks.constFind(t.StableID);
            if (mark != marks.constEnd())
                row.SyncMark = SyncMarkText(*mark);
        }
        rows.push_back(std::move(row));
    }
    view.SetRows(std::move(rows));
}

void ShowSyncMarks(TTaskRowModel &view, const TTaskList &list)
{
    const QHash<QString, TSyncMark> &marks = SyncMarks();
    QHash<qint64, QString> byId;
    // Marks are keyed by StableID but rows by InternalID, hence the translation. Without marks the
    // loop ends at once and the view gets an empty map.
    for (int i = 0; i < list.Count() && !marks.isEmpty(); ++i) {
        const auto mark = marks.constFind(list.At(i).StableID);
        if (mark != marks.constEnd())
            byId.insert(list.At(i).InternalID, SyncMarkText(*mark));
    }
    view.SetSyncMarks(byId);
}
