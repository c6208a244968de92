// Clicks on the task list: the "..." button opens the popup, the square advances the colour, a
// right-click opens the popup. The list raises an item click on the release of a press made on
// the same row, whichever button; the click that follows a press that already opened the popup
// only clears FIgnoreNextListClick.
#include "ui/MainWindow.h"

#include "ui/TaskListView.h"
#include "ui/TaskRowDelegate.h"
#include "ui/TaskRowModel.h"

#include "model/TaskList.h"
#include "ui/EventHook.h"
#include <QMouseEvent>
#include <memory>

void TForm1::ListView1ItemClickEx(int row, const QString &objectHit)
{
    if (row < 0 || row >= ListView1->Rows()->rowCount())
        return;
    ListView1->SelectRow(row);
    const qint64 id = SelectedTaskID();
    if (id == 0)
        return;
    if (FIgnoreNextListClick) {
        FIgnoreNextListClick = false;
        return;
    }
    if (objectHit == QLatin1String("Button")) {
        FIgnoreNextListClick = OpenTaskPopup(id);
    } else if (objectHit == QLatin1String("Image")) {
        CycleColourOfTask(id);
    }
}

void TForm1::ListView1MouseDown(Qt::MouseButton button, const QPoint &pos)
{
    if (button != Qt::RightButton)
        return; // the list selects the row itself and raises its item click
    const int index = TaskIndexAtPoint(pos.x(), pos.y());
    if (index < 0 || index >= TaskList().Count())
        return;
    FIgnoreNextListClick = OpenTaskPopup(TaskList().At(index).InternalID);
}

int TForm1::TaskIndexAtPoint(int x, int y) const
{
    const QModelIndex index = ListView1->indexAt(QPoint(x, y));
    return index.isValid() ? TaskIndexOfRow(index.row()) : -1;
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
