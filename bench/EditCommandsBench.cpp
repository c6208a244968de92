// Commands of the window on a 10,000-task list, each from its key or click to the repainted
// window: add (with its popup), one colour step (Return), undo, delete, and saving the popup.
#include "BenchHome.h"

#include "dates/Clock.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"
#include "ui/TaskListView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

TForm1 *g_form = nullptr;

TTaskListView *List()
{
    return g_form->findChild<TTaskListView *>(QStringLiteral("ListView1"));
}

void FillTasks(int count)
{
    TTaskList list;
    QRandomGenerator random(42);
    const QDate today = Today();
    for (int i = 0; i < count; ++i) {
        const QDate due = today.addDays(random.bounded(-400, 1100));
        const QDate start = random.bounded(2) ? due.addDays(-random.bounded(30)) : QDate();
        list.Add(TTaskItem::Create(1 + random.bounded(5), QStringLiteral("Task %1").arg(i),
                                   QString(), due, start));
    }
    TaskDocument().ResetForTesting(list);
    TMainWindowTesting(*g_form).UpdateSortNotify();
    QCoreApplication::processEvents();
}

// A key as the user types it into the focused list: press, then release.
void Type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = List();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

// The window takes what the command posted and repaints: the user sees the result.
void Settle()
{
    QCoreApplication::processEvents();
}

void SelectMiddleRow()
{
    List()->setFocus();
    List()->SelectRow(List()->model()->rowCount() / 2);
}

void BM_Add(benchmark::State &state)
{
    FillTasks(int(state.range(0)));
    for (auto _ : state) {
        Type(Qt::Key_F3);
        Settle();
        state.PauseTiming();
        TMainWindowTesting(*g_form).Click(QStringLiteral("btnCancelPopup"));
        TMainWindowTesting(*g_form).Click(QStringLiteral("btnUndo")); // back to the same list
        Settle();
        state.ResumeTiming();
    }
}

void BM_ColourStep(benchmark::State &state)
{
    FillTasks(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        SelectMiddleRow();
        state.ResumeTiming();
        Type(Qt::Key_Return);
        Settle();
    }
}

void BM_Undo(benchmark::State &state)
{
    FillTasks(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        SelectMiddleRow();
        Type(Qt::Key_Return);
        Settle();
        state.ResumeTiming();
        Type(Qt::Key_Z, Qt::ControlModifier);
        Settle();
    }
}

void BM_Delete(benchmark::State &state)
{
    FillTasks(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        SelectMiddleRow();
        state.ResumeTiming();
        Type(Qt::Key_Delete);
        Settle();
        state.PauseTiming();
        TMainWindowTesting(*g_form).Click(QStringLiteral("btnUndo"));
        Settle();
        state.ResumeTiming();
    }
}

void BM_PopupSave(benchmark::State &state)
{
    FillTasks(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        SelectMiddleRow();
        Type(Qt::Key_F2);
        Settle();
        state.ResumeTiming();
        TMainWindowTesting(*g_form).Click(QStringLiteral("btnOKpopup"));
        Settle();
    }
}

} // namespace

BENCHMARK(BM_Add)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourStep)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Undo)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PopupSave)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TBenchHome home;
    QApplication app(argc, argv);
    TForm1 form;
    form.SetTutorialHook({});
    g_form = &form;
    // The real window, shown as the user has it; its start-up (files, keychain, network) is
    // left out, the list is filled by each benchmark.
    TMainWindowTesting(form).SkipStartUpForTesting();
    form.show();
    form.activateWindow();
    QCoreApplication::processEvents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
