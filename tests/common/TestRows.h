#pragma once

// For the tests of the user interface (they link the window code).

#include "ui/MainWindow.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include <QLatin1String>
#include <QStringList>

// The titles of the window's rows as shown, top to bottom.
inline QStringList Titles(TForm1 &form)
{
    QStringList titles;
    const TTaskRowModel *rows = form.findChild<TTaskListView *>(QLatin1String("ListView1"))->Rows();
    for (int r = 0; r < rows->rowCount(); ++r)
        titles << rows->Row(r).Title;
    return titles;
}
