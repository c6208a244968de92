/*
 * Helpers that let a test act on the running window as a user would and then look at the global
 * task list. Lookups go by task title, so titles should be unique within a test: the first match
 * wins. Mouse and key events are sent to real widgets, which is why StartActive must first make
 * the window active and give the list the focus.
 */
#include "tests/ui/edit/EditTestSupport.h"

#include "model/TaskList.h"
#include "ui/MainWindow.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowDelegate.h"
#include "ui/TaskRowModel.h"

QDate Day(int offset)
{
    return TestToday().addDays(offset);
}

TTaskListView *List(TForm1 &form)
{
    return W<TTaskListView>(form, "ListView1");
}

// Returns a copy. Without a match it warns and returns a default task, so the caller's own
// comparison is what fails.
TTaskItem Task(const QString &title)
{
    for (int i = 0; i < TaskList().Count(); ++i) {
        if (TaskList().At(i).Title == title)
            return TaskList().At(i);
    }
    qWarning("no task titled %s", qPrintable(title));
    return {};
}

bool HasTask(const QString &title)
{
    for (int i = 0; i < TaskList().Count(); ++i) {
        if (TaskList().At(i).Title == title)
            return true;
    }
    return false;
}

void StartActive(TWindowFixture &fx)
{
    fx.Start();
    fx.form().activateWindow();
    if (!QTest::qWaitForWindowActive(&fx.form()))
        qWarning("the window did not become active");
    List(fx.form())->setFocus();
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QTest::keyClick(target, key, modifiers);
}

int RowOf(TForm1 &form, const QString &title)
{
    return Titles(form).indexOf(title);
}

// Takes the horizontal position from the delegate's layout and stays near the row's top left. An
// object name other than "Image" or "Button" aims at the title.
void ClickRow(TForm1 &form, const QString &title, const char *object, Qt::MouseButton button)
{
    TTaskListView *list = List(form);
    const int row = RowOf(form, title);
    if (row < 0)
        qFatal("no row titled %s", qPrintable(title));
    const QRect rect = list->visualRect(list->Rows()->index(row));
    const TRowObjectsLayout &l = list->Delegate()->Layout();
    int x = l.titleX + 5;
    if (qstrcmp(object, "Image") == 0)
        x = l.imageX + 10;
    else if (qstrcmp(object, "Button") == 0)
        x = l.buttonX + l.buttonW / 2;
    const QPoint at(rect.left() + x, rect.top() + 10);
    // Asks the delegate's own hit test before clicking, so a changed layout stops the run here
    // instead of clicking something else.
    if (list->Delegate()->ObjectAt(rect, at) != QLatin1String(object))
        qFatal("the point does not hit %s", object);
    QTest::mouseClick(list->viewport(), button, {}, at);
}

QStringList SortedLines()
{
    QStringList lines;
    for (int i = 0; i < TaskList().Count(); ++i) {
        // The five fields: a task an undo brings back after its deletion was recorded goes on
        // under a new identity.
        TTaskItem task = TaskList().At(i);
        task.StableID.clear();
        lines << task.ToLine();
    }
    lines.sort();
    return lines;
}

// Unlike Key, this looks at an open popup first, and falls back to the popup itself when nothing
// inside it has the focus.
QWidget *KeyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}
