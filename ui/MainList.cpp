// The task list view: sorting, rows, the title and the full refresh.
#include "ui/MainWindow.h"

#include "ui/ListViewHelper.h"
#include "ui/PullRefresh.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "system/LogHelper.h"
#include "system/NotificationHelper.h"

#include <QLabel>
#include <QPushButton>

// Puts the task document in order and shows it in the list. A sort reorders the document itself,
// then a refill rebuilds the rows under the current filters. Each row carries its task's position
// as a tag, which the lookup methods turn into an index and back. Since a sort shifts those
// positions, a refill has to follow it before any row is mapped to a task again.
QRgb TForm1::NormalTextColour() const
{
    // The list's own text colour follows the light or dark palette.
    const QColor colour = ListView1->palette().color(QPalette::Text);
    return colour.isValid() ? colour.rgba() : kFallbackTextColour;
}

void TForm1::SortTasks()
{
    const bool asc = FSortAscending;
    TTaskDocument &document = TaskDocument();
    switch (FSortColumn) {
    case 1:
        if (asc)
            document.Sort(TTaskCompareStartDateAsc());
        else
            document.Sort(TTaskCompareStartDateDesc());
        break;
    case 2:
        if (asc)
            document.Sort(TTaskCompareTitleAsc());
        else
            document.Sort(TTaskCompareTitleDesc());
        break;
    // Column 0, the due date button's, lands here, as does any value other than 1 or 2.
    default:
        if (asc)
            document.Sort(TTaskCompareDueDateAsc());
        else
            document.Sort(TTaskCompareDueDateDesc());
        break;
    }
}

void TForm1::RebuildListViewFromData()
{
    // The view keeps its selected row number across the refill, as far as the rows reach.
    const int previousRow = ListView1->SelectedRow();
    FillListView(*ListView1->Rows(), TaskList(), NormalTextColour(), ShowCompletedTasks,
                 ShowNotStartedTasks, ColourFilter);
    ListView1->setFocus();
    const int rows = ListView1->Rows()->rowCount();
    // With row 4 selected and only three rows left, the old number no longer fits; row 0 is then
    // taken if the view has no selection.
    if (previousRow >= 0 && previousRow < rows)
        ListView1->SelectRow(previousRow);
    else if (ListView1->SelectedRow() < 0 && rows > 0)
        ListView1->SelectRow(0);
}

void TForm1::UpdateFormTitle()
{
    // Counts the whole task list, so hiding rows by a filter leaves the number as it is.
    const QString text = QStringLiteral("Tidora... %1 tasks").arg(TaskList().Count());
    setWindowTitle(text);
    lblTitleDrawer->setText(text);
    WriteLog(text, etInfo);
}

void TForm1::UpdateSortNotify()
{
    SortTasks();
    RebuildListViewFromData();
    UpdateFormTitle();
    // Once closing has begun the reminder has been withdrawn for good.
    if (FClosing)
        return;
    ClearNotifications();
    NotifyDueTasks(TaskList());
}

void TForm1::OnTasksChanged()
{
    UpdateSortNotify();
}

// The caller's flag gives the direction of this click and is then flipped for the next: true sorts
// ascending now and leaves false behind. The column and direction stay in the fields, so a later
// UpdateSortNotify repeats the same order.
void TForm1::SortByHeader(int column, bool &ascendingNext)
{
    FSortColumn = column;
    FSortAscending = ascendingNext;
    SortTasks();
    ascendingNext = !ascendingNext;
    RebuildListViewFromData();
}

void TForm1::btnDueClick()
{
    SortByHeader(0, DueSortAscendingNext);
}
void TForm1::btnStartClick()
{
    SortByHeader(1, StartSortAscendingNext);
}
void TForm1::btnTasksClick()
{
    SortByHeader(2, TitleSortAscendingNext);
}

int TForm1::TaskIndexOfRow(int row) const
{
    if (row < 0)
        return -1;
    // Tags count from one: tag 1 is task index 0, and a tag of 0 gives -1, no task.
    return ListView1->Rows()->Tag(row) - 1;
}

int TForm1::SelectedTaskIndex() const
{
    const int row = ListView1->SelectedRow();
    if (row < 0 || row >= ListView1->Rows()->rowCount())
        return -1;
    return TaskIndexOfRow(row);
}

int TForm1::FindRowOfTask(int taskIndex) const
{
    if (taskIndex < 0)
        return -1;
    const int rows = ListView1->Rows()->rowCount();
    for (int r = 0; r < rows; ++r) {
        if (TaskIndexOfRow(r) == taskIndex)
            return r;
    }
    return -1;
}

void TForm1::SelectTaskRow(int taskIndex)
{
    const int row = FindRowOfTask(taskIndex);
    // A task the filters hide has no row; the selection then stays where it was.
    if (row < 0)
        return;
    ListView1->scrollTo(ListView1->Rows()->index(row));
    ListView1->SelectRow(row);
}

void TForm1::ListView1PullRefresh()
{
    // The indicator stops however the load ends.
    struct TEndRefresh {
        TPullRefresh *pull;
        ~TEndRefresh() { pull->EndRefresh(); }
    } endRefresh{ListView1->PullRefresh()};
    NetLoadFromFTP();
}

// The sort buttons and the pull-down refresh.
void TForm1::BindListEvents()
{
    connect(btnDue, &QPushButton::clicked, this, &TForm1::btnDueClick);
    connect(btnStart, &QPushButton::clicked, this, &TForm1::btnStartClick);
    connect(btnTasks, &QPushButton::clicked, this, &TForm1::btnTasksClick);
    // Queued, so the load starts from the event loop after the code that raised the signal has
    // returned.
    connect(ListView1->PullRefresh(), &TPullRefresh::RefreshRequested, this,
            &TForm1::ListView1PullRefresh, Qt::QueuedConnection);
}
