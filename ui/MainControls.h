#pragma once

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;
class TGradientRect;
class TPopupPanel;
class TSlideDrawer;
class TTaskListView;

// The window's controls by their form names (one field per line of MainControlList.h), filled
// from the layout table once it is built.
struct TMainControls {
#define TIDORA_CONTROL(Type, name) Type *name = nullptr;
#include "ui/MainControlList.h"
#undef TIDORA_CONTROL
};

// Looks every control up by name under `form`. A control that is missing, or is not of the class
// its line names, throws std::logic_error: the window cannot run without it.
void BindMainControls(QWidget *form, TMainControls &c);
