#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class TTaskList;

// The task rules the window applies, each aimed at one task by its identifier, so a key, a click,
// the popup and the date picker all change the same task whatever the list's order has become.
// They change the list they are given and nothing else: the task document takes the undo
// snapshot and announces the change. A task that is no longer in the list is left alone (the
// result is false). A date text or count that does not convert throws EConvertError, with the
// task unchanged.

// One step of the phase cycle 1 -> 2 -> 3 -> 4 -> 0 -> 1; a negative value steps to 0.
int NextPhase(int colour);

// The square's click: the next phase. A recurring task (colour 5 and above) is left alone; the
// result is then false.
bool StepTaskColour(TTaskList &list, qint64 id);

// Return and the popup's simulate-click: the next phase, or for a recurring task (colour 5 and
// above) the next occurrence by its recurrence code.
bool AdvanceTask(TTaskList &list, qint64 id);

enum class TTaskDateField { Due, Start };

// Gives the task's due or start date the date text of `date`. `oldText` receives the text it had.
bool RedateTask(TTaskList &list, qint64 id, TTaskDateField field, const QDate &date,
                QString *oldText = nullptr);

// Moves both dates of the task by `count` units of `unitText` (d, w, m, y).
bool PostponeTaskByID(TTaskList &list, qint64 id, int count, const QString &unitText);

// Removes every completed task (colour 0), last index first, recording each in the list's
// tombstones (today), and logs how many are left.
void DeleteCompletedTasks(TTaskList &list);

// The lines of the wizard file as they stand (any line break; a byte-order mark names the
// encoding, UTF-8 otherwise; a final line break adds no line). Throws when it cannot be read.
QStringList ReadWizardLines(const QString &path);
