// Task commands: add, re-date through the picker, today, delete, delete completed, undo and
// postpone. Each change takes one undo snapshot first; none writes the task file. Every command
// aims at a task by its identifier, found again after each re-sort.
#include "ui/MainWindow.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include "ui/EventHook.h"
#include "ui/InputQueryDialog.h"
#include "ui/PopupPanel.h"
#include "ui/SlideDrawer.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/TaskCommands.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "net/NetSync.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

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
    const QRect arrow = edit->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxArrow, edit);
    const QPoint at = arrow.isValid() ? arrow.center()
                                      : QPoint(edit->width() - 4, edit->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), edit->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

} // namespace

qint64 TForm1::SelectedTaskID() const
{
    // The row names its task; it is gone when the list no longer holds it.
    const int row = ListView1->SelectedRow();
    if (row < 0 || row >= ListView1->Rows()->rowCount())
        return 0;
    const qint64 id = ListView1->Rows()->Row(row).TaskID;
    return IndexOfTaskID(TaskList(), id) >= 0 ? id : 0;
}

void TForm1::SelectTaskByID(qint64 id)
{
    SelectTaskRow(IndexOfTaskID(TaskList(), id));
}

void TForm1::btnAddClick()
{
    const qint64 id = TaskDocument().AddTask(
        TTaskItem::Create(1, QStringLiteral("task"), QString(), DateEdit1->date(), Today()));
    FEditingTaskID = id;
    SelectTaskByID(id);
    // Paint the new row before the popup covers it.
    ListView1->repaint();
    FIsNewTask = true;
    Popup1->Open();
}

void TForm1::BindDatePicker(TTaskDateField field)
{
    disconnect(FDateEditBinding);
    FDateEditBinding = connect(DateEdit1, &QDateEdit::dateChanged, this, [this, field] {
        if (field == TTaskDateField::Due)
            DateEditChangeDueDate(DateEdit1);
        else
            DateEditChangeStartDate(DateEdit1);
    });
}

void TForm1::BindCalendarVisit()
{
    // While the calendar is open, every day the user passes re-dates the task it was opened for,
    // also when that task has left the rows meanwhile (a start date moved into the future hides
    // a task not yet started). Escape closes it and takes back what browsing changed: the picker
    // returns to the day it showed when the calendar opened, and the change handler re-dates the
    // same task once more.
    QWidget *calendar = DateEdit1->calendarWidget()->window();
    InstallEventHook(calendar, [this](QObject *, QEvent *event) {
        if (event->type() == QEvent::Show) {
            FCalendarVisit = {true, false, SelectedTaskID(), DateEdit1->date()};
        } else if (event->type() == QEvent::Hide) {
            // After the picker has taken the calendar's last word.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (FCalendarVisit.escaped)
                        DateEdit1->setDate(FCalendarVisit.opened);
                    FCalendarVisit = {};
                },
                Qt::QueuedConnection);
        }
        return false;
    });
    InstallEventHook(
        qApp,
        [this, calendar](QObject *watched, QEvent *event) {
            if (event->type() == QEvent::KeyPress && FCalendarVisit.open && watched->isWidgetType()
                && static_cast<QWidget *>(watched)->window() == calendar
                && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel))
                FCalendarVisit.escaped = true;
            return false;
        },
        this);
}

void TForm1::OpenDatePicker(TTaskDateField field)
{
    const qint64 id = SelectedTaskID();
    if (id == 0)
        return;
    BindDatePicker(field);
    const TTaskItem &task = TaskList().At(IndexOfTaskID(TaskList(), id));
    DateEdit1->setDate(
        StrToDateOrNow(field == TTaskDateField::Due ? task.DueDate : task.StartDate).date());
    OpenCalendar(DateEdit1);
}

void TForm1::OpenDueDatePicker()
{
    OpenDatePicker(TTaskDateField::Due);
}

void TForm1::OpenStartDatePicker()
{
    OpenDatePicker(TTaskDateField::Start);
}

void TForm1::RedateSelectedTask(QObject *sender, TTaskDateField field)
{
    auto *picker = qobject_cast<QDateEdit *>(sender);
    const qint64 id = FCalendarVisit.open ? FCalendarVisit.taskID : SelectedTaskID();
    if (!picker || id == 0)
        return;
    if (!TaskDocument().Redate(id, field, picker->date()))
        return;
    // The calendar may fire again while the user browses it: each firing must find the same task
    // selected, wherever the re-sort put it.
    SelectTaskByID(id);
}

void TForm1::DateEditChangeDueDate(QObject *sender)
{
    RedateSelectedTask(sender, TTaskDateField::Due);
}

void TForm1::DateEditChangeStartDate(QObject *sender)
{
    RedateSelectedTask(sender, TTaskDateField::Start);
}

void TForm1::btnTodayClick()
{
    DateEdit1->setDate(Today());
}

void TForm1::DeleteSelectedRow()
{
    const qint64 id = SelectedTaskID();
    if (id != 0)
        DeleteTaskByID(id);
}

void TForm1::DeleteTaskByID(qint64 id)
{
    TaskDocument().DeleteTask(id);
}

void TForm1::btnDeleteCompletedDrawerClick()
{
    TaskDocument().DeleteCompleted();
    MultiView1->Close();
}

void TForm1::btnUndoClick()
{
    TaskDocument().Undo();
}

void TForm1::PostPoneSelectedRow()
{
    const qint64 id = SelectedTaskID();
    if (id != 0)
        RunPostponeDialog(id);
}

void TForm1::RunPostponeDialog(qint64 id)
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
        if (!TaskDocument().Postpone(id, count, values.at(1)))
            return;
        SelectTaskByID(id);
    } catch (const std::exception &error) {
        ShowErrorMessage(error);
    }
}

// The command buttons of the tasks tab and the drawer's "delete completed".
void TForm1::BindTaskCommandButtons()
{
    connect(btnAdd, &QPushButton::clicked, this, &TForm1::btnAddClick);
    connect(btnToday, &QPushButton::clicked, this, &TForm1::btnTodayClick);
    connect(btnUndo, &QPushButton::clicked, this, &TForm1::btnUndoClick);
    // Undo is offered while the history holds a step.
    btnUndo->setEnabled(TaskDocument().CanUndo());
    connect(&TaskDocument(), &TTaskDocument::CanUndoChanged, btnUndo, &QWidget::setEnabled);
    connect(btnDeleteCompletedDrawer, &QPushButton::clicked, this,
            &TForm1::btnDeleteCompletedDrawerClick);
}
