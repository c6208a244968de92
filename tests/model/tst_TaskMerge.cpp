// The three-way merge of task lines.
#include "model/TaskMerge.h"
#include "model/TaskModel.h"

#include <QTest>

#include <algorithm>

namespace {

QString Line(const QString &title, const QString &due = QStringLiteral("05/04/2026"),
             int colour = 1)
{
    return QString::number(colour) + u'\t' + title + u'\t' + due + QStringLiteral("\t\t");
}

// The cases name tasks by one letter; a digit after it is an edited version (same title, another
// date), so "B1" and "B2" are two different edits of "B".
QStringList Lines(const QString &letters)
{
    QStringList lines;
    for (const QString &item : letters.split(u' ', Qt::SkipEmptyParts)) {
        const QString title = item.left(1);
        const int version = item.size() > 1 ? item.mid(1).toInt() : 0;
        lines
            << Line(title, QStringLiteral("%1/04/2026").arg(5 + version, 2, 10, QLatin1Char('0')));
    }
    return lines;
}

QStringList Sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

} // namespace

class TestTaskMerge : public QObject
{
    Q_OBJECT

private slots:
    // clang-format off
    void mergeCases_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("merged");
        // from the server, removed by the server, local changes kept, tasks in two versions
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("add / add") << "A" << "A B" << "A C" << "A B C" << QList<int>{1, 0, 1, 0};
        QTest::newRow("same add on both sides") << "A" << "A B" << "A B" << "A B" << QList<int>{0, 0, 1, 0};
        QTest::newRow("add / delete") << "A B" << "A B C" << "A" << "A C" << QList<int>{0, 1, 1, 0};
        QTest::newRow("delete / untouched") << "A B" << "A" << "A B" << "A" << QList<int>{0, 0, 1, 0};
        QTest::newRow("untouched / delete") << "A B" << "A B" << "A" << "A" << QList<int>{0, 1, 0, 0};
        QTest::newRow("edit / untouched") << "A B" << "A B1" << "A B" << "A B1" << QList<int>{0, 0, 2, 0};
        QTest::newRow("untouched / edit") << "A B" << "A B" << "A B2" << "A B2" << QList<int>{1, 1, 0, 0};
        QTest::newRow("edit / edit, differently: both versions")
            << "A B" << "A B1" << "A B2" << "A B1 B2" << QList<int>{1, 0, 2, 1};
        QTest::newRow("edit / edit, the same way") << "B" << "B1" << "B1" << "B1" << QList<int>{0, 0, 2, 0};
        QTest::newRow("edit / delete: the edit stays") << "A B" << "A B1" << "A" << "A B1" << QList<int>{0, 0, 2, 0};
        QTest::newRow("delete / delete") << "A B" << "A" << "A" << "A" << QList<int>{0, 0, 1, 0};
        QTest::newRow("duplicate added on one side") << "A" << "A A" << "A" << "A A" << QList<int>{0, 0, 1, 0};
        QTest::newRow("duplicates added on both: the larger count")
            << "A" << "A A" << "A A A" << "A A A" << QList<int>{1, 0, 0, 0};
        QTest::newRow("one of two duplicates deleted") << "A A" << "A" << "A A B" << "A B" << QList<int>{1, 0, 1, 0};
        QTest::newRow("local side emptied") << "A B" << "" << "A B C" << "C" << QList<int>{1, 0, 2, 0};
        QTest::newRow("server side emptied") << "A" << "A B" << "" << "B" << QList<int>{0, 1, 1, 0};
        QTest::newRow("no base: both sides count as added")
            << "" << "A B" << "B C" << "A B C" << QList<int>{1, 0, 2, 0};
        QTest::newRow("all empty") << "" << "" << "" << "" << QList<int>{0, 0, 0, 0};
    }
    // clang-format on

    void mergeCases()
    {
        QFETCH(QString, base);
        QFETCH(QString, local);
        QFETCH(QString, server);
        QFETCH(QString, merged);
        QFETCH(QList<int>, counts);
        const QStringList localLines = Lines(local);
        const QStringList serverLines = Lines(server);
        const TMergePlan plan = PlanTaskMerge(Lines(base), localLines, serverLines);

        QCOMPARE(Sorted(MergeTaskLines(Lines(base), localLines, serverLines)),
                 Sorted(Lines(merged)));
        const QList<int> got{plan.Counts.FromServer, plan.Counts.RemovedByServer,
                             plan.Counts.LocalKept, plan.Counts.TwoVersions};
        QCOMPARE(got, counts);
        // Kept local lines stay in their order, ahead of the server's, each index once.
        QVERIFY(std::is_sorted(plan.KeepLocal.begin(), plan.KeepLocal.end()));
        QVERIFY(std::adjacent_find(plan.KeepLocal.begin(), plan.KeepLocal.end())
                == plan.KeepLocal.end());
        QVERIFY(std::is_sorted(plan.TakeServer.begin(), plan.TakeServer.end()));
        QCOMPARE(plan.ChangesLocal(int(localLines.size())),
                 Sorted(localLines) != Sorted(Lines(merged)));
    }

    void fileLinesCompareEqualToTheTasksInMemory()
    {
        const TTaskItem task = TTaskItem::FromLine(
            QStringLiteral("3\t\"Quoted\" title\t05/04/2026"));
        const QByteArray file = "\xEF\xBB\xBF"
                                "3\t\"Quoted\" title\t05/04/2026\r\n"
                                "\n"
                                "2\t\t05/04/2026\t\t\n"
                                "4\tRetitled\t06/04/2026\t01/04/2026\t1m";
        const QStringList lines = CanonicalTaskLines(file);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), task.ToLine());
        QCOMPARE(lines.last(), QStringLiteral("4\tRetitled\t06/04/2026\t01/04/2026\t1m"));
    }

    // Lines already in the program's own form are taken as they are; every other one goes
    // through the task record: both ways must give the same line.
    void canonicalLineIsTheLineAsWrittenBack_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "3\tTitle\t05/04/2026\t01/04/2026\t1m";
        QTest::newRow("three fields") << "3\tTitle\t05/04/2026";
        QTest::newRow("six fields") << "3\tTitle\t05/04/2026\t\t\textra";
        QTest::newRow("leading zero") << "03\tTitle\t05/04/2026\t\t";
        QTest::newRow("plus sign") << "+3\tTitle\t05/04/2026\t\t";
        QTest::newRow("minus zero") << "-0\tTitle\t05/04/2026\t\t";
        QTest::newRow("negative") << "-7\tTitle\t05/04/2026\t\t";
        QTest::newRow("word for colour") << "red\tTitle\t05/04/2026\t\t";
        QTest::newRow("huge colour") << "99999999999\tTitle\t05/04/2026\t\t";
        QTest::newRow("quoted title with a tab") << "1\t\"a\tb\"\t05/04/2026\t\t";
        QTest::newRow("quoted last field") << "1\tT\t05/04/2026\t\t\"1m\"";
        QTest::newRow("quote inside") << "1\tsay \"hi\"\t05/04/2026\t\t";
        QTest::newRow("empty title") << "1\t\t05/04/2026\t\t";
        QTest::newRow("empty due date") << "1\tT\t\t\t";
    }

    void canonicalLineIsTheLineAsWrittenBack()
    {
        QFETCH(QString, line);
        const TTaskItem task = TTaskItem::FromLine(line);
        const QStringList expected = task.IsValid() ? QStringList{task.ToLine()} : QStringList();
        QCOMPARE(CanonicalTaskLines(line.toUtf8()), expected);
    }
};

QTEST_GUILESS_MAIN(TestTaskMerge)
#include "tst_TaskMerge.moc"
