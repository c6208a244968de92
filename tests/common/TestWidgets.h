#pragma once

// For the tests of the user interface (they link the window code).

#include "ui/MainWindow.h"

#include <QLatin1String>
#include <QWidget>

// A control of the window by its form name; null when there is none.
template <typename T = QWidget>
T *W(TForm1 &form, const char *name)
{
    return form.findChild<T *>(QLatin1String(name));
}
