// Keyboard: the one table of key commands, the list's key-up handler, the window's, and
// type-to-search. Keys act on release, as the list's handler first and the window's next; the
// list's own handling of the same presses (item search, activation) is held back so that a key
// does one thing.
#include "ui/MainWindow.h"

#include "ui/PopupPanel.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include "ui/EventHook.h"
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabWidget>

namespace {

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

// Every key command of the window, once. "List" keys act at their release when the list has the
// focus; "window" keys at their release wherever the focus is in the window (the list's keys reach
// the window's handler too); a "shortcut" acts at its press from anywhere in the window, whatever
// control takes the key.
const std::vector<TForm1::TKeyCommand> &TForm1::KeyCommands()
{
    static const std::vector<TKeyCommand> commands{
        // clang-format off
        {Qt::Key_Return, false, TKeyScope::List,   [](TForm1 &f) { f.ClickOnSquareColour(); }},
        {Qt::Key_Escape, false, TKeyScope::List,   [](TForm1 &f) { f.RebuildListViewFromData(); }},
        {Qt::Key_Delete, false, TKeyScope::List,   [](TForm1 &f) { f.DeleteSelectedRow(); }},
        {Qt::Key_L,      true,  TKeyScope::List,   [](TForm1 &f) { f.btnNetLoadClick(); }},
        {Qt::Key_S,      true,  TKeyScope::List,   [](TForm1 &f) { f.btnNetSaveClick(); }},
        {Qt::Key_Z,      true,  TKeyScope::List,   [](TForm1 &f) { f.btnUndoClick(); }},
        {Qt::Key_F1,     false, TKeyScope::List,   [](TForm1 &f) { f.TabControl1->setCurrentWidget(f.TabItem3); f.btnHelpClick(); }},
        {Qt::Key_F2,     false, TKeyScope::List,   [](TForm1 &f) { f.OpenSelectedTaskPopup(); }},
        {Qt::Key_F3,     false, TKeyScope::List,   [](TForm1 &f) { f.btnAddClick(); }},
        {Qt::Key_F5,     false, TKeyScope::List,   [](TForm1 &f) { f.UpdateSortNotify(); }},
        // The check boxes' change handlers refresh the list.
        {Qt::Key_F6,     false, TKeyScope::List,   [](TForm1 &f) { f.chkShowNotStarted->toggle(); }},
        {Qt::Key_F7,     false, TKeyScope::List,   [](TForm1 &f) { f.chkShowCompleted->toggle(); }},
        {Qt::Key_F8,     false, TKeyScope::List,   [](TForm1 &f) { f.PostPoneSelectedRow(); }},
        {Qt::Key_F9,     false, TKeyScope::List,   [](TForm1 &f) { f.OpenDueDatePicker(); }},
        {Qt::Key_F10,    false, TKeyScope::List,   [](TForm1 &f) { f.OpenStartDatePicker(); }},
        {Qt::Key_Plus,   true,  TKeyScope::List,   [](TForm1 &f) { f.btnAddClick(); }},
        {Qt::Key_Minus,  true,  TKeyScope::List,   [](TForm1 &f) { f.DeleteSelectedRow(); }},
        // A second Ctrl+Q during the close is ignored there.
        {Qt::Key_Q,      true,  TKeyScope::Shortcut, [](TForm1 &f) { f.btnQuitClick(); }},
        {Qt::Key_Escape, false, TKeyScope::Window, [](TForm1 &f) { f.EscapeInWindow(); }},
        {Qt::Key_1,      true,  TKeyScope::Window, [](TForm1 &f) { f.TabControl1->setCurrentWidget(f.TabItem1); f.ListView1->setFocus(); }},
        {Qt::Key_2,      true,  TKeyScope::Window, [](TForm1 &f) { f.TabControl1->setCurrentWidget(f.TabItem2); }},
        {Qt::Key_3,      true,  TKeyScope::Window, [](TForm1 &f) { f.TabControl1->setCurrentWidget(f.TabItem3); }},
        // A digit typed into a field stays there.
        {Qt::Key_1,      false, TKeyScope::Window, [](TForm1 &f) { if (!IsTextEntry(f.focusWidget())) f.ListView1->setFocus(); }},
        {Qt::Key_F12,    false, TKeyScope::Window, [](TForm1 &f) { if (!f.Popup1->IsOpen()) f.btnDeadlineCalculatorClick(); }},
        // clang-format on
    };
    return commands;
}

void TForm1::RunKeyCommand(TKeyScope scope, const TKeyUp &key)
{
    const bool ctrl = IsCtrl(key.Shift);
    // The first that fits: Ctrl means exactly the Control key; a plain command fires whatever
    // the modifiers, so a key with a Ctrl command of its own lists that one first.
    for (const TKeyCommand &command : KeyCommands()) {
        if (command.Scope == scope && command.Key == key.Key && (!command.Ctrl || ctrl)) {
            command.Run(*this);
            return;
        }
    }
}

void TForm1::BindShortcuts()
{
    for (const TKeyCommand &command : KeyCommands()) {
        if (command.Scope != TKeyScope::Shortcut)
            continue;
        auto *shortcut = new QShortcut(QKeySequence(command.Key
                                                    | (command.Ctrl ? int(Qt::CTRL) : 0)),
                                       this);
        const auto run = command.Run;
        connect(shortcut, &QShortcut::activated, this, [this, run] { run(*this); });
    }
}

void TForm1::EscapeInWindow()
{
    if (MultiView1->IsOpen())
        MultiView1->Close();
    const auto boxes = ListView1->findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    for (QLineEdit *box : boxes)
        box->clear();
    UpdateFormTitle();
    ListView1->setFocus();
}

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
    RunKeyCommand(TKeyScope::List, key);
    selectFirstRow();
}

void TForm1::FormKeyUp(TKeyUp &key)
{
    if (ListView1->SelectedRow() < 0 && ListView1->Rows()->rowCount() > 0)
        ListView1->SelectRow(0);
    RunKeyCommand(TKeyScope::Window, key);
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
