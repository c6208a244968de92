#pragma once

#include "tests/common/TestRows.h"
#include "tests/ui/UiTestSupport.h"

#include "model/TaskModel.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTest>

class TTaskListView;

QDate Day(int offset); // TestToday() + offset

// A control of the window by its form name.
template <typename T = QWidget>
T *W(TForm1 &form, const char *name)
{
    T *widget = form.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}
TTaskListView *List(TForm1 &form);

// The one task with that title (a failed QVERIFY in the caller when there is none).
TTaskItem Task(const QString &title);
bool HasTask(const QString &title);

// Shows the window, waits for the start-up and makes it the active window.
void StartActive(TWindowFixture &fx);

// A key press and release where the keyboard focus is, as the user types it.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A click (press and release) with `button` on object `object` ("Image", "Title", "Button") of
// the row showing the task with that title.
void ClickRow(TForm1 &form, const QString &title, const char *object,
              Qt::MouseButton button = Qt::LeftButton);
int RowOf(TForm1 &form, const QString &title);

// Every task line of the list without its StableID, sorted: the list as a multiset, whatever
// its order.
QStringList SortedLines();

// Where a key goes now: the focused control of an open drop-down (the calendar), else the
// focused control, else the active window.
QWidget *KeyTarget();
