#pragma once

#include "model/TaskList.h"

#include <deque>
#include <memory>

// An undo history: whole-list snapshots, newest last, in memory only; there is no redo. The
// snapshots share the list's chunks, so one costs little more than the tasks that change after it.
class TUndoStack final
{
public:
    // Appends a snapshot of the list and logs "Added an undo snapshot". Never refuses one.
    void Push(const TTaskList &list);

    // Replaces the list by the newest snapshot and drops it; then, when 100 or more snapshots are
    // left, drops the oldest as well. False, with the list untouched, on an empty stack.
    bool Undo(TTaskList &list);

    int Depth() const { return static_cast<int>(m_snapshots.size()); }
    void Clear() { m_snapshots.clear(); }

private:
    std::deque<std::shared_ptr<const TTaskList::Snapshot>> m_snapshots;
};
