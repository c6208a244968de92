// Deletions kept as data: the tombstones in the task file's header (with the copy's gen and parent
// tokens), their pruning after 180 days, and the task document recording them and never letting
// a tombstoned StableID live again.
#include "model/FileHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "tests/common/TestEnv.h"
#include "tests/model/ModelTestSupport.h"

#include <QLocale>
#include <QTest>

namespace {

// The helpers treat a StableID as 32 lowercase hexadecimal digits. Case matters: one header row
// upper-cases kIdA and expects the item to be skipped. The letters also fix the expected order,
// since header items come out sorted by StableID, kIdA first.
const QString kIdA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kIdB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString kIdC = QStringLiteral("cccccccccccccccccccccccccccccccc");
const QString kIdD = QStringLiteral("dddddddddddddddddddddddddddddddd");
// Every test that depends on the day pins its clock to this date, so literal days in the expected
// headers stay valid. 180 days earlier is 2 January 2026, the last day on which a tombstone is
// still kept.
const QDate kToday(2026, 7, 1);

using TDays = QHash<QString, QDate>; // StableID -> day deleted

// Colour 0 marks a task that DeleteCompleted removes; the default of 1 leaves it in place. The
// other fields are filled so that a comparison after an undo or a load has dates and a recurrence
// to check.
TTaskItem TaskWithID(const QString &title, const QString &stableID, int colour = 1)
{
    TTaskItem task = MakeTask(title, QStringLiteral("05/07/2026"), QStringLiteral("01/07/2026"),
                              colour, QStringLiteral("2w"));
    task.StableID = stableID;
    return task;
}

// Tombstones are assigned whole, after the tasks are in, so a list may hold a living task and a
// tombstone with the same StableID. Some tests build exactly that, for example the header row
// where kIdB is both kept and deleted.
TTaskList ListOf(const QVector<TTaskItem> &tasks, const TTombstones &tombstones = {})
{
    TTaskList list;
    for (const TTaskItem &task : tasks)
        list.Add(task);
    list.Tombstones() = tombstones;
    return list;
}

// QHash iterates in no fixed order, so the days are added in an arbitrary sequence. The sorted
// headers expected by the tests must therefore come from TTombstones itself, not from the order of
// insertion.
TTombstones TombstonesOf(const TDays &days)
{
    TTombstones tombstones;
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        tombstones.Add(it.key(), it.value());
    return tombstones;
}

// The task's fields but its StableID.
void CompareButStableID(const TTaskItem &actual, const TTaskItem &expected)
{
    // The StableID is levelled on a copy and the whole items are then compared, so nothing that
    // the equality operator covers is left out. A failing QCOMPARE returns only from this helper:
    // the test is marked as failed, but the calling slot runs on.
    TTaskItem same = actual;
    same.StableID = expected.StableID;
    QCOMPARE(same, expected);
}

} // namespace

