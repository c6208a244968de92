// Keyboard: the list's key-up handler, the window's, and type-to-search. Keys act on release, as
// the list's handler first and the window's next; the list's own handling of the same presses
// (item search, activation) is held back so that a key does one thing.
#include "ui/MainWindow.h"

#include "ui/PopupPanel.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

#ifdef Q_OS_MACOS
// Qt reports the Control key as Meta on macOS; Command is its Control.
constexpr Qt::KeyboardModifier kControlKey = Qt::MetaModifier;
#else
constexpr Qt::KeyboardModifier kControlKey = Qt::ControlModifier;
#endif

// "Ctrl": exactly the Control key, with no Shift, Alt or Command besides.
bool IsCtrl(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & ~Qt::KeypadModifier) == kControlKey;
}

bool IsPrintable(const QString &text)
{
    if (text.isEmpty())
        return false;
    const char16_t c = text.at(0).unicode();
    return c >= 0x20 && c != 0x7F;
}

// A control that takes typed text, where a plain digit is text and not a command.
bool IsTextEntry(const QWidget *w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QPlainTextEdit *>(w))
        return true;
    const auto *combo = qobject_cast<const QComboBox *>(w);
    return combo && combo->isEditable();
}

} // namespace

void TForm1::ListView1KeyUp(TKeyUp &key)
{
    if (Popup1->IsOpen()) {
        key.Clear(); // modal: the list does nothing while the popup is open
        return;
    }
    // The release of the Return that saved the popup reaches the list: not a command of its own.
    if (key.Key == Qt::Key_Return && !FIgnoreListReturnUntil.hasExpired()) {
        key.Clear();
        return;
    }
    const auto selectFirstRow = [this] {
        if (ListView1->SelectedRow() < 0 && ListView1->Rows()->rowCount() > 0)
            ListView1->SelectRow(0);
    };
    selectFirstRow();
    const bool ctrlOrAlt = key.Shift & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
    if (!ctrlOrAlt && IsPrintable(key.KeyChar)) {
        TypeIntoSearchBox(key.KeyChar);
        key.Clear();
        return;
    }
    ListView1->setFocus();
    const bool ctrl = IsCtrl(key.Shift);
    switch (key.Key) {
    case Qt::Key_Return: ClickOnSquareColour(); break;
    case Qt::Key_Escape: RebuildListViewFromData(); break;
    case Qt::Key_Delete: DeleteSelectedRow(); break;
    case Qt::Key_L:
        if (ctrl)
            btnNetLoadClick();
        break;
    case Qt::Key_Q:
        if (ctrl)
            btnQuitClick();
        break;
    case Qt::Key_S:
        if (ctrl)
            btnNetSaveClick();
        break;
    case Qt::Key_Z:
        if (ctrl)
            btnUndoClick();
        break;
    case Qt::Key_F1:
        TabControl1->setCurrentWidget(TabItem3);
        btnHelpClick();
        break;
    case Qt::Key_F2: OpenSelectedTaskPopup(); break;
    case Qt::Key_F3: btnAddClick(); break;
    case Qt::Key_F5: UpdateSortNotify(); break;
    case Qt::Key_F6: chkShowNotStarted->toggle(); break; // its change handler refreshes the list
    case Qt::Key_F7: chkShowCompleted->toggle(); break;
    case Qt::Key_F8: PostPoneSelectedRow(); break;
    case Qt::Key_F9: OpenDueDatePicker(); break;
    case Qt::Key_F10: OpenStartDatePicker(); break;
    case Qt::Key_Plus:
        if (ctrl)
            btnAddClick();
        break;
    case Qt::Key_Minus:
        if (ctrl)
            DeleteSelectedRow();
        break;
    default: break;
    }
    selectFirstRow();
}

void TForm1::FormKeyUp(TKeyUp &key)
{
    if (ListView1->SelectedRow() < 0 && ListView1->Rows()->rowCount() > 0)
        ListView1->SelectRow(0);
    const bool ctrl = IsCtrl(key.Shift);
    if (key.Key == Qt::Key_Q && ctrl)
        btnQuitClick(); // a second request during the close is ignored there
    if (key.Key == Qt::Key_Escape) {
        if (MultiView1->IsOpen())
            MultiView1->Close();
        const auto boxes = ListView1->findChildren<QLineEdit *>(QString(),
                                                                Qt::FindDirectChildrenOnly);
        for (QLineEdit *box : boxes)
            box->clear();
        UpdateFormTitle();
        ListView1->setFocus();
    }
    if (key.Key == Qt::Key_1) {
        if (ctrl)
            TabControl1->setCurrentWidget(TabItem1);
        // A digit typed into a field stays there.
        if (ctrl || !IsTextEntry(focusWidget()))
            ListView1->setFocus();
    }
    if (key.Key == Qt::Key_2 && ctrl)
        TabControl1->setCurrentWidget(TabItem2);
    if (key.Key == Qt::Key_3 && ctrl)
        TabControl1->setCurrentWidget(TabItem3);
    if (key.Key == Qt::Key_F12 && !Popup1->IsOpen())
        btnDeadlineCalculatorClick();
}

QLineEdit *TForm1::FindSearchBox(QWidget *parent) const
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        if (auto *box = qobject_cast<QLineEdit *>(widget))
            return box;
        if (QLineEdit *box = FindSearchBox(widget))
            return box;
    }
    return nullptr;
}

void TForm1::TypeIntoSearchBox(const QString &character)
{
    QLineEdit *box = FindSearchBox(ListView1);
    if (!box)
        return;
    if (!character.isEmpty())
        box->setText(box->text() + character);
    box->setFocus();
}
