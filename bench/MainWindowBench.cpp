// The main window with a large list: the full refresh, a rebuild of the rows, and the time from
// starting the program to the end of its start-up with such a task file.
#include "BenchHome.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/FileHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

void FillTasks(int count)
{
    TTaskList list;
    QRandomGenerator random(42);
    const QDate today = Today();
    for (int i = 0; i < count; ++i) {
        const QDate due = today.addDays(random.bounded(-400, 1100));
        const QDate start = random.bounded(2) ? due.addDays(-random.bounded(30)) : QDate();
        list.Add(TTaskItem::Create(random.bounded(6), QStringLiteral("Task %1").arg(i), QString(),
                                   due, start));
    }
    TaskDocument().ResetForTesting(list);
}

// The window, made in main and kept hidden (no start-up, no tutorial).
TForm1 *g_form = nullptr;
TForm1 &Window()
{
    return *g_form;
}

void BM_UpdateSortNotify(benchmark::State &state)
{
    FillTasks(int(state.range(0)));
    for (auto _ : state)
        TMainWindowTesting(Window()).UpdateSortNotify();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RebuildRows(benchmark::State &state)
{
    FillTasks(int(state.range(0)));
    TMainWindowTesting(Window()).SortTasks();
    for (auto _ : state)
        TMainWindowTesting(Window()).RebuildListViewFromData();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The peak resident set of a running process, in kB (0 when it cannot be read).
double PeakResidentKB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// The processor time a running process has used so far (user and system), in ms.
double ProcessCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name in brackets: state is the first, utime the 12th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// A separate program run: from starting the process to the log line that ends its start-up, and
// the peak resident set and the processor time of the process at that point (the machine is
// shared: the processor time is the steadier figure).
void BM_StartUpToWindow(benchmark::State &state)
{
    FillTasks(int(state.range(0)));
    // The file as the program writes it: in the list's order, by due date.
    TaskDocument().Sort(TTaskCompareDueDateAsc());
    const QString data = GetDataFolder();
    QFile::remove(GetTasksFilePath());
    SaveTasksToFile(GetTasksFilePath(), TaskList());
    QFile ini(GetSettingsFilePath());
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Settings]\nDontShowTutorial=1\n");
    ini.close();
    QFile wizard(GetWizardFilePath());
    if (wizard.open(QIODevice::WriteOnly))
        wizard.write("Test;first;10");
    wizard.close();
    const QString exe = QStringLiteral(TIDORA_EXE);
    double peakKB = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        QFile::remove(data + QStringLiteral("/tidora.log"));
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMP"), data);
        app.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        app.start(exe, {});
        bool started = false;
        while (!started && timer.elapsed() < 60000) {
            QFile log(data + QStringLiteral("/tidora.log"));
            started = log.open(QIODevice::ReadOnly) && log.readAll().contains("...startup end");
            if (!started)
                QThread::msleep(2);
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        peakKB = std::max(peakKB, PeakResidentKB(app.processId()));
        cpuMs += ProcessCpuMs(app.processId());
        app.terminate();
        app.waitForFinished(30000);
        QDir(data).removeRecursively(); // backups of each run
        SaveTasksToFile(GetTasksFilePath(), TaskList());
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Settings]\nDontShowTutorial=1\n");
        ini.close();
        if (wizard.open(QIODevice::WriteOnly))
            wizard.write("Test;first;10");
        wizard.close();
    }
    state.counters["peak_rss_MB"] = peakKB / 1024;
    state.counters["cpu_ms"] = cpuMs / double(state.iterations());
}

} // namespace

BENCHMARK(BM_UpdateSortNotify)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpToWindow)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TBenchHome home;
    QApplication app(argc, argv);
    TForm1 form;
    form.SetTutorialHook({});
    g_form = &form;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
