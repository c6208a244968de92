#pragma once

#include <QString>

#include <vector>

class QWidget;

// The kinds of control the window is made of; each maps to one Qt widget class.
enum class TControlKind {
    Layout,       // QWidget holding others
    TabControl,   // QTabWidget, tabs at the bottom
    Tab,          // a page of the tab control
    Panel,        // QFrame
    Button,       // QPushButton
    ToggleButton, // QPushButton that stays pressed
    WrapButton,   // TWrapButton: a QPushButton whose text wraps
    SpeedButton,  // QToolButton, icon beside text
    CheckBox,
    Label,
    Edit,          // QLineEdit
    PasswordEdit,  // QLineEdit, characters hidden
    NumberBox,     // QSpinBox
    ComboBox,      // QComboBox, pick only
    EditableCombo, // QComboBox, editable
    DateEdit,      // QDateEdit with a calendar popup
    ListView,      // TTaskListView
    Memo,          // QPlainTextEdit
    Image,         // QLabel showing a picture
    FlowLayout,    // QWidget with a left-to-right box layout
    Drawer,        // TSlideDrawer
    Popup,         // TPopupPanel
    Rectangle,     // TGradientRect
    BusyIndicator, // QProgressBar in busy mode
};

// One control of the window: its form name, kind, parent, design geometry (relative to the
// parent; w or h of 0 means "size to content"), design text, hint, prompt, picture
// ("list:index") and anchors (letters L, T, R, B; C centres it in its parent).
struct TControlDef {
    const char *name;
    TControlKind kind;
    const char *parent;
    int x, y, w, h;
    const char *text;
    const char *hint;
    const char *prompt;
    const char *image;
    const char *anchors;
};

// Every control of the main window, parents before children, later ones on top.
const std::vector<TControlDef> &MainLayoutTable();

// The Qt class a kind is made of ("QPushButton", ...).
const char *KindClassName(TControlKind kind);

// The design text of a table row as a QString (UTF-8 in the table).
inline QString DesignText(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Makes every control of the table under `form` (whose objectName is the table's root), sets
// their design state and anchors. Each widget keeps its design text in the property "designText".
void BuildMainLayout(QWidget *form);
