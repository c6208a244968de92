// Memory of the undo stack: a 10,000-task list and 1,000 commands that each change one task, in
// the order every command follows (snapshot, change, sort). Target: all snapshots under 50 MB.
#include "bench/BenchHome.h"
#include "dates/StringHelper.h"
#include "model/TaskList.h"
#include "model/UndoRedoHelper.h"
#include "settings/LangHelper.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <malloc.h>

namespace {

// Bytes in live malloc allocations. A single reading means little here: the benchmarks take one
// before and one after a step and report the difference.
size_t HeapInUse()
{
    // The fields of mallinfo2 are size_t; those of the older mallinfo are int and wrap on large
    // heaps.
    return mallinfo2().uordblks;
}

TTaskList MakeList(int count)
{
    // A fixed seed, so every call builds the same tasks.
    QRandomGenerator rng(1);
    TTaskList list;
    for (int i = 0; i < count; ++i) {
        TTaskItem task = TTaskItem::Create(1 + rng.bounded(5),
                                           QStringLiteral("Scadenza numero %1").arg(i), {},
                                           QDate(2026, 1, 1).addDays(rng.bounded(1000)), QDate());
        list.Add(task);
    }
    list.Sort(TTaskCompareDueDateAsc());
    return list;
}

// One command: a re-dated task (which moves in the sort), an added task or a deleted one.
void Command(TUndoStack &undo, TTaskList &list, QRandomGenerator &rng, int n)
{
    // The push has to come before the change: afterwards it would record the list already changed,
    // and there would be no earlier state to go back to.
    undo.Push(list);
    // The kinds take turns: n = 0 re-dates, 1 adds, 2 deletes, 3 re-dates again. The 1,000
    // commands are 334 re-dates, 333 additions and 333 deletions, so the list ends at its starting
    // size and is never empty, which bounded(list.Count()) relies on.
    const int kind = n % 3;
    if (kind == 0) {
        const int i = rng.bounded(list.Count());
        TTaskItem task = list.Item(i);
        task.DueDate = DateToText(QDate(2026, 1, 1).addDays(rng.bounded(1000)));
        list.SetItem(i, task);
    } else if (kind == 1) {
        list.Add(TTaskItem::Create(1, QStringLiteral("Nuova %1").arg(n), {},
                                   QDate(2026, 1, 1).addDays(rng.bounded(1000)), QDate()));
    } else {
        list.Delete(rng.bounded(list.Count()));
    }
    list.Sort(TTaskCompareDueDateAsc());
}

void BM_UndoStackMemory(benchmark::State &state)
{
    for (auto _ : state) {
        TUndoStack undo;
        TTaskList list = MakeList(10000);
        // Read once the list is built, so that the difference below leaves out its initial size
        // but takes in everything allocated by the commands.
        const size_t listOnly = HeapInUse();
        QRandomGenerator rng(2);
        for (int n = 0; n < 1000; ++n)
            Command(undo, list, rng, n);
        const size_t withSnapshots = HeapInUse();
        // Converted before subtracting, since a size_t difference would wrap if the heap had
        // shrunk.
        state.counters["snapshots_MB"] = (double(withSnapshots) - double(listOnly))
            / (1024.0 * 1024.0);
        state.counters["depth"] = undo.Depth();
    }
}

// What one snapshot costs against a full copy of every task.
void BM_OneSnapshot(benchmark::State &state)
{
    TTaskList list = MakeList(10000);
    size_t snapshotBytes = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto snapshot = list.TakeSnapshot();
        // Read while the snapshot is still alive; it goes at the end of the iteration, so the
        // counter shows the last one alone and not a sum.
        snapshotBytes = HeapInUse() - before;
        benchmark::DoNotOptimize(snapshot.get());
    }
    const size_t before = HeapInUse();
    std::vector<TTaskItem> copy;
    // One allocation up front, so that no regrowth of the vector disturbs the reading.
    copy.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        copy.push_back(list.At(i));
    state.counters["snapshot_KB"] = snapshotBytes / 1024.0;
    state.counters["full_copy_KB"] = (HeapInUse() - before) / 1024.0;
}

} // namespace

BENCHMARK(BM_UndoStackMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneSnapshot)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    TBenchHome home;
    LoadEnglishMessages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
