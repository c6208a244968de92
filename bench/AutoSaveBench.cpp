// The autosave: one write of the task file by the writer thread, and how long the user-interface
// thread is held while changes are made one after another with the autosave connected.
#include "bench/BenchHome.h"
#include "dates/Clock.h"
#include "model/AutoSave.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "model/TaskWriter.h"
#include "settings/LangHelper.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace {

// Counts how long the thread is held by each event it handles (timers, queued calls).
class TTimedApp final : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        QElapsedTimer timer;
        timer.start();
        const bool handled = QCoreApplication::notify(receiver, event);
        longestEventNs = std::max(longestEventNs, timer.nsecsElapsed());
        return handled;
    }

    qint64 longestEventNs = 0;
};

TTimedApp *g_app = nullptr;

// Tasks like a real list: dates over four years, half with a start date, colours blue to red.
TTaskList MakeList(int count)
{
    TTaskList list;
    QRandomGenerator random(count);
    const QDate today = Today();
    for (int i = 0; i < count; ++i) {
        const QDate due = today.addDays(random.bounded(-400, 1100));
        const QDate start = random.bounded(2) ? due.addDays(-random.bounded(30)) : QDate();
        list.Add(TTaskItem::Create(1 + random.bounded(5),
                                   QStringLiteral("Udienza Forlì n. %1").arg(i), QString(), due,
                                   start));
    }
    return list;
}

// Lets the event loop run for `ms`, as between two changes the user makes.
void RunEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One autosave write: the snapshot handed to the writer, written by its thread (atomic write,
// file and folder flushed to disk), waited for. After the first, no backup is due (the hourly
// rule), as for nearly every autosave.
void BM_AutoSaveWrite(benchmark::State &state)
{
    const TTaskList list = MakeList(int(state.range(0)));
    TTaskWriter writer;
    writer.Save(list);
    writer.Flush();
    for (auto _ : state) {
        writer.Save(list);
        writer.Flush();
        state.PauseTiming();
        QCoreApplication::processEvents(); // its Written signal
        if (writer.Failing())
            state.SkipWithError("write failed");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 100 changes one after another, 20 ms apart (re-date, colour step, add, delete in turn), each
// through the document with the autosave connected, so that its writes of the whole list run
// meanwhile. The reported time is the longest the thread was held: by one change (snapshot,
// change, signal, autosave timer started) or by one event (the autosave's hand-over of the list
// to the writer, the writer's report). `change_ms` and `event_ms` give the two apart.
void BM_HeldWhileChanging(benchmark::State &state)
{
    TaskDocument().ResetForTesting(MakeList(int(state.range(0))));
    TTaskWriter writer;
    TAutoSave autoSave(TaskDocument(), writer);
    QRandomGenerator random(7);
    double longestChangeMs = 0;
    double longestEventMs = 0;
    for (auto _ : state) {
        g_app->longestEventNs = 0;
        qint64 longestChangeNs = 0;
        for (int i = 0; i < 100; ++i) {
            const TTaskList &tasks = TaskDocument().Tasks();
            const qint64 id = tasks.At(int(random.bounded(tasks.Count()))).InternalID;
            QElapsedTimer timer;
            timer.start();
            switch (i % 4) {
            case 0: TaskDocument().Redate(id, TTaskDateField::Due, Today().addDays(i)); break;
            case 1: TaskDocument().StepColour(id); break;
            case 2:
                TaskDocument().AddTask(TTaskItem::Create(2, QStringLiteral("Nuova %1").arg(i),
                                                         QString(), Today().addDays(i), QDate()));
                break;
            default: TaskDocument().DeleteTask(id); break;
            }
            longestChangeNs = std::max(longestChangeNs, timer.nsecsElapsed());
            RunEvents(20);
        }
        RunEvents(TAutoSave::DelayMs + 100);
        writer.Flush();
        QCoreApplication::processEvents();
        const qint64 held = std::max(longestChangeNs, g_app->longestEventNs);
        state.SetIterationTime(double(held) / 1e9);
        longestChangeMs = std::max(longestChangeMs, double(longestChangeNs) / 1e6);
        longestEventMs = std::max(longestEventMs, double(g_app->longestEventNs) / 1e6);
        if (writer.Failing() || writer.WritesFinished() < 2)
            state.SkipWithError("the autosave did not write");
    }
    state.counters["change_ms"] = longestChangeMs;
    state.counters["event_ms"] = longestEventMs;
    TaskDocument().ResetForTesting();
}

} // namespace

BENCHMARK(BM_AutoSaveWrite)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldWhileChanging)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    TBenchHome home;
    TTimedApp app(argc, argv);
    g_app = &app;
    LoadEnglishMessages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
