// Loading and sorting the task file against a plain baseline (read, split, parse the dates,
// std::sort), and saving it.
#include "bench/BenchHome.h"
#include "dates/StringHelper.h"
#include "model/FileHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

// A task file of `count` tasks like a real one: dates over a few years, half with a start date,
// some recurring, one in a hundred with an unreadable due date.
QByteArray MakeTaskFile(int count)
{
    QRandomGenerator rng(count);
    QByteArray bytes;
    const QDate first(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        const QDate due = first.addDays(rng.bounded(1500));
        QString line = QString::number(rng.bounded(6)) + u'\t'
            + QStringLiteral("Udienza Forlì n. %1").arg(rng.bounded(100000)) + u'\t'
            + (rng.bounded(100) == 0 ? QStringLiteral("da fissare") : DateToText(due)) + u'\t'
            + (rng.bounded(2) ? DateToText(due.addDays(-rng.bounded(30))) : QString()) + u'\t'
            + (rng.bounded(10) == 0 ? QStringLiteral("1m") : QString());
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return bytes;
}

// Writes the file of that size once per run and gives its path.
QString TaskFileOf(int count)
{
    static std::map<int, QString> paths;
    auto it = paths.find(count);
    if (it != paths.end())
        return it->second;
    const QString path = GetDataFolder() + QStringLiteral("/bench_%1.tsv").arg(count);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(MakeTaskFile(count)) < 0)
        return {};
    paths[count] = path;
    return path;
}

void BM_LoadAndSort(benchmark::State &state)
{
    const QString path = TaskFileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TTaskList list;
        if (!LoadTasksFromFile(path, list))
            state.SkipWithError("load failed");
        list.Sort(TTaskCompareDueDateAsc());
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What any loader has to do at least, done lean: read, decode, split lines and fields, parse the
// due date once per record (digits read by hand, no date-form machinery), sort by date then
// title. No validation, no undo, no list structure.
void BM_Baseline(benchmark::State &state)
{
    struct TRecord {
        QStringList fields;
        qint64 due;
    };
    auto parseDate = [](QStringView text) -> qint64 {
        if (text.size() != 10)
            return std::numeric_limits<qint64>::max();
        auto num = [&](int from, int len) {
            int v = 0;
            for (int i = from; i < from + len; ++i)
                v = v * 10 + (text[i].unicode() - u'0');
            return v;
        };
        const QDate date(num(6, 4), num(3, 2), num(0, 2));
        return date.isValid() ? date.toJulianDay() : std::numeric_limits<qint64>::max();
    };
    const QString path = TaskFileOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("read failed");
        const QString text = QString::fromUtf8(file.readAll());
        std::vector<TRecord> records;
        for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
            TRecord r{line.toString().split(u'\t'), 0};
            if (r.fields.size() >= 3)
                r.due = parseDate(r.fields.at(2));
            records.push_back(std::move(r));
        }
        std::sort(records.begin(), records.end(), [](const TRecord &a, const TRecord &b) {
            if (a.due != b.due)
                return a.due < b.due;
            return QStringView(a.fields.at(1)).compare(QStringView(b.fields.at(1))) < 0;
        });
        benchmark::DoNotOptimize(records.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortOnly(benchmark::State &state)
{
    TTaskList loaded;
    LoadTasksFromFile(TaskFileOf(static_cast<int>(state.range(0))), loaded);
    for (auto _ : state) {
        TTaskList list = loaded; // shares the chunks: the sort starts from file order every time
        list.Sort(TTaskCompareDueDateAsc());
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A whole save: backup copy of the previous file, then the new one through a temporary file.
void BM_Save(benchmark::State &state)
{
    TTaskList list;
    LoadTasksFromFile(TaskFileOf(static_cast<int>(state.range(0))), list);
    for (auto _ : state)
        SaveTasks(list);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_Baseline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndSort)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    TBenchHome home;
    LoadEnglishMessages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ClearUndoStack();
    return 0;
}
