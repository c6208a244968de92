// The task popup: opening and filling it, its colour buttons, its six actions and its dragging.
// It edits a copy of one task, named by its identifier; nothing reaches the list until an action
// button is pressed, and then it reaches that task wherever the list has put it meanwhile.
#include "ui/MainWindow.h"
#include "ui/NoticeArea.h"

#include "settings/LangHelper.h"
#include "ui/PopupHelper.h"
#include "ui/PopupPanel.h"

#include "dates/RecurrenceHelper.h"
#include "dates/StringHelper.h"
#include "model/TaskCommands.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "ui/EventHook.h"
#include "ui/GradientRect.h"
#include "ui/ModalShade.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <array>

namespace {

// How long after Return saved the popup the list ignores a Return of its own.
constexpr int kReturnGuardMs = 500;

} // namespace

int TForm1::EditingTaskIndex() const
{
    return FEditingTaskID == 0 ? -1 : IndexOfTaskID(TaskList(), FEditingTaskID);
}

bool TForm1::OpenTaskPopup(qint64 id)
{
    const int index = IndexOfTaskID(TaskList(), id);
    if (index < 0)
        return false;
    SelectTaskRow(index);
    FEditingTaskID = id;
    FIsNewTask = false;
    Popup1->Open();
    return true;
}

void TForm1::OpenSelectedTaskPopup()
{
    FIsNewTask = false;
    Popup1->Open();
}

void TForm1::Popup1Popup()
{
    CentrePopup(this, Popup1);
    int index = FIsNewTask ? EditingTaskIndex() : SelectedTaskIndex();
    if (index < 0 || index >= TaskList().Count())
        index = EditingTaskIndex();
    if (index < 0)
        return; // nothing to edit: the fields keep what they showed last
    const TTaskItem task = TaskList().Item(index);
    FEditingTaskID = task.InternalID;
    FOldTaskTitle = task.Title;
    FOldTaskDueDate = task.DueDate;
    edtItem->setText(task.Title);
    edtDueDate->setText(task.DueDate);
    edtStartDate->setText(task.StartDate);
    SelectPopupColourButton(task.ImageIndex);
    try {
        const TRecurrence recurrence = ParseRecurrence(task.Recurring);
        cmbRecurNumber->setValue(recurrence.aValue);
        cmbRecurType->setCurrentIndex(RecurrenceTypeToIndex(recurrence.aType));
    } catch (const std::exception &error) {
        ShowErrorMessage(error); // the recurrence fields keep their previous values
        return;
    }
    FocusTaskTitleEdit();
}

void TForm1::FocusTaskTitleEdit()
{
    // After the current event: the command that opened the popup may still move the focus.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!Popup1->IsOpen())
                return;
            edtItem->setFocus();
            edtItem->selectAll();
        },
        Qt::QueuedConnection);
}

void TForm1::SelectPopupColourButton(int value)
{
    const std::array<QPushButton *, 6> buttons{btnGray,   btnBlue, btnYellow,
                                               btnOrange, btnRed,  btnGreen};
    for (int i = 0; i < int(buttons.size()); ++i)
        buttons[size_t(i)]->setChecked(i == value);
    cmbRecurNumber->setEnabled(btnGreen->isChecked());
    cmbRecurType->setEnabled(btnGreen->isChecked());
}

int TForm1::GetPopupColourSelected() const
{
    const std::array<std::pair<QPushButton *, int>, 6> order{
        {{btnGreen, 5}, {btnRed, 4}, {btnOrange, 3}, {btnYellow, 2}, {btnBlue, 1}, {btnGray, 0}}};
    for (const auto &[button, value] : order) {
        if (button->isChecked())
            return value;
    }
    return -1;
}

void TForm1::ClosePopup()
{
    FIsNewTask = false;
    FIgnoreNextListClick = false;
    Popup1->Close();
}

void TForm1::btnOKpopupClick()
{
    const qint64 id = FEditingTaskID;
    if (EditingTaskIndex() < 0)
        return;
    TTaskEdit edit;
    edit.Title = edtItem->text();
    // Dates are stored as typed, and only when they read as dates; a start date cannot be
    // cleared here.
    if (IsValidDateText(edtStartDate->text()))
        edit.StartDate = edtStartDate->text();
    if (IsValidDateText(edtDueDate->text()))
        edit.DueDate = edtDueDate->text();
    edit.Colour = GetPopupColourSelected();
    // The code of a task that leaves green stays, without effect.
    if (btnGreen->isChecked()) {
        edit.SetRecurring = true;
        edit.Recurring = FormatRecurrence(IndexToRecurrenceType(cmbRecurType->currentIndex()),
                                          cmbRecurNumber->value());
    }
    const bool isNew = FIsNewTask;
    const TTaskItem before = TaskList().At(EditingTaskIndex());
    const QString dueText = edtDueDate->text();
    const QString startText = edtStartDate->text();
    ClosePopup();
    TaskDocument().SavePopup(id, edit, isNew, FOldTaskTitle, FOldTaskDueDate);
    SelectTaskByID(id);
    // A date that does not read as one leaves the old date: said at once, not found out later.
    if (!IsValidDateText(dueText) && dueText != before.DueDate)
        FNotices->Show(QStringLiteral("popupDate"),
                       Cat().sNoticeDueDateKept.arg(dueText, before.DueDate),
                       TNoticeArea::TKind::Warning);
    else if (!startText.isEmpty() && !IsValidDateText(startText))
        FNotices->Show(QStringLiteral("popupDate"),
                       Cat().sNoticeStartDateKept.arg(startText, before.StartDate),
                       TNoticeArea::TKind::Warning);
}

