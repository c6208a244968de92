#pragma once

#include "ui/TaskRow.h"

#include <QDate>
#include <QDateTime>

struct TTaskItem;
class TTaskList;
class TTaskRowModel;

// The row filter: completed tasks only when showCompleted, tasks starting after `today` only when
// showNotStarted, and only the colour `filter` unless it is -1.
bool IsTaskShown(const TTaskItem &task, bool showCompleted, bool showNotStarted, int filter,
                 const QDate &today);
// The same rule with the task's start day already read (today when its start date is not one), for
// a caller that reads the dates of many tasks against one "today".
bool IsTaskShown(const TTaskItem &task, const QDate &startDay, bool showCompleted,
                 bool showNotStarted, int filter, const QDate &today);

// A row showing the task's square and texts (the recurrence code only when set).
TTaskRow AddTaskRow(const TTaskItem &task);

// Colour and font of a row from its dates: later rules win (completed, then not started, then
// overdue); due today or tomorrow is bold.
void StyleTaskRow(TTaskRow &row, QRgb textColour, bool completed, const QDateTime &due,
                  const QDateTime &start, const QDate &today);

// Replaces the rows of `view` by the shown tasks of `list`, in list order; each row names its
// task's index and identifier.
void FillListView(TTaskRowModel &view, const TTaskList &list, QRgb textColour, bool showCompleted,
                  bool showNotStarted, int filter);

// Gives the rows of `view` the sync marks of their tasks as they stand now (SyncMarks).
void ShowSyncMarks(TTaskRowModel &view, const TTaskList &list);
