#include "model/TaskIdentity.h"

#include "model/TaskList.h"

#include <QSet>

int AssignMissingStableIDs(TTaskList &list)
{
    QSet<QString> seen;
    seen.reserve(list.Count());
    int assigned = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TTaskItem &task = list.At(i);
        if (IsStableID(task.StableID) && !seen.contains(task.StableID)) {
            seen.insert(task.StableID);
            continue;
        }
        TTaskItem changed = task;
        do
            changed.StableID = NewStableID();
        while (seen.contains(changed.StableID));
        seen.insert(changed.StableID);
        list.SetItem(i, changed);
        ++assigned;
    }
    return assigned;
}
