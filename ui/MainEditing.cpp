// The editing bindings: buttons, the popup, the list's mouse and keys, the window's keys, the
// popup's dragging and the wizard's combo.
#include "ui/MainWindow.h"

#include "ui/EventHook.h"
#include "ui/GradientRect.h"
#include "ui/KeyReleaseGuard.h"
#include "ui/MessageBoxes.h"
#include "ui/ModalShade.h"
#include "ui/PopupPanel.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowDelegate.h"
#include "ui/TaskRowModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <array>
#include <memory>

namespace {

constexpr int kReturnGuardMs = 500;

TForm1::TKeyUp KeyUpOf(const QKeyEvent *event)
{
    TForm1::TKeyUp key;
    key.Key = event->key();
    key.KeyChar = event->text();
    key.Shift = event->modifiers();
    const bool keypad = key.Shift.testFlag(Qt::KeypadModifier);
    if (key.Key == Qt::Key_Enter)
        key.Key = Qt::Key_Return;
    else if (key.Key == Qt::Key_Equal && !keypad)
        key.Key = Qt::Key_Plus; // the = and + key of a US layout
    else if ((key.Key == Qt::Key_Plus || key.Key == Qt::Key_Minus) && keypad)
        key.Key = 0; // the keypad's own keys are not the plus and minus keys
    return key;
}

// A character the list hands to its search box: printable, typed without Control or Alt.
bool IsSearchCharacter(const QKeyEvent *event)
{
    const bool ctrlOrAlt = event->modifiers()
        & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
    const QString text = event->text();
    return !ctrlOrAlt && !text.isEmpty() && text.at(0).unicode() >= 0x20
        && text.at(0).unicode() != 0x7F;
}

// Keys the list acts on at their release; their presses do nothing else in the list.
bool IsListCommandPress(const QKeyEvent *event)
{
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape
        || key == Qt::Key_Delete || (key >= Qt::Key_F1 && key <= Qt::Key_F10)
        || IsSearchCharacter(event);
}

} // namespace

void TForm1::ShowErrorMessage(const std::exception &error)
{
    ShowMessageBox(this, QString::fromUtf8(error.what()));
}

void TForm1::BindEditingEvents()
{
    BindTaskCommandButtons();
    BindTaskPopup();
    BindListMouse();
    BindKeyHandlers();
    // The picker's calendar: what browsing it re-dates, and what Escape takes back.
    BindCalendarVisit();
    // Last, so that it sees every key before the handlers above: a release whose press went to
    // another control (a dialog closed by that press) does nothing.
    new TKeyReleaseGuard(this);
    BindWizardCombo();
}

// Task commands and filters: the buttons of the tasks tab and the drawer's two list buttons.
void TForm1::BindTaskCommandButtons()
{
    connect(btnAdd, &QPushButton::clicked, this, &TForm1::btnAddClick);
    connect(btnToday, &QPushButton::clicked, this, &TForm1::btnTodayClick);
    connect(btnUndo, &QPushButton::clicked, this, &TForm1::btnUndoClick);
    connect(btnHideShowCompleted, &QPushButton::clicked, this, &TForm1::btnHideShowCompletedClick);
    connect(btnHideCompletedDrawer, &QPushButton::clicked, this,
            &TForm1::btnHideCompletedDrawerClick);
    connect(btnDeleteCompletedDrawer, &QPushButton::clicked, this,
            &TForm1::btnDeleteCompletedDrawerClick);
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

// The list's mouse: a right press opens the popup; a release on the row of its press is the
// list's item click, told which object of the row it hit.
void TForm1::BindListMouse()
{
    auto pressedRow = std::make_shared<int>(-1);
    InstallEventHook(ListView1->viewport(), [this, pressedRow](QObject *, QEvent *event) {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = mouse->position().toPoint();
            *pressedRow = ListView1->indexAt(pos).row();
            if (type == QEvent::MouseButtonPress)
                ListView1MouseDown(mouse->button(), pos);
        } else if (type == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = mouse->position().toPoint();
            const QModelIndex index = ListView1->indexAt(pos);
            const int row = *pressedRow;
            *pressedRow = -1;
            if ((mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
                && index.isValid() && index.row() == row) {
                ListView1ItemClickEx(row,
                                     ListView1->Delegate()->ObjectAt(ListView1->visualRect(index),
                                                                     pos));
            }
        }
        return false;
    });
}

// The keys: the list's own (its handler, then the window's, both at the release) and the
// window's handler for the releases of every other control.
void TForm1::BindKeyHandlers()
{
    InstallEventHook(ListView1, [this](QObject *, QEvent *event) {
        const auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (Popup1->IsOpen())
            return true; // modal: the list ignores its keys
        // Keys of the search box pass through the list on their way to the window.
        if (focusWidget() != ListView1)
            return false;
        if (type == QEvent::KeyPress) {
            // Typed at the press: the focus moves to the search box at once, so a key pressed
            // before this one is released lands there too and nothing typed fast is lost.
            if (IsSearchCharacter(keyEvent)) {
                if (ListView1->SelectedRow() < 0 && ListView1->Rows()->rowCount() > 0)
                    ListView1->SelectRow(0);
                TypeIntoSearchBox(keyEvent->text());
            }
            return IsListCommandPress(keyEvent);
        }
        if (IsSearchCharacter(keyEvent))
            return true; // typed at its press
        TKeyUp key = KeyUpOf(keyEvent);
        ListView1KeyUp(key);
        FormKeyUp(key);
        return true;
    });
    // The window's handler for the releases of every other control: they reach it whether or not
    // the control used the key (Qt's text fields keep their releases to themselves).
    InstallEventHook(
        qApp,
        [this](QObject *watched, QEvent *event) {
            if (event->type() != QEvent::KeyRelease)
                return false;
            // Once, for the widget the key was sent to (the window itself when nothing has focus).
            QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget()
                                                            : QApplication::activeWindow();
            if (watched != receiver)
                return false;
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == ListView1 || widget->window() != this)
                return false;
            TKeyUp key = KeyUpOf(static_cast<QKeyEvent *>(event));
            FormKeyUp(key);
            return false;
        },
        this);
}

// The wizard starts when cmbWizard's list closes with a line picked in it (the combo takes the
// pick just after hiding its list); a pick by arrow keys or the wheel starts nothing.
void TForm1::BindWizardCombo()
{
    struct TWizardPick {
        bool listOpen = false;
        bool picked = false;
    };
    auto pick = std::make_shared<TWizardPick>();
    QWidget *wizardList = cmbWizard->view()->parentWidget();
    connect(cmbWizard, &QComboBox::activated, this, [pick] {
        if (pick->listOpen)
            pick->picked = true;
    });
    InstallEventHook(wizardList, [this, pick](QObject *, QEvent *event) {
        if (event->type() == QEvent::Show) {
            *pick = {true, false};
        } else if (event->type() == QEvent::Hide) {
            QMetaObject::invokeMethod(
                this,
                [this, pick] {
                    const bool picked = pick->picked;
                    *pick = {};
                    if (picked)
                        cmbWizardClosePopup();
                },
                Qt::QueuedConnection);
        }
        return false;
    });
}
