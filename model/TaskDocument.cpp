/*
 * Holds the task list with its undo history and is the way commands change both. A command first
 * looks up its task, then takes a snapshot, changes the list, tells the calendar hooks where
 * events are affected, and emits Changed last, so listeners see the finished list. Deletions leave
 * tombstones; whenever undo or a load replaces the list, ReviveTombstoned makes sure that no task
 * in it carries a StableID recorded as deleted.
 */
#include "model/TaskDocument.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/CalendarHooks.h"
#include "model/WizardHelper.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace {

// With `from` set to an earlier count, this gives just the tasks appended since then.
QVector<qint64> IdsOf(const TTaskList &list, int from = 0)
{
    QVector<qint64> ids;
    for (int i = from; i < list.Count(); ++i)
        ids << list.At(i).InternalID;
    return ids;
}

} // namespace

TTaskDocument::TTaskDocument(QObject *parent) : QObject(parent) {}

TTaskDocument::~TTaskDocument() = default;

// Must run before the list changes, because it stores the list as it stands.
void TTaskDocument::Snapshot()
{
    const bool could = CanUndo();
    m_undo.Push(m_list);
    NoteUndoChange(could);
}

// `could` is CanUndo() as read before the history was touched; the signal goes out only when the
// answer has flipped.
void TTaskDocument::NoteUndoChange(bool could)
{
    if (CanUndo() != could)
        emit CanUndoChanged(CanUndo());
}

void TTaskDocument::ClearUndoForTesting()
{
    const bool could = CanUndo();
    m_undo.Clear();
    NoteUndoChange(could);
}

// Old tombstones are pruned first, so they no longer force a new StableID. Without the change of
// ID, a task in the list and the record of its deletion would share one.
void TTaskDocument::ReviveTombstoned(const QHash<qint64, QString> &liveIDs)
{
    TTombstones &tombstones = m_list.Tombstones();
    tombstones.Prune(Today());
    if (tombstones.IsEmpty())
        return;
    for (int i = 0; i < m_list.Count(); ++i) {
        if (!tombstones.Contains(m_list.At(i).StableID))
            continue;
        TTaskItem task = m_list.Item(i);
        const QString live = liveIDs.value(task.InternalID);
        // Say a task was deleted as A and undo brought it back as B. A further undo restores an
        // older snapshot that still says A; liveIDs then supplies B again, so the task does not
        // get a third identity.
        task.StableID = IsStableID(live) && !tombstones.Contains(live) ? live : NewStableID();
        m_list.SetItem(i, task);
    }
}

// The call runs before this returns, which is why the callers' lambdas may capture locals by
// reference.
void TTaskDocument::CallHook(const std::function<void(ICalendarHooks &)> &call)
{
    if (!m_hooks)
        return;
    // A calendar that fails never stops the command: it is logged and the change goes on.
    try {
        call(*m_hooks);
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorCalendarSync + QString::fromUtf8(e.what()), etInfo);
    } catch (...) {
        WriteLog(Cat().sErrorCalendarSync, etInfo);
    }
}

qint64 TTaskDocument::AddTask(const TTaskItem &task)
{
    Snapshot();
    m_list.Add(task);
    emit Changed({task.InternalID});
    return task.InternalID;
}

bool TTaskDocument::DeleteTask(qint64 id)
{
    const int index = IndexOfTaskID(m_list, id);
    if (index < 0)
        return false;
    // A copy, because the title, due date and StableID are still needed around and after the
    // deletion.
    const TTaskItem task = m_list.Item(index);
    Snapshot();
    if (!task.DueDate.isEmpty())
        CallHook([&](ICalendarHooks &hooks) {
            hooks.RemoveCalendarEvent(task.Title, StrToDateOrNow(task.DueDate));
        });
    m_list.Delete(index);
    m_list.Tombstones().Add(task.StableID, Today());
    emit Changed({id});
    return true;
}

