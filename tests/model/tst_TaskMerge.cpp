// The three-way merge of tasks by identity and field, and task-file lines as the merge reads them.
#include "model/TaskMerge.h"
#include "model/TaskModel.h"

#include <QDate>
#include <QLocale>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

QStringList Sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

// A task with a fixed identity: "colour|title|due|start|recurrence".
TTaskItem Task(const QString &fields, const QString &id = NewStableID())
{
    const QStringList f = fields.split(u'|');
    TTaskItem task;
    task.InternalID = NewTaskID();
    task.ImageIndex = f.value(0).toInt();
    task.Title = f.value(1);
    task.DueDate = f.value(2);
    task.StartDate = f.value(3);
    task.Recurring = f.value(4);
    task.StableID = id;
    return task;
}

QString Fields(const TTaskItem &task)
{
    return QStringList{QString::number(task.ImageIndex), task.Title, task.DueDate, task.StartDate,
                       task.Recurring}
        .join(u'|');
}

QStringList FieldsOf(const TTaskList &list)
{
    QStringList all;
    for (int i = 0; i < list.Count(); ++i)
        all << Fields(list.At(i));
    return all;
}

// A task edited as "field=value;field=value" (fields: colour, title, due, start, rec).
TTaskItem Edited(TTaskItem task, const QString &edits)
{
    for (const QString &edit : edits.split(u';', Qt::SkipEmptyParts)) {
        const QString field = edit.section(u'=', 0, 0);
        const QString value = edit.section(u'=', 1);
        if (field == u"colour")
            task.ImageIndex = value.toInt();
        else if (field == u"title")
            task.Title = value;
        else if (field == u"due")
            task.DueDate = value;
        else if (field == u"start")
            task.StartDate = value;
        else if (field == u"rec")
            task.Recurring = value;
    }
    return task;
}

// The same tasks read from a file of another installation: their own identities.
TTaskList Reidentified(const TTaskList &list, bool withIDs)
{
    TTaskList copy;
    for (int i = 0; i < list.Count(); ++i) {
        TTaskItem task = list.At(i);
        task.InternalID = NewTaskID();
        task.StableID = withIDs ? NewStableID() : QString();
        copy.Add(task);
    }
    return copy;
}

// No identity twice and every task with one.
bool IdentitiesUnique(const TTaskList &list)
{
    QSet<QString> ids;
    for (int i = 0; i < list.Count(); ++i) {
        const QString &id = list.At(i).StableID;
        if (!IsStableID(id) || ids.contains(id))
            return false;
        ids.insert(id);
    }
    return true;
}

} // namespace

