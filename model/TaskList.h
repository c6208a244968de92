#pragma once

#include "model/TaskModel.h"
#include "model/Tombstones.h"

#include <QVector>

#include <memory>
#include <stdexcept>
#include <vector>

// The ordered list of tasks, and the record of the deletions made in it; its order is the display
// order (set by the last sort). Reading gives
// a copy; writing replaces one task. Index errors throw std::out_of_range.
//
// The tasks sit in chunks of a few dozen behind shared pointers, copied on write one chunk at a
// time. Copying a list or taking a snapshot copies only the chunk pointers, so an undo snapshot
// shares every task that did not change since.
class TTaskList
{
public:
    class Snapshot; // an immutable image of a whole list

    TTaskList();
    ~TTaskList();
    TTaskList(const TTaskList &);
    TTaskList &operator=(const TTaskList &);
    TTaskList(TTaskList &&) noexcept;
    TTaskList &operator=(TTaskList &&) noexcept;

    int Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    TTaskItem Item(int index) const;                // throws std::out_of_range
    const TTaskItem &At(int index) const;           // valid until the next change
    void SetItem(int index, const TTaskItem &task); // throws std::out_of_range
    void Add(const TTaskItem &task);
    void Add(TTaskItem &&task);
    void Delete(int index); // throws std::out_of_range
    void Clear();           // the tasks; the tombstones stay

    // The deletions this list records (written in the task file's header). Not part of a
    // snapshot: an undo gives back tasks, never takes back a deletion's record.
    const TTombstones &Tombstones() const { return m_tombstones; }
    TTombstones &Tombstones() { return m_tombstones; }
    // Not stable: tasks that compare equal may swap. Chunks whose tasks keep their places stay
    // shared with earlier snapshots.
    void Sort(const TTaskComparer &comparer);

    std::shared_ptr<const Snapshot> TakeSnapshot() const;
    void Restore(const Snapshot &snapshot);
    static int SnapshotCount(const Snapshot &snapshot); // its number of tasks

    // How many chunks hold the tasks now (for tests and benchmarks of the sharing).
    int ChunkCount() const { return static_cast<int>(m_chunks.size()); }

private:
    struct Chunk;
    using ChunkPtr = std::shared_ptr<Chunk>;

    void Locate(int index, int *chunk, int *offset) const;
    Chunk &Writable(int chunk);
    void Rebalance(int chunk);
    void Reindex();

    std::vector<ChunkPtr> m_chunks;
    std::vector<int> m_starts; // index of the first task of each chunk
    int m_count = 0;
    TTombstones m_tombstones;
};

// The program's one task list, read-only: the task document (TaskDocument.h) makes every change.
const TTaskList &TaskList();

// Index of the first task with that identifier, or -1.
int IndexOfTaskID(const TTaskList &list, qint64 id);
