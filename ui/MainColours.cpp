// Status colours: the click action (next phase, or next occurrence of a recurring task), the
// click on a row's square, and the buttons that show or hide completed tasks.
#include "ui/MainWindow.h"

#include "ui/SlideDrawer.h"

#include "model/ListOperations.h"
#include "model/TaskList.h"
#include "model/UndoRedoHelper.h"

#include <QCheckBox>

namespace {

// One step of the phase cycle 1 -> 2 -> 3 -> 4 -> 0 -> 1; a negative value steps to 0.
int NextPhase(int value)
{
    return value <= 3 ? value + 1 : 0;
}

} // namespace

void TForm1::ClickOnSquareColour()
{
    const int index = SelectedTaskIndex();
    if (index < 0 || index >= TaskList().Count())
        return;
    const qint64 id = TaskList().At(index).InternalID;
    try {
        if (TaskList().At(index).ImageIndex < 5)
            AdvanceTaskColour(index);
        else
            ApplyRecurrence(TaskList(), index); // stays green, dates move on
    } catch (const std::exception &error) {
        ShowErrorMessage(error);
        return;
    }
    UpdateSortNotify();
    SelectTaskRow(IndexOfTaskID(TaskList(), id));
}

void TForm1::AdvanceTaskColour(int taskIndex)
{
    if (taskIndex < 0)
        return;
    PushUndoSnapshot(TaskList());
    TTaskItem task = TaskList().Item(taskIndex);
    task.ImageIndex = NextPhase(task.ImageIndex);
    TaskList().SetItem(taskIndex, task);
}

void TForm1::CycleColourOfTask(int taskIndex)
{
    if (taskIndex < 0 || taskIndex >= TaskList().Count())
        return;
    TTaskItem task = TaskList().Item(taskIndex);
    // A recurring task moves on only through Return or the popup's simulate-click button.
    if (task.ImageIndex > 4)
        return;
    PushUndoSnapshot(TaskList());
    task.ImageIndex = NextPhase(task.ImageIndex);
    TaskList().SetItem(taskIndex, task);
    UpdateSortNotify();
    // By identifier: tasks that sort equal may trade places.
    SelectTaskRow(IndexOfTaskID(TaskList(), task.InternalID));
}

// The button's hint says "Show/hide completed": it toggles the completed tasks (its change
// handler refreshes the list). F6 keeps toggling the tasks not started yet.
void TForm1::btnHideShowCompletedClick()
{
    chkShowCompleted->toggle();
}

void TForm1::btnHideCompletedDrawerClick()
{
    btnHideShowCompletedClick();
    MultiView1->Close();
}
