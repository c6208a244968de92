#pragma once

#include "model/TaskList.h"

#include <QStringList>

// The titles of a list's tasks, in list order.
inline QStringList Titles(const TTaskList &list)
{
    QStringList titles;
    for (int i = 0; i < list.Count(); ++i)
        titles << list.At(i).Title;
    return titles;
}

// The same, sorted: for lists whose order the test does not check. By default the program's list.
inline QStringList SortedTitles(const TTaskList &list = TaskList())
{
    QStringList titles = Titles(list);
    titles.sort();
    return titles;
}