// The slots go from the header alone (reading, then writing) to the file on disk and then to the
// document. Each slot builds its own list or TTaskDocument, so none depends on what another left
// behind. Those where the current day counts pin the clock first, before any load or deletion
// takes place.
class TestTombstones : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. With the default locale and the messages fixed here,
    // results do not follow the settings of the machine that runs the tests.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
    }

    // What the header gives, whatever the order of its items; anything unknown or malformed is
    // skipped, and the date form still applies to the lines.
    void readsTheHeader_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("dateForm");
        QTest::addColumn<QString>("gen");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QStringList>("tombstones");
        QTest::addColumn<QString>("due");

        // With no items beyond the date form, gen and parent read as empty strings and the
        // tombstones as an empty list; none of this is an error.
        QTest::newRow("an older header") << QByteArray("#tidora dates=dd/MM/yyyy") << "dd/MM/yyyy"
                                         << ""
                                         << "" << QStringList{} << "23/02/2027";
        // The file lists kIdB before kIdA, yet kIdA is expected first: HeaderItems sorts by
        // StableID and does not keep the file's order.
        QTest::newRow("every item")
            << QByteArray("#tidora dates=dd/MM/yyyy gen=K7f2Qx parent=9aZ-b_c deleted="
                          + kIdB.toLatin1() + ":2026-05-02 deleted=" + kIdA.toLatin1()
                          + ":2026-06-30")
            << "dd/MM/yyyy"
            << "K7f2Qx"
            << "9aZ-b_c"
            << QStringList{"deleted=" + kIdA + ":2026-06-30", "deleted=" + kIdB + ":2026-05-02"}
            << "23/02/2027";
        // Doubled spaces between items are accepted, and the date form is found even as the last
        // item. The due date 02/23/2027 only parses as month first, so a reader that ignored the
        // late dates item would fail here.
        QTest::newRow("another date form, items first")
            << QByteArray("#tidora  deleted=" + kIdA.toLatin1()
                          + ":2026-06-30 gen=g1  dates=MM/dd/yyyy")
            << "MM/dd/yyyy"
            << "g1"
            << "" << QStringList{"deleted=" + kIdA + ":2026-06-30"}
            << "02/23/2027"; // read as 23 February
        // Of 30 June and 1 June the earlier is kept, although it comes second in the header, so
        // neither the first nor the last item wins by position.
        QTest::newRow("the same StableID twice: the earlier day")
            << QByteArray("#tidora dates=dd/MM/yyyy deleted=" + kIdA.toLatin1()
                          + ":2026-06-30 deleted=" + kIdA.toLatin1() + ":2026-06-01")
            << "dd/MM/yyyy"
            << ""
            << "" << QStringList{"deleted=" + kIdA + ":2026-06-01"} << "23/02/2027";
        // Every item but the dates and the last one fails for its own reason: an empty gen, a plus
        // sign in a token, an unknown key, an empty deletion, a StableID without a day, month 13,
        // capitals, a short StableID, a trailing x after the day. The good kIdC item at the end
        // proves that a bad item does not stop the reading.
        QTest::newRow("malformed and unknown items")
            << QByteArray("#tidora dates=dd/MM/yyyy gen= parent=a+b colour=blue deleted= "
                          "deleted="
                          + kIdA.toLatin1() + " deleted=" + kIdA.toLatin1()
                          + ":2026-13-40 deleted=" + kIdA.toUpper().toLatin1()
                          + ":2026-06-30 deleted=xyz:2026-06-30 deleted=" + kIdA.toLatin1()
                          + ":2026-06-30x deleted=" + kIdC.toLatin1() + ":2026-06-29")
            << "dd/MM/yyyy"
            << ""
            << "" << QStringList{"deleted=" + kIdC + ":2026-06-29"} << "23/02/2027";
        // Unlike tombstones, where a repeated StableID is merged by day, a repeated gen or parent
        // is settled by position: "one" and "p1" stay, the later values are ignored.
        QTest::newRow("first gen and parent count")
            << QByteArray("#tidora dates=dd/MM/yyyy gen=one gen=two parent=p1 parent=p2")
            << "dd/MM/yyyy"
            << "one"
            << "p1" << QStringList{} << "23/02/2027";
    }
    void readsTheHeader()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, dateForm);
        QFETCH(QString, gen);
        QFETCH(QString, parent);
        QFETCH(QStringList, tombstones);
        QFETCH(QString, due);

        QCOMPARE(TaskFileHeaderDateForm(QString::fromLatin1(header)), dateForm);
        // The task line is written in the row's own date form and has no StableID field, so it
        // also checks that such a line passes through.
        const TTaskFileText text = ReadTaskFileText(header + "\n1\tHearing\t" + due.toLatin1()
                                                    + "\t\t\n");
        QVERIFY(text.HasHeader);
        QCOMPARE(text.DateForm, dateForm);
        QVERIFY(!text.UnknownDateForm);
        QCOMPARE(text.Gen, gen);
        QCOMPARE(text.Parent, parent);
        QCOMPARE(text.Tombstones.HeaderItems(), tombstones);
        // Lines leaves out the header and always carries dd/MM/yyyy: in the month-first row,
        // 02/23/2027 has become 23/02/2027 by this point.
        QCOMPARE(text.Lines, QStringList{"1\tHearing\t23/02/2027\t\t"});
    }

    // The header the list writes, and the same items read back from it.
    void writesTheHeader_data()
    {
        QTest::addColumn<TDays>("deleted");
        QTest::addColumn<QString>("gen");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QByteArray>("header");

        QTest::newRow("nothing to add") << TDays{} << ""
                                        << "" << QByteArray("#tidora dates=dd/MM/yyyy");
        QTest::newRow("gen alone") << TDays{} << "x9Y"
                                   << "" << QByteArray("#tidora dates=dd/MM/yyyy gen=x9Y");
        // kIdC is given first with the older day, and kIdA still leads the written header. The
        // order is by StableID, not by day, which keeps the bytes the same for the same set of
        // deletions.
        QTest::newRow("everything, tombstones by StableID")
            << TDays{{kIdC, QDate(2026, 1, 2)}, {kIdA, QDate(2026, 6, 30)}} << "Gen2"
            << "Gen1"
            << QByteArray("#tidora dates=dd/MM/yyyy gen=Gen2 parent=Gen1 deleted=" + kIdA.toLatin1()
                          + ":2026-06-30 deleted=" + kIdC.toLatin1() + ":2026-01-02");
        // A token that would break the header is not written.
        QTest::newRow("tokens that are not tokens")
            << TDays{{kIdB, QDate(2026, 6, 1)}} << "a b"
            << "p\nq"
            << QByteArray("#tidora dates=dd/MM/yyyy deleted=" + kIdB.toLatin1() + ":2026-06-01");
    }
    void writesTheHeader()
    {
        QFETCH(TDays, deleted);
        QFETCH(QString, gen);
        QFETCH(QString, parent);
        QFETCH(QByteArray, header);

        const TTaskList list = ListOf({TaskWithID("kept", kIdB)}, TombstonesOf(deleted));
        const QByteArray bytes = EncodeTaskLines(list, gen, parent);
        // The whole output is compared byte for byte: header, then colour, title, due date, start
        // date, recurrence and StableID separated by tabs, with a final newline. A change in field
        // order or line ending shows up here.
        QCOMPARE(bytes,
                 header + "\n1\tkept\t05/07/2026\t01/07/2026\t2w\t" + kIdB.toLatin1() + "\n");

        const TTaskFileText text = ReadTaskFileText(bytes);
        QCOMPARE(text.Tombstones, list.Tombstones());
        // A refused token reads back as empty, not as a damaged value. Written as it stands, "a b"
        // would split into two items at the space, and "p\nq" would end the header line early.
        QCOMPARE(text.Gen, IsHeaderToken(gen) ? gen : QString());
        QCOMPARE(text.Parent, IsHeaderToken(parent) ? parent : QString());
        QCOMPARE(text.Lines.size(), 1);
        // Older versions drop the header (it has no tab) and read the task alone.
        QVERIFY(!header.contains('\t'));
    }

    // Loading keeps the deletions of the last 180 days and drops the older ones; the save writes
    // the kept ones back as they were.
    void loadPrunesAndTheSaveKeeps()
    {
        TempHome home;
        // Ten in the morning, not midnight: the tombstone exactly 180 days old must survive
        // whatever the hour, because the age is counted in whole days.
        TPinnedClock clock(kToday.startOfDay().addSecs(10 * 3600));
        const QByteArray task = "1\tkept\t05/07/2026\t\t\t" + kIdC.toLatin1() + "\n";
        WriteAll(home.dataFolder() + "/tasks.tsv",
                 "#tidora dates=dd/MM/yyyy deleted=" + kIdA.toLatin1()
                     + ":2026-01-02 deleted=" + kIdB.toLatin1()
                     + ":2026-01-01 deleted=" + kIdC.toLatin1() + ":2025-06-01\n" + task);
        TTaskList list;
        QVERIFY(LoadTasks(list));
        // Ties the literal days above to the constant. kIdA, on 2 January, is the last day kept
        // and kIdB, on 1 January, is one day past it; if the constant changes, this line fails and
        // the days in the file must change too.
        QCOMPARE(kToday.addDays(-kTombstoneKeepDays), QDate(2026, 1, 2));
        QCOMPARE(list.Tombstones().HeaderItems(), QStringList{"deleted=" + kIdA + ":2026-01-02"});
        QCOMPARE(list.At(0).StableID, kIdC); // its tombstone was too old to count

        SaveTasks(list);
        // The pruned items are gone from the file as well, while the task line comes back byte for
        // byte, StableID included.
        QCOMPARE(ReadAll(GetTasksFilePath()),
                 "#tidora dates=dd/MM/yyyy deleted=" + kIdA.toLatin1() + ":2026-01-02\n" + task);
    }

    // A bulk deletion and a single one must each leave one tombstone per removed task, dated on
    // the day the clock shows.
    void deletionsAreRecorded()
    {
        TPinnedClock clock(kToday.startOfDay());
        const TTaskItem open = TaskWithID("open", kIdA);
        const TTaskItem done1 = TaskWithID("done 1", kIdB, 0);
        const TTaskItem done2 = TaskWithID("done 2", kIdC, 0);
        TTaskDocument doc;
        // kIdA starts with a tombstone three days old. DeleteCompleted must add kIdB and kIdC with
        // today's day and leave that older day untouched.
        doc.ResetForTesting(
            ListOf({done1, open, done2}, TombstonesOf({{kIdA, kToday.addDays(-3)}})));

        doc.DeleteCompleted();
        QCOMPARE(Titles(doc.Tasks()), QStringList{"open"});
        QCOMPARE(doc.Tasks().Tombstones().Days(),
                 (TDays{{kIdA, kToday.addDays(-3)}, {kIdB, kToday}, {kIdC, kToday}}));

        // Moving the clock to 2 July separates the next tombstone from those of the first
        // deletion, and shows that the day is read at the time of each deletion.
        clock.Set(kToday.addDays(1).startOfDay());
        const TTaskItem next = TaskWithID("next", NewStableID());
        doc.AddTask(next);
        QVERIFY(doc.DeleteTask(next.InternalID));
        QCOMPARE(doc.Tasks().Tombstones().DayOf(next.StableID), kToday.addDays(1));
        QVERIFY(!doc.DeleteTask(next.InternalID)); // gone: nothing more recorded
        // Four are kIdA, kIdB, kIdC and the StableID of "next"; the failed second deletion must
        // not add a fifth or fail silently with a true result.
        QCOMPARE(doc.Tasks().Tombstones().Count(), 4);
    }

    // An undo gives a deleted task back with all it had but its StableID; the deletion stays on
    // record. An undo that takes back an addition records a deletion of its own.
    void undoNeverRevivesAStableID()
    {
        TPinnedClock clock(kToday.startOfDay());
        const TTaskItem first = TaskWithID("first", kIdA);
        const TTaskItem done = TaskWithID("done", kIdB, 0);
        TTaskDocument doc;
        doc.ResetForTesting(ListOf({first, done}));

        // The two deletions empty the document in two steps, so the first undo returns "done"
        // alone at index 0, and the second returns "first" before it, moving "done" to index 1.
        QVERIFY(doc.DeleteTask(first.InternalID));
        doc.DeleteCompleted();
        QVERIFY(doc.Undo());
        const QString doneBack = doc.Tasks().At(0).StableID;
        QVERIFY(doc.Undo());
        // The older snapshot still holds "done" under kIdB, which is tombstoned. The second undo
        // must reuse the StableID given by the first one instead of making another, or one task
        // would change identity at every step.
        QCOMPARE(doc.Tasks().At(1).StableID, doneBack); // one identity for one comeback
        QCOMPARE(doc.Tasks().Count(), 2);
        for (int i = 0; i < 2; ++i) {
            const TTaskItem &back = doc.Tasks().At(i);
            CompareButStableID(back, i == 0 ? first : done);
            QVERIFY(IsStableID(back.StableID));
            QVERIFY(!doc.Tasks().Tombstones().Contains(back.StableID));
        }
        QVERIFY(doc.Tasks().At(0).StableID != doc.Tasks().At(1).StableID);
        QVERIFY(doc.Tasks().Tombstones().Contains(kIdA));
        QVERIFY(doc.Tasks().Tombstones().Contains(kIdB));

        // Undoing this addition removes kIdC from the list, which counts as a deletion on the
        // pinned day. The total of three is kIdA, kIdB and kIdC: the new StableIDs of the returned
        // tasks are alive and have no tombstone.
        const TTaskItem added = TaskWithID("added", kIdC);
        doc.AddTask(added);
        QVERIFY(doc.Undo());
        QCOMPARE(doc.Tasks().Count(), 2);
        QCOMPARE(doc.Tasks().Tombstones().DayOf(kIdC), kToday);
        QCOMPARE(doc.Tasks().Tombstones().Count(), 3);
    }

    // A load or a transfer's result brings the deletions of both sides, and a task whose
    // StableID either side deleted comes in under a new one. Tombstones past 180 days no longer
    // count.
    void loadAndTransferRenewTombstonedIDs_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::newRow("ReplaceAll") << false;
        QTest::newRow("ApplyTransferResult") << true;
    }
    void loadAndTransferRenewTombstonedIDs()
    {
        QFETCH(bool, transfer);
        TPinnedClock clock(kToday.startOfDay());
        const QString idOld = QStringLiteral("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee");
        TTaskDocument doc;
        // The document's own side holds one deletion from yesterday and one 181 days old, a day
        // past the limit. The second must neither survive the merge nor force a new StableID on an
        // incoming task.
        doc.ResetForTesting(
            ListOf({TaskWithID("here", kIdD)},
                   TombstonesOf({{kIdA, kToday.addDays(-1)},
                                 {idOld, kToday.addDays(-kTombstoneKeepDays - 1)}})));
        const TTaskItem deletedHere = TaskWithID("deleted here", kIdA);
        const TTaskItem deletedThere = TaskWithID("deleted there", kIdB);
        const TTaskItem living = TaskWithID("living", kIdC);
        const TTaskItem longAgo = TaskWithID("deleted long ago", idOld);
        // Each incoming task covers one case: kIdA is deleted only by the document, kIdB only by
        // the incoming list itself, kIdC by neither, and idOld only by the expired tombstone.
        const TTaskList incoming = ListOf({deletedHere, deletedThere, living, longAgo},
                                          TombstonesOf({{kIdB, kToday}, {kIdD, kToday}}));
        if (transfer) {
            int currentCount = -1;
            // The callback gets the document's current list to read and fills in the result;
            // returning true has it applied. The count starts at -1, so the check for 1 also
            // proves that the callback ran and saw the task "here".
            QVERIFY(doc.ApplyTransferResult([&](const TTaskList &current, TTaskList &result) {
                currentCount = current.Count();
                result = incoming;
                return true;
            }));
            QCOMPARE(currentCount, 1);
        } else {
            doc.ReplaceAll(incoming);
        }

        const TTaskList &list = doc.Tasks();
        // The result is the union of both sides without idOld. The day of kIdA stays yesterday:
        // merging does not date it anew.
        QCOMPARE(list.Tombstones().Days(),
                 (TDays{{kIdA, kToday.addDays(-1)}, {kIdB, kToday}, {kIdD, kToday}}));
        QCOMPARE(list.Count(), 4);
        for (int i = 0; i < 2; ++i) {
            CompareButStableID(list.At(i), incoming.At(i));
            QVERIFY(IsStableID(list.At(i).StableID));
            QVERIFY(!list.Tombstones().Contains(list.At(i).StableID));
        }
        // These two are compared whole, StableID included, so a renewal that touched tasks without
        // a valid tombstone would fail here.
        QCOMPARE(list.At(2), living);
        QCOMPARE(list.At(3), longAgo);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTombstones)
#include "tst_Tombstones.moc"