bool TTaskDocument::StepColour(qint64 id)
{
    const int index = IndexOfTaskID(m_list, id);
    // A recurring task moves on only through Return or the popup's simulate-click.
    if (index < 0 || m_list.At(index).ImageIndex > 4)
        return false;
    Snapshot();
    StepTaskColour(m_list, id);
    emit Changed({id});
    return true;
}

bool TTaskDocument::Advance(qint64 id)
{
    if (IndexOfTaskID(m_list, id) < 0)
        return false;
    Snapshot();
    AdvanceTask(m_list, id);
    emit Changed({id});
    return true;
}

bool TTaskDocument::Redate(qint64 id, TTaskDateField field, const QDate &date)
{
    const int index = IndexOfTaskID(m_list, id);
    if (index < 0)
        return false;
    Snapshot();
    QString oldText;
    RedateTask(m_list, id, field, date, &oldText);
    // Only due dates are mirrored in the calendar. The old text is passed along because the event
    // there still stands under the old date; a task that had no due date has no event to move.
    if (field == TTaskDateField::Due && !oldText.isEmpty()) {
        const QString title = m_list.At(index).Title;
        CallHook([&](ICalendarHooks &hooks) {
            hooks.UpdateCalendarEvent(title, StrToDateOrNow(oldText), title, date.startOfDay());
        });
    }
    emit Changed({id});
    return true;
}

bool TTaskDocument::Postpone(qint64 id, int count, const QString &unitText)
{
    if (IndexOfTaskID(m_list, id) < 0)
        return false;
    Snapshot();
    PostponeTaskByID(m_list, id, count, unitText);
    emit Changed({id});
    return true;
}

bool TTaskDocument::SavePopup(qint64 id, const TTaskEdit &edit, bool isNew, const QString &oldTitle,
                              const QString &oldDue)
{
    const int index = IndexOfTaskID(m_list, id);
    if (index < 0)
        return false;
    Snapshot();
    TTaskItem task = m_list.Item(index);
    // An empty text or a colour of -1 means "leave as it is", so this path cannot clear a date.
    // Recurring has its own flag to say whether it counts.
    if (!edit.Title.isEmpty())
        task.SetTitle(edit.Title);
    if (!edit.StartDate.isEmpty())
        task.StartDate = edit.StartDate;
    if (!edit.DueDate.isEmpty())
        task.DueDate = edit.DueDate;
    if (edit.Colour != -1)
        task.ImageIndex = edit.Colour;
    if (edit.SetRecurring)
        task.Recurring = edit.Recurring;
    m_list.SetItem(index, task);
    // For an existing task the event is looked up by the title and due date the caller remembered,
    // since the task already holds the new ones.
    if (!task.DueDate.isEmpty())
        CallHook([&](ICalendarHooks &hooks) {
            if (isNew)
                hooks.AddCalendarEvent(task.Title, StrToDateOrNow(task.DueDate));
            else
                hooks.UpdateCalendarEvent(oldTitle, StrToDateOrNow(oldDue), task.Title,
                                          StrToDateOrNow(task.DueDate));
        });
    emit Changed({id});
    return true;
}

void TTaskDocument::AddWizardPlan(const QString &titlePrefix, const QString &wizardLine,
                                  const QDate &chosenDate)
{
    Snapshot();
    // With 3 tasks before and 2 added, the announced ones are those at indexes 3 and 4; this
    // relies on the wizard appending at the end.
    const int before = m_list.Count();
    // The tasks added before an error stay, and are announced like the others.
    try {
        AddTasksFromWizard(m_list, titlePrefix, wizardLine, chosenDate);
    } catch (...) {
        emit Changed(IdsOf(m_list, before));
        throw;
    }
    emit Changed(IdsOf(m_list, before));
}

