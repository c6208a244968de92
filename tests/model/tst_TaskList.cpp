// The task list: index errors, the list operations against a plain vector, sorting that agrees
// with the comparers, and snapshots that share the tasks that did not change.
#include "dates/StringHelper.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "tests/model/ModelTestSupport.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<TTaskComparer>> AllComparers()
{
    std::vector<std::unique_ptr<TTaskComparer>> all;
    all.push_back(std::make_unique<TTaskCompareDueDateAsc>());
    all.push_back(std::make_unique<TTaskCompareDueDateDesc>());
    all.push_back(std::make_unique<TTaskCompareStartDateAsc>());
    all.push_back(std::make_unique<TTaskCompareStartDateDesc>());
    all.push_back(std::make_unique<TTaskCompareTitleAsc>());
    all.push_back(std::make_unique<TTaskCompareTitleDesc>());
    return all;
}

// Dates of every kind a file may hold: valid, with a time, empty, impossible, garbage.
QString RandomDateText(QRandomGenerator &rng)
{
    switch (rng.bounded(10)) {
    case 0: return QString();
    case 1: return QStringLiteral("31/02/2026");
    case 2: return QStringLiteral("soon");
    case 3: return QStringLiteral("05/04/2026 10:00"); // exactly "now" below
    case 4: return DateToText(QDate(2026, 4, 5)).append(QStringLiteral(" 09:15"));
    default: return DateToText(QDate(2026, 1, 1).addDays(rng.bounded(200)));
    }
}

TTaskItem RandomTask(QRandomGenerator &rng)
{
    static const QStringList titles{"Alpha",   "alpha",         "Beta", "beta", "Gamma",
                                    "Udienza", "Udienza Forlì", "Z",    "a"};
    return MakeTask(titles.at(rng.bounded(titles.size())), RandomDateText(rng),
                    RandomDateText(rng));
}

// True when the two hold the same tasks in the same order.
bool SameTasks(const TTaskList &list, const std::vector<TTaskItem> &model)
{
    if (list.Count() != static_cast<int>(model.size()))
        return false;
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i) != model[i])
            return false;
    return true;
}

QSet<const TTaskItem *> Addresses(const TTaskList &list)
{
    QSet<const TTaskItem *> set;
    for (int i = 0; i < list.Count(); ++i)
        set.insert(&list.At(i));
    return set;
}

int SharedWith(const TTaskList &list, const QSet<const TTaskItem *> &addresses)
{
    int shared = 0;
    for (int i = 0; i < list.Count(); ++i)
        shared += addresses.contains(&list.At(i));
    return shared;
}

TTaskList BigList(int count)
{
    TTaskList list;
    for (int i = 0; i < count; ++i)
        list.Add(MakeTask(QStringLiteral("Task %1").arg(i, 5, 10, QLatin1Char('0')),
                          DateToText(QDate(2026, 1, 1).addDays(i / 10))));
    return list;
}

} // namespace

