/*
 * Fills the control pointers by searching the form's children for each field's own name, and
 * throws at the first lookup that fails, leaving later fields untouched.
 */
#include "ui/MainControls.h"

#include "ui/GradientRect.h"
#include "ui/PopupPanel.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <stdexcept>

namespace {

template <typename T>
void Find(QWidget *form, T *&field, const char *name)
{
    field = form->findChild<T *>(QLatin1String(name));
    if (field)
        return;
    // The typed search returns null for an absent name and a wrong class alike; a plain QWidget
    // search tells them apart for the message.
    const QWidget *widget = form->findChild<QWidget *>(QLatin1String(name));
    const char *wanted = T::staticMetaObject.className();
    if (!widget)
        throw std::logic_error(std::string("The main window has no control ") + name + " (" + wanted
                               + ")");
    throw std::logic_error(std::string("The main window's control ") + name + " is a "
                           + widget->metaObject()->className() + ", not a " + wanted);
}

} // namespace

void BindMainControls(QWidget *form, TMainControls &c)
{
// Type is unused here: Find deduces the class from the field, declared from the same list.
#define TIDORA_CONTROL(Type, name) Find(form, c.name, #name);
#include "ui/MainControlList.h"
#undef TIDORA_CONTROL
}
