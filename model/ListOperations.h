#pragma once

#include <QString>

class TTaskList;

// The two date moves of one task; the task document takes the undo snapshot. An index outside
// the list throws std::out_of_range; a date text or count that does not convert throws
// EConvertError, with the task unchanged.

// Moves the task to its next occurrence: both dates by the count and unit of its recurrence
// code. A code without a unit letter changes nothing; one that starts with a letter does not
// convert.
void ApplyRecurrence(TTaskList &list, int index);

// Moves both dates of the task by Count units (negative: earlier). An unknown unit keeps the
// dates, but the task is still stored back.
void PostponeTask(TTaskList &list, int index, int count, const QString &unitText);