void TForm1::btnCancelPopupClick()
{
    // A task made by the add command stays in the list.
    ClosePopup();
}

void TForm1::btnDeleteClick()
{
    if (EditingTaskIndex() < 0)
        return;
    DeleteTaskByID(FEditingTaskID);
    ClosePopup();
}

void TForm1::btnDuplicateClick()
{
    if (edtItem->text().isEmpty())
        return;
    const int index = EditingTaskIndex();
    const QString code = index >= 0 ? TaskList().At(index).Recurring : QString();
    // An empty or unreadable date field gives today.
    const TTaskItem copy = TTaskItem::Create(GetPopupColourSelected(), edtItem->text(), code,
                                             StrToDateOrNow(edtDueDate->text()).date(),
                                             StrToDateOrNow(edtStartDate->text()).date());
    const QString dueText = edtDueDate->text();
    ClosePopup();
    TaskDocument().AddTask(copy);
    if (!dueText.isEmpty() && !IsValidDateText(dueText))
        FNotices->Show(QStringLiteral("popupDate"),
                       Cat().sNoticeDuplicateToday.arg(dueText, copy.DueDate),
                       TNoticeArea::TKind::Warning);
}

void TForm1::btnPostponeClick()
{
    // The dialog is modal: its answer is applied while the popup is still open.
    if (EditingTaskIndex() >= 0)
        RunPostponeDialog(FEditingTaskID);
    ClosePopup();
}

void TForm1::btnSimulateClickClick()
{
    // The same action as Return on the list, aimed at the popup's task.
    if (EditingTaskIndex() >= 0)
        AdvanceTaskByID(FEditingTaskID);
    // Like every other way out of the popup: a flag left set would swallow the user's next click.
    ClosePopup();
}

// The popup: modal within the window, filled each time it opens, saved by Return in the title
// and dragged by its background.
void TForm1::BindTaskPopup()
{
    new TModalShade(Popup1);
    connect(Popup1, &TPopupPanel::Popup, this, &TForm1::Popup1Popup);
    const std::array<QPushButton *, 6> colours{btnGray,   btnBlue, btnYellow,
                                               btnOrange, btnRed,  btnGreen};
    for (int value = 0; value < int(colours.size()); ++value)
        connect(colours[size_t(value)], &QPushButton::clicked, this,
                [this, value] { SelectPopupColourButton(value); });
    connect(btnOKpopup, &QPushButton::clicked, this, &TForm1::btnOKpopupClick);
    connect(btnCancelPopup, &QPushButton::clicked, this, &TForm1::btnCancelPopupClick);
    connect(btnDelete, &QPushButton::clicked, this, &TForm1::btnDeleteClick);
    connect(btnDuplicate, &QPushButton::clicked, this, &TForm1::btnDuplicateClick);
    connect(btnPostpone, &QPushButton::clicked, this, &TForm1::btnPostponeClick);
    connect(btnSimulateClick, &QPushButton::clicked, this, &TForm1::btnSimulateClickClick);
    for (QPushButton *button :
         {btnOKpopup, btnCancelPopup, btnDelete, btnDuplicate, btnPostpone, btnSimulateClick})
        button->setAutoDefault(false);

    // Return in the title saves; its release must not count as the list's Return.
    InstallEventHook(edtItem, [this](QObject *, QEvent *event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        FIgnoreListReturnUntil = QDeadlineTimer(kReturnGuardMs);
        btnOKpopupClick();
        return true;
    });

    // Dragging the popup by its background.
    InstallEventHook(Rectangle1, [this](QObject *, QEvent *event) {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
            && type != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            FPopupDragging = true;
            FPopupDragStart = mouse->position();
        } else if (type == QEvent::MouseMove && FPopupDragging) {
            // The background moves with the popup, so the pointer keeps its spot on it.
            Popup1->move(Popup1->pos() + (mouse->position() - FPopupDragStart).toPoint());
        } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            FPopupDragging = false;
        }
        return true;
    });
}