class TestTaskMerge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    // One task of the base, edited ("field=value;..."), deleted by a user ("-": gone, with a
    // tombstone), missing ("~": gone without one) or left alone ("") on each side; "+" adds a
    // task on that side instead. The merged tasks in order, the counts, and whether the local
    // list changes.
    void mergeOneTask_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("merged");
        // from the server, removed by the server, local changes kept, tasks in two versions,
        // removed from the server, tasks that outlived a deletion (under a new identity)
        QTest::addColumn<QList<int>>("counts");
        const QString base = QStringLiteral("1|Task|05/06/2026|01/06/2026|");
        const struct {
            const char *field, *a, *b;
            int position;
        } fields[] = {{"colour", "3", "4", 0},
                      {"title", "Local title", "Server title", 1},
                      {"due", "10/06/2026", "12/06/2026", 2},
                      {"start", "", "02/06/2026", 3},
                      {"rec", "1m", "2w", 4}};
        for (const auto &f : fields) {
            const QString field = QString::fromLatin1(f.field);
            const auto with = [&](const char *value) {
                QStringList parts = base.split(u'|');
                parts[f.position] = QString::fromUtf8(value);
                return parts.join(u'|');
            };
            const QString a = field + u'=' + QString::fromUtf8(f.a);
            const QString b = field + u'=' + QString::fromUtf8(f.b);
            QTest::addRow("%s: local", f.field)
                << a << "" << QStringList{with(f.a)} << QList<int>{0, 0, 1, 0, 0, 0};
            QTest::addRow("%s: server", f.field)
                << "" << b << QStringList{with(f.b)} << QList<int>{1, 0, 0, 0, 0, 0};
            QTest::addRow("%s: both, alike", f.field)
                << a << a << QStringList{with(f.a)} << QList<int>{0, 0, 1, 0, 0, 0};
            QTest::addRow("%s: both, differently", f.field)
                << a << b << QStringList{with(f.a), with(f.b)} << QList<int>{1, 0, 1, 1, 0, 0};
        }
        QTest::newRow("different fields on each side")
            << "title=Mine;colour=4"
            << "due=20/06/2026;rec=1y" << QStringList{"4|Mine|20/06/2026|01/06/2026|1y"}
            << QList<int>{1, 0, 1, 0, 0, 0};
        QTest::newRow("a date written another way is no change")
            << "title=Mine"
            << "due=05/06/2026 00:00;start=01/06/2026 00:00"
            << QStringList{"1|Mine|05/06/2026|01/06/2026|"} << QList<int>{0, 0, 1, 0, 0, 0};
        QTest::newRow("a date moved and written another way")
            << "title=Mine"
            << "due=07/06/2026 00:00" << QStringList{"1|Mine|07/06/2026 00:00|01/06/2026|"}
            << QList<int>{1, 0, 1, 0, 0, 0};
        QTest::newRow("edit / delete: kept, edited, new identity")
            << "title=Mine"
            << "-" << QStringList{"1|Mine|05/06/2026|01/06/2026|"} << QList<int>{0, 0, 1, 0, 0, 1};
        QTest::newRow("delete / edit: kept, edited, new identity")
            << "-"
            << "colour=2" << QStringList{"2|Task|05/06/2026|01/06/2026|"}
            << QList<int>{1, 0, 0, 0, 0, 1};
        QTest::newRow("delete / unchanged") << "-"
                                            << "" << QStringList{} << QList<int>{0, 0, 0, 0, 1, 0};
        QTest::newRow("unchanged / delete") << ""
                                            << "-" << QStringList{} << QList<int>{0, 1, 0, 0, 0, 0};
        QTest::newRow("delete / delete") << "-"
                                         << "-" << QStringList{} << QList<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("missing / unchanged: comes back")
            << "~"
            << "" << QStringList{"1|Task|05/06/2026|01/06/2026|"} << QList<int>{1, 0, 0, 0, 0, 0};
        QTest::newRow("unchanged / missing: stays")
            << ""
            << "~" << QStringList{"1|Task|05/06/2026|01/06/2026|"} << QList<int>{0, 0, 1, 0, 0, 0};
        QTest::newRow("edit / missing: stays, edited")
            << "title=Mine"
            << "~" << QStringList{"1|Mine|05/06/2026|01/06/2026|"} << QList<int>{0, 0, 1, 0, 0, 0};
        QTest::newRow("missing / edit: comes back, edited")
            << "~"
            << "colour=2" << QStringList{"2|Task|05/06/2026|01/06/2026|"}
            << QList<int>{1, 0, 0, 0, 0, 0};
        QTest::newRow("delete / missing") << "-"
                                          << "~" << QStringList{} << QList<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("missing / delete") << "~"
                                          << "-" << QStringList{} << QList<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("unchanged on both")
            << ""
            << "" << QStringList{base} << QList<int>{0, 0, 0, 0, 0, 0};
        QTest::newRow("added here")
            << "+"
            << "" << QStringList{base, "1|New|07/06/2026||"} << QList<int>{0, 0, 1, 0, 0, 0};
        QTest::newRow("added there")
            << ""
            << "+" << QStringList{base, "1|New|07/06/2026||"} << QList<int>{1, 0, 0, 0, 0, 0};
        QTest::newRow("the same task added on both sides")
            << "+"
            << "+" << QStringList{base, "1|New|07/06/2026||"} << QList<int>{0, 0, 1, 0, 0, 0};
    }

    void mergeOneTask()
    {
        QFETCH(QString, local);
        QFETCH(QString, server);
        QFETCH(QStringList, merged);
        QFETCH(QList<int>, counts);
        const TTaskItem original = Task(QStringLiteral("1|Task|05/06/2026|01/06/2026|"));
        // Each side's own copy of the task (its own InternalID), and added tasks with identities
        // of their own.
        const auto side = [&](const QString &change) {
            TTaskList list;
            if (change == u"-")
                list.Tombstones().Add(original.StableID, QDate::currentDate());
            if (change != u"-" && change != u"~") {
                TTaskItem task = Edited(original, change == u"+" ? QString() : change);
                task.InternalID = NewTaskID();
                list.Add(task);
            }
            if (change == u"+")
                list.Add(Task(QStringLiteral("1|New|07/06/2026||")));
            return list;
        };
        TTaskList base;
        base.Add(original);
        const TTaskList localList = side(local);
        const TTaskList serverList = side(server);

        const TTaskMergeResult result = MergeTaskLists(base, localList, serverList);
        QCOMPARE(FieldsOf(result.Merged), merged);
        QCOMPARE((QList<int>{result.Counts.FromServer, result.Counts.RemovedByServer,
                             result.Counts.LocalKept, result.Counts.TwoVersions,
                             result.Counts.RemovedFromServer, result.Counts.Revived}),
                 counts);
        QVERIFY(IdentitiesUnique(result.Merged));
        // A deleted identity never lives again, and every deletion is kept.
        for (int i = 0; i < result.Merged.Count(); ++i)
            QVERIFY(!result.Merged.Tombstones().Contains(result.Merged.At(i).StableID));
        if (local == u"-" || server == u"-")
            QVERIFY(result.Merged.Tombstones().Contains(original.StableID));
        // Local tasks keep their handle and identity (or take the server's for the same task
        // added on both sides, so both end with one); the others get new handles.
        for (int i = 0; i < result.Merged.Count(); ++i) {
            const TTaskItem &task = result.Merged.At(i);
            const int mine = IndexOfTaskID(localList, task.InternalID);
            if (mine >= 0 && !result.Counts.Revived)
                QVERIFY(task.StableID == localList.At(mine).StableID
                        || (local == u"+" && server == u"+" && serverList.Count() == 2
                            && task.StableID == serverList.At(1).StableID));
            else
                QCOMPARE(IndexOfTaskID(serverList, task.InternalID), -1);
        }
        if (result.Counts.TwoVersions || result.Counts.Revived)
            QVERIFY(result.Merged.At(result.Merged.Count() - 1).StableID != original.StableID);
        else if (!merged.isEmpty())
            QCOMPARE(result.Merged.At(0).StableID, original.StableID);
        QCOMPARE(result.ChangesLocal,
                 FieldsOf(result.Merged) != FieldsOf(localList)
                     || result.Merged.Tombstones() != localList.Tombstones()
                     || result.Counts.Revived > 0 || (local == u"+" && server == u"+"));
    }

    // Two installations that read the same file of five fields gave its tasks different
    // identities; each then changed a few tasks. Their first merge matches every task.
    void upgradeOfTwoHomes()
    {
        TTaskList file;
        for (const char *fields : {"1|A|01/06/2026||", "2|B|02/06/2026||", "3|C|03/06/2026||",
                                   "4|D|04/06/2026||", "5|E|05/06/2026||1m"})
            file.Add(Task(QString::fromUtf8(fields), QString()));
        TTaskList local = Reidentified(file, true);
        TTaskList server = Reidentified(file, true);
        const TTaskList localBefore = local;
        TTaskItem c = local.Item(2);
        c.Title = QStringLiteral("C here");
        local.SetItem(2, c);
        local.Add(Task(QStringLiteral("1|F|06/06/2026||")));
        TTaskItem d = server.Item(3);
        d.ImageIndex = 0;
        server.SetItem(3, d);
        server.Delete(4);
        server.Add(Task(QStringLiteral("1|G|07/06/2026||")));

        const TTaskMergeResult result = MergeTaskLists(file, local, server);
        // C retitled here and D completed there are matched to the file's tasks although one
        // field differs; E, missing there without a recorded deletion, stays.
        QCOMPARE(FieldsOf(result.Merged),
                 (QStringList{"1|A|01/06/2026||", "2|B|02/06/2026||", "3|C here|03/06/2026||",
                              "0|D|04/06/2026||", "5|E|05/06/2026||1m", "1|F|06/06/2026||",
                              "1|G|07/06/2026||"}));
        QCOMPARE(result.Counts.TwoVersions, 0);
        QVERIFY(IdentitiesUnique(result.Merged));
        // Tasks the two homes hold alike take the server's identity; C, edited here and known to
        // no one else by this one, keeps the local identity.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(result.Merged.At(i).StableID, server.At(i).StableID);
        QCOMPARE(result.Merged.At(2).StableID, localBefore.At(2).StableID);

        // The other home merges the file this one saved: it takes the identities, nothing
        // doubles, and a merge after that changes nothing.
        const TTaskMergeResult there = MergeTaskLists(file, server, result.Merged);
        QCOMPARE(Sorted(FieldsOf(there.Merged)), Sorted(FieldsOf(result.Merged)));
        QVERIFY(IdentitiesUnique(there.Merged));
        const TTaskMergeResult again = MergeTaskLists(result.Merged, result.Merged, there.Merged);
        QVERIFY(!again.ChangesLocal);
        QCOMPARE(FieldsOf(again.Merged), FieldsOf(result.Merged));
    }

    // One home still writes five fields (its saves drop the identities), the other keeps them:
    // merging back and forth neither doubles nor loses a task, and nothing churns.
    void oneHomeWithoutIdentities()
    {
        TTaskList mine;
        for (const char *fields :
             {"1|A|01/06/2026||", "2|B|02/06/2026|01/06/2026|", "3|C|03/06/2026||2w"})
            mine.Add(Task(QString::fromUtf8(fields)));
        const TTaskList uploaded = mine; // the base: what this home last put on the server
        // The older home edits B, adds D and saves without identities.
        TTaskList older = Reidentified(uploaded, false);
        TTaskItem b = older.Item(1);
        b.Title = QStringLiteral("B there");
        older.SetItem(1, b);
        older.Add(Task(QStringLiteral("1|D|04/06/2026||"), QString()));
        // Meanwhile this home completed A.
        TTaskItem a = mine.Item(0);
        a.ImageIndex = 0;
        mine.SetItem(0, a);

        const TTaskMergeResult result = MergeTaskLists(uploaded, mine, older);
        // A task edited there without its identity, one field apart from its old version, is
        // that task edited.
        QCOMPARE(FieldsOf(result.Merged),
                 (QStringList{"0|A|01/06/2026||", "2|B there|02/06/2026|01/06/2026|",
                              "3|C|03/06/2026||2w", "1|D|04/06/2026||"}));
        QVERIFY(IdentitiesUnique(result.Merged));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(result.Merged.At(i).StableID, mine.At(i).StableID);

        // The older home loads that file, changes nothing and saves it without identities: the
        // next merge here (base: the file this home uploaded) changes nothing.
        const TTaskList stripped = Reidentified(result.Merged, false);
        const TTaskMergeResult next = MergeTaskLists(result.Merged, result.Merged, stripped);
        QVERIFY(!next.ChangesLocal);
        QCOMPARE(next.Counts.FromServer + next.Counts.RemovedByServer + next.Counts.TwoVersions, 0);
        // And a base from the older home's file (five fields) as well.
        const TTaskMergeResult fromOld = MergeTaskLists(stripped, result.Merged, stripped);
        QVERIFY(!fromOld.ChangesLocal);
    }

    // A deletion declined on the other side: the task went on there under a new identity. Here
    // the same task is that one, not a deletion to ask about, and it is not kept twice.
    void declinedDeletionIsOneTask_data()
    {
        QTest::addColumn<bool>("deletedHere"); // the deletion was made here, declined there
        QTest::newRow("declined there") << false;
        QTest::newRow("declined here") << true;
    }

    void declinedDeletionIsOneTask()
    {
        QFETCH(bool, deletedHere);
        const TTaskItem task = Task(QStringLiteral("1|Brief|05/06/2026||"));
        TTaskList base, kept, revived;
        base.Add(task);
        kept.Add(task);
        TTaskItem again = task;
        again.InternalID = NewTaskID();
        again.StableID = NewStableID();
        revived.Add(again);
        revived.Tombstones().Add(task.StableID, QDate::currentDate());
        const TTaskList &local = deletedHere ? revived : kept;
        const TTaskList &server = deletedHere ? kept : revived;
        const TTaskMergeResult result = MergeTaskLists(base, local, server);
        QCOMPARE(FieldsOf(result.Merged), QStringList{"1|Brief|05/06/2026||"});
        QCOMPARE(result.Merged.At(0).StableID, again.StableID);
        QCOMPARE(result.Counts.RemovedByServer + result.Counts.RemovedFromServer, 0);
        QVERIFY(result.Merged.Tombstones().Contains(task.StableID));
    }

    // Some tasks with identities and some without on every side; identical tasks twice in one
    // list stay two tasks.
    void mixedFilesAndTwins()
    {
        const QString twin = QStringLiteral("1|Twin|01/06/2026||");
        TTaskList base;
        base.Add(Task(twin, QString()));
        base.Add(Task(twin, QString()));
        base.Add(Task(QStringLiteral("2|X|02/06/2026||")));
        TTaskList local = Reidentified(base, true);
        local.SetItem(2, base.At(2)); // X keeps its identity here
        TTaskList server = Reidentified(base, false);
        TTaskItem x = server.Item(2);
        x.Title = QStringLiteral("X there"); // edited there, and its identity lost
        server.SetItem(2, x);
        const TTaskMergeResult result = MergeTaskLists(base, local, server);
        // Without an identity the edited X is matched to X by its other four fields.
        QCOMPARE(FieldsOf(result.Merged), (QStringList{twin, twin, "2|X there|02/06/2026||"}));
        QCOMPARE(result.Merged.At(2).StableID, base.At(2).StableID);
        QVERIFY(IdentitiesUnique(result.Merged));
        QCOMPARE(result.Counts.TwoVersions, 0);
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
