// The three-way merge of a synchronisation: two 10,000-task lists against their base.
#include "bench/BenchHome.h"
#include "dates/StringHelper.h"
#include "model/TaskList.h"
#include "model/TaskMerge.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QRandomGenerator>

namespace {

QString RandomLine(QRandomGenerator &rng, int n)
{
    const QDate due = QDate(2024, 1, 1).addDays(rng.bounded(1500));
    return QString::number(rng.bounded(6)) + u'\t' + QStringLiteral("Udienza Forlì n. %1").arg(n)
        + u'\t' + DateToText(due) + u'\t'
        + (rng.bounded(2) ? DateToText(due.addDays(-rng.bounded(30))) : QString()) + u'\t'
        + (rng.bounded(10) == 0 ? QStringLiteral("1m") : QString());
}

// A day's work on each side of a shared list: one task in fifty edited, one in a hundred
// deleted (with its tombstone), a hundred added; the base and both sides as task lists, each task with its StableID,
// edits keeping it.
struct TListSides {
    TTaskList base, local, server;
};

TListSides MakeListSides(int count, bool upgrade)
{
    QRandomGenerator rng(count);
    TListSides s;
    for (int i = 0; i < count; ++i) {
        TTaskItem task = TTaskItem::FromLine(RandomLine(rng, i));
        task.StableID = NewStableID();
        s.base.Add(task);
    }
    s.local = s.base;
    s.server = s.base;
    int next = count;
    for (TTaskList *side : {&s.local, &s.server}) {
        if (upgrade) {
            // Each installation gave the tasks of a file without identities its own.
            for (int i = 0; i < side->Count(); ++i) {
                TTaskItem task = side->Item(i);
                task.StableID = NewStableID();
                side->SetItem(i, task);
            }
        }
        for (int i = 0; i < count / 50; ++i) {
            const int at = rng.bounded(side->Count());
            TTaskItem task = TTaskItem::FromLine(RandomLine(rng, next++));
            task.StableID = side->At(at).StableID;
            side->SetItem(at, task);
        }
        // Deletions as a user makes them: each leaves a tombstone.
        for (int i = 0; i < count / 100; ++i) {
            const int at = rng.bounded(side->Count());
            side->Tombstones().Add(side->At(at).StableID, QDate::currentDate().addDays(-3));
            side->Delete(at);
        }
        for (int i = 0; i < 100; ++i) {
            TTaskItem task = TTaskItem::FromLine(RandomLine(rng, next++));
            task.StableID = NewStableID();
            side->Add(task);
        }
    }
    if (upgrade) {
        for (int i = 0; i < s.base.Count(); ++i) {
            TTaskItem task = s.base.Item(i);
            task.StableID.clear();
            s.base.SetItem(i, task);
        }
    }
    return s;
}

// The merge by task and field (MergeTaskLists): arg 1 = 0 with identities on every side, 1 for
// the first merge after an upgrade (a base without identities, each side with its own).
void BM_MergeTaskLists(benchmark::State &state)
{
    TBenchHome home;
    const TListSides s = MakeListSides(int(state.range(0)), state.range(1) != 0);
    int merged = 0;
    for (auto _ : state) {
        const TTaskMergeResult result = MergeTaskLists(s.base, s.local, s.server);
        merged = result.Merged.Count();
        benchmark::DoNotOptimize(merged);
    }
    state.counters["merged"] = merged;
}

} // namespace

BENCHMARK(BM_MergeTaskLists)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
