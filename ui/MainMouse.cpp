// Clicks on the task list: the "..." button opens the popup, the square advances the colour, a
// right-click opens the popup. The list raises an item click on the release of a press made on
// the same row, whichever button; the click that follows a press that already opened the popup
// only clears FIgnoreNextListClick.
#include "ui/MainWindow.h"

#include "ui/TaskListView.h"
#include "ui/TaskRowDelegate.h"
#include "ui/TaskRowModel.h"

#include "model/TaskList.h"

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