void TTaskDocument::DeleteCompleted()
{
    Snapshot();
    // Collected before the deletion, after which the tasks are gone. Titles and dues run in
    // parallel: the same index means the same task.
    QStringList titles;
    QList<QDateTime> dues;
    QVector<qint64> ids;
    for (int i = 0; i < m_list.Count(); ++i) {
        const TTaskItem &task = m_list.At(i);
        if (task.ImageIndex == 0) {
            titles << task.Title;
            dues << StrToDateOrNow(task.DueDate);
            ids << task.InternalID;
        }
    }
    DeleteCompletedTasks(m_list);
    if (!titles.isEmpty())
        CallHook([&](ICalendarHooks &hooks) { hooks.RemoveCalendarEvents(titles, dues); });
    emit Changed(ids);
}

bool TTaskDocument::Undo()
{
    // Taken before the undo overwrites the list; it serves both to keep current StableIDs and to
    // find the tasks that vanish.
    QHash<qint64, QString> before; // InternalID -> StableID
    for (int i = 0; i < m_list.Count(); ++i)
        before.insert(m_list.At(i).InternalID, m_list.At(i).StableID);
    if (!m_undo.Undo(m_list))
        return false;
    // A successful undo proves there was a step, so `true` is right here and the signal goes out
    // only if that was the last one.
    NoteUndoChange(true);
    // A task an earlier undo brought back keeps the StableID it got then.
    ReviveTombstoned(before);
    // Tasks the undo takes away (it takes back their adding) are deleted like any other.
    QSet<QString> gone(before.cbegin(), before.cend());
    // Runs after ReviveTombstoned so that final StableIDs are compared; a task still present under
    // its current one is not taken for deleted. Undoing the adding of X leaves just X in the set,
    // and X gets a tombstone.
    for (int i = 0; i < m_list.Count(); ++i)
        gone.remove(m_list.At(i).StableID);
    for (const QString &stableID : std::as_const(gone))
        m_list.Tombstones().Add(stableID, Today());
    emit Changed({});
    return true;
}

void TTaskDocument::ReplaceAll(TTaskList loaded)
{
    // Loading into an empty list, as at a first load, makes no undo step.
    if (!m_list.IsEmpty())
        Snapshot();
    // Saved first, because the assignment replaces the tombstones along with the list. Merged
    // back, deletions recorded on both sides count when the StableIDs are checked.
    TTombstones tombstones = m_list.Tombstones();
    m_list = std::move(loaded);
    m_list.Tombstones().Merge(tombstones);
    ReviveTombstoned();
    emit Changed({});
}

bool TTaskDocument::ApplyTransferResult(
    const std::function<bool(const TTaskList &current, TTaskList &result)> &merge, bool undoStep)
{
    TTaskList result;
    // `merge` reads the current list and fills a separate one, so a false answer leaves list and
    // history alone and announces nothing.
    if (!merge(m_list, result))
        return false;
    if (undoStep) {
        // Has to come before the assignment below, or the step would hold the merged list instead
        // of the one it replaced.
        Snapshot();
    } else {
        const bool could = CanUndo();
        m_undo.Clear();
        NoteUndoChange(could);
    }
    TTombstones tombstones = m_list.Tombstones();
    m_list = std::move(result);
    m_list.Tombstones().Merge(tombstones);
    ReviveTombstoned();
    emit Changed({});
    return true;
}

void TTaskDocument::ResetForTesting(const TTaskList &list)
{
    ClearUndoForTesting();
    m_list = list;
    emit Changed({});
}

TTaskDocument &TaskDocument()
{
    // Created at the first call and shared by the free functions below.
    static TTaskDocument document;
    return document;
}

const TTaskList &TaskList()
{
    // A reference to the live list, not a copy: it shows every later change.
    return TaskDocument().Tasks();
}

int UndoStackDepth()
{
    return TaskDocument().UndoDepth();
}

void ClearUndoStack()
{
    TaskDocument().ClearUndoForTesting();
}
