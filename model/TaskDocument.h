#pragma once

#include "model/TaskCommands.h"
#include "model/TaskList.h"
#include "model/UndoRedoHelper.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

class ICalendarHooks;

// What the popup's save writes into its task: each field only when it is set.
struct TTaskEdit {
    QString Title;     // empty: the title stays
    QString DueDate;   // empty: the due date stays (callers pass only texts that read as dates)
    QString StartDate; // empty: the start date stays
    int Colour = -1;   // -1: the colour stays
    bool SetRecurring = false;
    QString Recurring;
};

// The task list and its undo history, and the one way to change them. Every operation takes one
// undo snapshot, makes its change, calls the calendar hooks that belong to it (only while hooks
// are set) and then emits Changed once with the identifiers of the tasks it touched. Undo takes
// no snapshot; a transfer's result clears the history instead (undoing a merge would turn the
// tasks it brought in into deletions on every installation).
//
// A task the user deletes (DeleteTask, DeleteCompleted, or an undo that takes back its adding)
// leaves a tombstone in the list, and a tombstoned StableID never lives again: a task that comes
// back with one (an undo, a load, a transfer's result) goes on under a new StableID.
//
// Operations aimed at a task name it by its InternalID, whatever its place in the list: a task
// that is gone is left alone (false, no snapshot, no signal). A date text or count that does not
// convert throws EConvertError after the snapshot, with the task unchanged.
//
// Lives on the user-interface thread; nothing else changes the list.
class TTaskDocument final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTaskDocument)

public:
    explicit TTaskDocument(QObject *parent = nullptr);
    ~TTaskDocument() override;

    const TTaskList &Tasks() const { return m_list; }
    int UndoDepth() const { return m_undo.Depth(); }
    bool CanUndo() const { return m_undo.Depth() > 0; }

    // The hooks the commands call; null (the default) calls none. Not owned.
    void SetCalendarHooks(ICalendarHooks *hooks) { m_hooks = hooks; }

    // The commands.
    qint64 AddTask(const TTaskItem &task); // a copy that already has its identifier
    bool DeleteTask(qint64 id);
    bool StepColour(qint64 id);
    bool Advance(qint64 id);
    bool Redate(qint64 id, TTaskDateField field, const QDate &date);
    bool Postpone(qint64 id, int count, const QString &unitText);
    // The popup's save. `isNew`: the task was just added (the calendar gets an added event, else
    // an updated one from `oldTitle` and `oldDue`).
    bool SavePopup(qint64 id, const TTaskEdit &edit, bool isNew, const QString &oldTitle,
                   const QString &oldDue);
    void AddWizardPlan(const QString &titlePrefix, const QString &wizardLine,
                       const QDate &chosenDate);
    void DeleteCompleted();
    bool Undo(); // false when there was nothing to undo

    // Tasks read from a file replace the list, with an undo step when it held any. The tombstones
    // are those of both lists. Moved in, the loaded list keeps no second copy of the tasks alive
    // once the first sort has put them in new order.
    void ReplaceAll(TTaskList loaded);

    // A transfer's result, worked out from the list as it stands now (so nothing made while the
    // transfer ran is replaced). `merge` returns false when it leaves the list as it is. The
    // tombstones are the result's and the list's. `undoStep`: the result is one undo step and the
    // history stays (an outside edit of the task file, which only this installation undoes).
    bool ApplyTransferResult(
        const std::function<bool(const TTaskList &current, TTaskList &result)> &merge,
        bool undoStep = false);

    // The display order; not a change of the tasks, so no snapshot and no signal.
    void Sort(const TTaskComparer &comparer) { m_list.Sort(comparer); }

    // Tests and benchmarks: a list to start from, with an empty history.
    void ResetForTesting(const TTaskList &list = TTaskList());
    void ClearUndoForTesting();

signals:
    // After every change, with the identifiers of the tasks added, changed or removed (empty
    // when the whole list may have changed: an undo, a load, a transfer).
    void Changed(const QVector<qint64> &ids);
    // The history went from empty to holding a step, or back (a snapshot, an undo of the last
    // step, a transfer's result that clears it).
    void CanUndoChanged(bool canUndo);

private:
    void Snapshot();
    // After the history changed: CanUndoChanged when CanUndo() is no longer `could`.
    void NoteUndoChange(bool could);
    // Prunes the tombstones and gives every task whose StableID has one another: the one
    // `liveIDs` names for its InternalID when that one has none, else a new one.
    void ReviveTombstoned(const QHash<qint64, QString> &liveIDs = {});
    void CallHook(const std::function<void(ICalendarHooks &)> &call);

    TTaskList m_list;
    TUndoStack m_undo;
    ICalendarHooks *m_hooks = nullptr;
};

// The program's one document (the list behind TaskList()).
TTaskDocument &TaskDocument();

// The depth of its undo history, and emptying it (tests).
int UndoStackDepth();
void ClearUndoStack();