class TestTaskList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
    }

    void indexErrors()
    {
        TTaskList list;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Item(0));
        list.Add(MakeTask("a", "01/01/2026"));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Item(1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.At(-1));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.SetItem(1, MakeTask("b", "x")));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Delete(-1));
        QCOMPARE(list.Count(), 1);
    }

    void itemIsACopy()
    {
        TTaskList list;
        list.Add(MakeTask("a", "01/01/2026"));
        TTaskItem copy = list.Item(0);
        copy.Title = QStringLiteral("changed");
        QCOMPARE(list.At(0).Title, QStringLiteral("a"));
        TTaskList other = list; // a copy of the list is independent too
        other.SetItem(0, copy);
        QCOMPARE(list.At(0).Title, QStringLiteral("a"));
        QCOMPARE(other.At(0).Title, QStringLiteral("changed"));
    }

    // Long random runs of every operation, with snapshots restored in between, must match a
    // plain vector: chunk splitting, merging and copy-on-write are invisible.
    void matchesAPlainVector()
    {
        TPinnedClock clock(QDateTime(QDate(2026, 4, 5), QTime(10, 0)));
        QRandomGenerator rng(7);
        TTaskList list;
        std::vector<TTaskItem> model;
        std::vector<std::pair<std::shared_ptr<const TTaskList::Snapshot>, std::vector<TTaskItem>>>
            saved;
        const auto comparers = AllComparers();
        for (int step = 0; step < 20000; ++step) {
            const int op = rng.bounded(100);
            const int n = static_cast<int>(model.size());
            if (op < 40 || n == 0) {
                const TTaskItem task = RandomTask(rng);
                list.Add(task);
                model.push_back(task);
            } else if (op < 70) {
                const int i = rng.bounded(n);
                list.Delete(i);
                model.erase(model.begin() + i);
            } else if (op < 85) {
                const int i = rng.bounded(n);
                const TTaskItem task = RandomTask(rng);
                list.SetItem(i, task);
                model[i] = task;
            } else if (op < 90) {
                saved.emplace_back(list.TakeSnapshot(), model);
            } else if (op < 93 && !saved.empty()) {
                const auto &s = saved[rng.bounded(static_cast<int>(saved.size()))];
                list.Restore(*s.first);
                model = s.second;
            } else if (op < 97) {
                const TTaskComparer
                    &c = *comparers[rng.bounded(static_cast<int>(comparers.size()))];
                list.Sort(c);
                // The order itself is checked elsewhere; here the model takes it over, once the
                // sort is seen to hold the same tasks (none lost, none given twice).
                const auto lines = [](std::vector<TTaskItem> tasks) {
                    QStringList out;
                    for (const TTaskItem &t : tasks)
                        out << QString::number(t.InternalID) + u' ' + t.ToLine();
                    out.sort();
                    return out;
                };
                const QStringList before = lines(model);
                model.clear();
                for (int i = 0; i < list.Count(); ++i)
                    model.push_back(list.At(i));
                QCOMPARE(lines(model), before);
            } else if (op < 98) {
                list.Clear();
                model.clear();
            }
            if (!SameTasks(list, model))
                QFAIL(qPrintable(QStringLiteral("list differs after step %1").arg(step)));
        }
        for (const auto &s : saved)
            QCOMPARE(TTaskList::SnapshotCount(*s.first), static_cast<int>(s.second.size()));
    }

    // The fast sort gives an order in which every neighbouring pair is in the comparer's order,
    // with empty, impossible and unreadable dates at "now".
    void sortAgreesWithComparers()
    {
        TPinnedClock clock(QDateTime(QDate(2026, 4, 5), QTime(10, 0)));
        QRandomGenerator rng(11);
        TTaskList list;
        for (int i = 0; i < 3000; ++i)
            list.Add(RandomTask(rng));
        for (const auto &comparer : AllComparers()) {
            list.Sort(*comparer);
            QCOMPARE(list.Count(), 3000);
            for (int i = 0; i + 1 < list.Count(); ++i)
                if (comparer->Compare(list.At(i), list.At(i + 1)) > 0)
                    QFAIL(qPrintable(QStringLiteral("out of order at %1: %2 | %3")
                                         .arg(i)
                                         .arg(list.At(i).ToLine(), list.At(i + 1).ToLine())));
        }
    }

    void sortExamples_data()
    {
        QTest::addColumn<int>("comparer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("due asc, capitals first")
            << 0 << QStringList{"Alpha", "Gamma", "beta", "none", "late"};
        QTest::newRow("due desc, titles still ascending")
            << 1 << QStringList{"late", "none", "Alpha", "Gamma", "beta"};
        QTest::newRow("start asc, empty start is now")
            << 2 << QStringList{"Alpha", "Gamma", "beta", "none", "late"};
        QTest::newRow("title asc") << 4 << QStringList{"Alpha", "Gamma", "beta", "late", "none"};
        QTest::newRow("title desc") << 5 << QStringList{"none", "late", "beta", "Gamma", "Alpha"};
    }
    void sortExamples()
    {
        TPinnedClock clock(QDateTime(QDate(2026, 4, 5), QTime(10, 0)));
        TTaskList list;
        list.Add(MakeTask("late", "06/04/2026", "06/04/2026"));
        list.Add(MakeTask("beta", "05/04/2026", "05/04/2026"));
        list.Add(MakeTask("none", "31/02/2026", ""));
        list.Add(MakeTask("Gamma", "05/04/2026", "05/04/2026"));
        list.Add(MakeTask("Alpha", "05/04/2026", "05/04/2026"));
        list.Sort(*AllComparers()[Fetch<int>("comparer")]);
        QCOMPARE(Titles(list), Fetch<QStringList>("expected"));
    }

    void indexOfTaskID()
    {
        TTaskList list;
        const TTaskItem a = MakeTask("a", "01/01/2026");
        const TTaskItem b = MakeTask("b", "01/01/2026");
        list.Add(a);
        list.Add(b);
        list.Add(b); // duplicates allowed: the first wins
        QCOMPARE(IndexOfTaskID(list, b.InternalID), 1);
        list.Delete(0);
        QCOMPARE(IndexOfTaskID(list, b.InternalID), 0);
        QCOMPARE(IndexOfTaskID(list, a.InternalID), -1);
    }

    // A snapshot copies no task; a one-task change followed by the sort of every command copies
    // a few chunks, not the list.
    void snapshotsShareUnchangedTasks()
    {
        TTaskList list = BigList(10000);
        const auto snapshot = list.TakeSnapshot();
        TTaskList restored;
        restored.Restore(*snapshot);
        QCOMPARE(SharedWith(restored, Addresses(list)), 10000);

        // The task at 100 moves near the end once re-dated and sorted.
        TTaskItem task = list.Item(100);
        task.DueDate = DateToText(QDate(2030, 1, 1));
        list.SetItem(100, task);
        list.Sort(TTaskCompareDueDateAsc());
        QCOMPARE(list.At(list.Count() - 1).InternalID, task.InternalID);
        const int shared = SharedWith(list, Addresses(restored));
        QVERIFY2(shared >= 10000 - 4 * 64, qPrintable(QString::number(shared)));

        // The snapshot still holds the list as it was.
        QCOMPARE(restored.At(100).DueDate, DateToText(QDate(2026, 1, 11)));
        QCOMPARE(restored.At(100).InternalID, task.InternalID);

        // Sorting an already sorted list copies nothing.
        const QSet<const TTaskItem *> before = Addresses(list);
        list.Sort(TTaskCompareDueDateAsc());
        QCOMPARE(SharedWith(list, before), 10000);
    }

    // Many deletions keep the chunks from crumbling into many small ones.
    void chunksStayCompact()
    {
        TTaskList list = BigList(10000);
        QRandomGenerator rng(3);
        for (int i = 0; i < 9000; ++i)
            list.Delete(rng.bounded(list.Count()));
        QCOMPARE(list.Count(), 1000);
        QVERIFY2(list.ChunkCount() <= 1000 / 16 + 1,
                 qPrintable(QString::number(list.ChunkCount())));
    }
};

QTEST_GUILESS_MAIN(TestTaskList)
#include "tst_TaskList.moc"
