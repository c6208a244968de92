// Status colours: the click action (next phase, or next occurrence of a recurring task), the
// click on a row's square, and the buttons that show or hide completed tasks.
#include "ui/MainWindow.h"

#include "ui/SlideDrawer.h"

#include "model/TaskCommands.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"

#include <QCheckBox>
#include <QPushButton>

void TForm1::ClickOnSquareColour()
{
    const qint64 id = SelectedTaskID();
    if (id == 0)
        return;
    AdvanceTaskByID(id);
}

void TForm1::AdvanceTaskByID(qint64 id)
{
    try {
        if (!TaskDocument().Advance(id))
            return;
    } catch (const std::exception &error) {
        ShowErrorMessage(error);
        return;
    }
    SelectTaskByID(id);
}

void TForm1::CycleColourOfTask(qint64 id)
{
    if (!TaskDocument().StepColour(id))
        return;
    // By identifier: tasks that sort equal may trade places.
    SelectTaskByID(id);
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

// The buttons that show or hide completed tasks.
void TForm1::BindColourButtons()
{
    connect(btnHideShowCompleted, &QPushButton::clicked, this, &TForm1::btnHideShowCompletedClick);
    connect(btnHideCompletedDrawer, &QPushButton::clicked, this,
            &TForm1::btnHideCompletedDrawerClick);
}
