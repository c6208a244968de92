// The calendar feed of a large list: building it, writing it, and a refresh that changes nothing.
#include "bench/BenchHome.h"
#include "dates/StringHelper.h"
#include "model/CalendarFeed.h"
#include "model/FileHelper.h"
#include "model/TaskList.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// Tasks like a real list: dates over four years, half with a start date, all six colours (a
// sixth completed, a sixth red with a reminder), one in ten recurring, one in a hundred with a
// due date that does not read as a date.
TTaskList MakeList(int count)
{
    QRandomGenerator rng(count);
    TTaskList list;
    const QDate first(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        const QDate due = first.addDays(rng.bounded(1500));
        TTaskItem task;
        task.InternalID = i + 1;
        task.StableID = NewStableID();
        task.ImageIndex = rng.bounded(6);
        task.Title = QStringLiteral("Udienza Forlì n. %1, RG %2; sez. II")
                         .arg(rng.bounded(100000))
                         .arg(i);
        task.DueDate = rng.bounded(100) == 0 ? QStringLiteral("da fissare") : DateToText(due);
        task.StartDate = rng.bounded(2) ? DateToText(due.addDays(-rng.bounded(30))) : QString();
        task.Recurring = rng.bounded(10) == 0 ? QStringLiteral("1m") : QString();
        list.Add(task);
    }
    return list;
}

// The first write of a run where no feed is yet: every event built and written by libical, the
// feed and its state file written.
void BM_BuildFeed(benchmark::State &state)
{
    TBenchHome home;
    const TTaskList list = MakeList(static_cast<int>(state.range(0)));
    const TCalendarFeedTexts texts = TCalendarFeedTexts::Italian();
    const QString path = GetDataFolder() + QStringLiteral("/tidora.ics");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".state"));
        state.ResumeTiming();
        TCalendarFeed feed(path);
        benchmark::DoNotOptimize(feed.Sync(list, texts));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A change of one task every time: the whole feed built, compared and written atomically.
void BM_WriteFeed(benchmark::State &state)
{
    TBenchHome home;
    TTaskList list = MakeList(static_cast<int>(state.range(0)));
    const TCalendarFeedTexts texts = TCalendarFeedTexts::Italian();
    TCalendarFeed feed(GetDataFolder() + QStringLiteral("/tidora.ics"));
    int written = 0;
    int n = 0;
    for (auto _ : state) {
        TTaskItem task = list.Item(0);
        task.ImageIndex = 1;
        task.DueDate = DateToText(QDate(2025, 1, 1).addDays(++n % 700));
        list.SetItem(0, task);
        written += feed.Sync(list, texts) == TCalendarFeed::frWritten;
    }
    if (written != state.iterations())
        state.SkipWithError("a changed feed was not written");
    state.counters["bytes"] = static_cast<double>(QFileInfo(feed.Path()).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The first Sync of a run (start-up), the feed and its state file as the last run left them: every
// event built, the file read and found the same, nothing written.
void BM_FirstSync(benchmark::State &state)
{
    TBenchHome home;
    const TTaskList list = MakeList(static_cast<int>(state.range(0)));
    const TCalendarFeedTexts texts = TCalendarFeedTexts::Italian();
    const QString path = GetDataFolder() + QStringLiteral("/tidora.ics");
    TCalendarFeed(path).Sync(list, texts);
    int written = 0;
    for (auto _ : state) {
        TCalendarFeed feed(path);
        written += feed.Sync(list, texts) != TCalendarFeed::frUnchanged;
    }
    if (written != 0)
        state.SkipWithError("the feed of the last run was written again");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A refresh that changes no event: nothing is written.
void BM_RefreshUnchanged(benchmark::State &state)
{
    TBenchHome home;
    const TTaskList list = MakeList(static_cast<int>(state.range(0)));
    const TCalendarFeedTexts texts = TCalendarFeedTexts::Italian();
    TCalendarFeed feed(GetDataFolder() + QStringLiteral("/tidora.ics"));
    feed.Sync(list, texts);
    const QDateTime modified = QFileInfo(feed.Path()).lastModified();
    int written = 0;
    for (auto _ : state)
        written += feed.Sync(list, texts) != TCalendarFeed::frUnchanged;
    if (written != 0 || QFileInfo(feed.Path()).lastModified() != modified)
        state.SkipWithError("an unchanged feed was written");
    state.counters["writes"] = written;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_BuildFeed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFeed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSync)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshUnchanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
