#pragma once

#include "model/TaskModel.h"

#include <QVector>

#include <memory>
#include <stdexcept>

// The ordered list of tasks; its order is the display order (set by the last sort). Reading gives
// a copy; writing replaces one task. Index errors throw std::out_of_range.
//
// Snapshots (for undo) share the tasks that did not change: taking one does not copy every task.
class TTaskList
{
public:
    class Snapshot; // an immutable, cheap-to-copy image of a whole list

    int Count() const;
    bool IsEmpty() const { return Count() == 0; }
    TTaskItem Item(int index) const;                   // throws std::out_of_range
    const TTaskItem &At(int index) const;              // no copy; throws std::out_of_range
    void SetItem(int index, const TTaskItem &task);    // throws std::out_of_range
    void Add(const TTaskItem &task);
    void Delete(int index);                            // throws std::out_of_range
    void Clear();
    void Sort(const TTaskComparer &comparer);

    std::shared_ptr<const Snapshot> TakeSnapshot() const;
    void Restore(const Snapshot &snapshot);
    int SnapshotCount(const Snapshot &snapshot) const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

// The program's one task list and the row-to-task index list of the list view.
TTaskList &TaskList();
QVector<int> &RowTaskIndexes();

// Index of the first task with that identifier, or -1.
int IndexOfTaskID(const TTaskList &list, qint64 id);
