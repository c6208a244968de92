// Task commands: add, re-date through the picker, today, delete, delete completed, undo and
// postpone. Each change takes one undo snapshot first; none writes the task file.
#include "ui/MainWindow.h"

#include "ui/CalendarHelper.h"
#include "ui/InputQueryDialog.h"
#include "ui/PopupPanel.h"
#include "ui/SlideDrawer.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/ListOperations.h"
#include "model/TaskList.h"
#include "model/UndoRedoHelper.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QApplication>
#include <QDateEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

// Removes every completed task, last index first, and logs how many are left. The snapshot is
// taken even when none is completed.
void DeleteCompletedTasks(TTaskList &list)
{
    PushUndoSnapshot(list);
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (list.At(i).ImageIndex == 0)
            list.Delete(i);
    }
    WriteLog(QStringLiteral("Tidora... %1 tasks").arg(list.Count()), etInfo);
}

// A typed whole number; anything else (empty, letters, a fraction) is a conversion error.
int StrToInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// Drops the picker's calendar down, as a press on its arrow does.
void OpenCalendar(QDateEdit *edit)
{
    // The picker hit-tests its arrow as an editable combo box's.
    QStyleOptionComboBox option;
    option.initFrom(edit);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = edit->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, edit);
    const QPoint at = arrow.isValid() ? arrow.center() : QPoint(edit->width() - 4, edit->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), edit->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

} // namespace

void TForm1::btnAddClick()
{
    PushUndoSnapshot(TaskList());
    const TTaskItem task = TTaskItem::Create(1, QStringLiteral("task"), QString(), DateEdit1->date(), Today());
    TaskList().Add(task);
    SortTasks();
    const int index = IndexOfTaskID(TaskList(), task.InternalID);
    RebuildListViewFromData();
    FEditingTaskIndex = index;
    SelectTaskRow(index);
    // Paint the new row before the popup covers it; no user input runs in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FIsNewTask = true;
    Popup1->Open();
    UpdateFormTitle();
}

void TForm1::BindDatePicker(void (TForm1::*handler)(QObject *))
{
    disconnect(FDateEditBinding);
    FDateEditBinding = connect(DateEdit1, &QDateEdit::dateChanged, this,
                               [this, handler] { (this->*handler)(DateEdit1); });
}

void TForm1::OpenDueDatePicker()
{
    const int index = SelectedTaskIndex();
    if (index < 0 || index >= TaskList().Count())
        return;
    BindDatePicker(&TForm1::DateEditChangeDueDate);
    DateEdit1->setDate(StrToDateOrNow(TaskList().At(index).DueDate).date());
    OpenCalendar(DateEdit1);
}

void TForm1::OpenStartDatePicker()
{
    const int index = SelectedTaskIndex();
    if (index < 0 || index >= TaskList().Count())
        return;
    BindDatePicker(&TForm1::DateEditChangeStartDate);
    DateEdit1->setDate(StrToDateOrNow(TaskList().At(index).StartDate).date());
    OpenCalendar(DateEdit1);
}

void TForm1::DateEditChangeDueDate(QObject *sender)
{
    auto *picker = qobject_cast<QDateEdit *>(sender);
    const int index = SelectedTaskIndex();
    if (!picker || index < 0 || index >= TaskList().Count())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    PushUndoSnapshot(TaskList());
    TTaskItem task = TaskList().Item(index);
    const QString oldDue = task.DueDate;
    task.DueDate = DateToText(picker->date());
    TaskList().SetItem(index, task);
    if (CalendarSyncEnabled && !oldDue.isEmpty()) {
        GuardCalendarHook([&] {
            UpdateCalendarEvent(task.Title, StrToDateOrNow(oldDue), task.Title, picker->date().startOfDay());
        });
    }
    UpdateSortNotify();
}

void TForm1::DateEditChangeStartDate(QObject *sender)
{
    auto *picker = qobject_cast<QDateEdit *>(sender);
    const int index = SelectedTaskIndex();
    if (!picker || index < 0 || index >= TaskList().Count())
        return;
    PushUndoSnapshot(TaskList());
    TTaskItem task = TaskList().Item(index);
    task.StartDate = DateToText(picker->date());
    TaskList().SetItem(index, task);
    UpdateSortNotify();
}

void TForm1::btnTodayClick()
{
    DateEdit1->setDate(Today());
}

void TForm1::DeleteSelectedRow()
{
    const int index = SelectedTaskIndex();
    if (index < 0 || index >= TaskList().Count())
        return;
    const TTaskItem task = TaskList().Item(index);
    PushUndoSnapshot(TaskList());
    if (CalendarSyncEnabled && !task.DueDate.isEmpty())
        GuardCalendarHook([&] { RemoveCalendarEvent(task.Title, StrToDateOrNow(task.DueDate)); });
    TaskList().Delete(index);
    RebuildListViewFromData();
    UpdateFormTitle();
}

void TForm1::btnDeleteCompletedDrawerClick()
{
    QStringList titles;
    QList<QDateTime> dues;
    if (CalendarSyncEnabled) {
        for (int i = 0; i < TaskList().Count(); ++i) {
            const TTaskItem &task = TaskList().At(i);
            if (task.ImageIndex == 0) {
                titles << task.Title;
                dues << StrToDateOrNow(task.DueDate);
            }
        }
    }
    DeleteCompletedTasks(TaskList());
    if (CalendarSyncEnabled && !titles.isEmpty())
        GuardCalendarHook([&] { RemoveCalendarEvents(titles, dues); });
    RebuildListViewFromData();
    UpdateFormTitle();
    MultiView1->Close();
}

void TForm1::btnUndoClick()
{
    UndoLastChange(TaskList());
    UpdateSortNotify();
}

void TForm1::PostPoneSelectedRow()
{
    const int index = SelectedTaskIndex();
    if (index < 0)
        return;
    RunPostponeDialog([index] { return index; });
}

void TForm1::RunPostponeDialog(const std::function<int()> &target)
{
    QStringList values{QStringLiteral("7"), QStringLiteral("d")};
    if (!InputQuery(this, Cat().sPostpone, {Cat().sPostponeAmount, Cat().sPostponeUnit}, values))
        return;
    if (values.size() < 2)
        return;
    try {
        const int count = StrToInt(values.at(0));
        if (count == 0)
            return;
        PostponeTask(TaskList(), target(), count, values.at(1));
        UpdateSortNotify();
    } catch (const std::exception &error) {
        ShowErrorMessage(error);
    }
}
