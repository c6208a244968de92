// The undo stack, and the two date moves that push onto it: next occurrence and postponement.
#include "dates/StringHelper.h"
#include "model/ListOperations.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "model/UndoRedoHelper.h"
#include "settings/LangHelper.h"
#include "tests/common/TestEnv.h"
#include "tests/model/ModelTestSupport.h"

#include <QLocale>
#include <QTest>

// Two undo stacks are in play. The member is driven directly by the stack tests, while the move
// tests look at the program-wide one behind TaskDocument() through UndoStackDepth(). Both outlive
// a single slot, so init has to empty them.
class TestUndoAndMoves : public QObject
{
    Q_OBJECT

    TUndoStack undo;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
    }

    // Qt Test calls this before every slot and every data row, so each row of the tables below
    // starts with both stacks empty.
    void init()
    {
        undo.Clear();
        TaskDocument().ResetForTesting();
    }

    // Also runs after a failed check, so tasks left in the shared document by a test that stopped
    // halfway do not outlive it.
    void cleanup() { TaskDocument().ResetForTesting(); }

    void addDeleteUndoUndo()
    {
        TempHome home;
        TMessageCapture capture;
        TTaskList list;
        list.Add(MakeTask("existing", "01/01/2026"));
        // A snapshot is pushed before the change it protects: this one holds "existing" alone, the
        // next holds both tasks, and the undos return them in reverse.
        undo.Push(list);
        list.Add(MakeTask("added", "02/01/2026"));
        undo.Push(list);
        list.Delete(1);
        QCOMPARE(capture.logged, (QStringList{"Added an undo snapshot", "Added an undo snapshot"}));

        undo.Undo(list);
        QCOMPARE(Titles(list), (QStringList{"existing", "added"}));
        undo.Undo(list);
        QCOMPARE(Titles(list), QStringList{"existing"});
        QCOMPARE(undo.Depth(), 0);
        undo.Undo(list); // nothing left: nothing happens, nothing is logged
        QCOMPARE(Titles(list), QStringList{"existing"});
        // Still two: only the pushes log a message; neither the two real undos nor the empty one
        // adds to it.
        QCOMPARE(capture.logged.size(), 2);
    }

    // The snapshot must bring back the InternalID with the title and the position, since callers
    // look tasks up by InternalID after an undo.
    void editedTaskKeepsItsIdentifier()
    {
        TempHome home;
        TTaskList list;
        list.Add(MakeTask("a", "01/01/2026"));
        list.Add(MakeTask("b", "01/01/2026"));
        const qint64 id = list.At(1).InternalID;
        undo.Push(list);
        TTaskItem task = list.Item(1);
        task.Title = "edited";
        list.SetItem(1, task);
        // Sorting after the edit means the undo has to restore the order too, not just the fields
        // of the item at index 1.
        list.Sort(TTaskCompareTitleDesc());
        undo.Undo(list);
        QCOMPARE(IndexOfTaskID(list, id), 1);
        QCOMPARE(list.At(1).Title, QStringLiteral("b"));
    }

    // One undo drops the restored snapshot, and the oldest too while 100 or more are left.
    void trimming_data()
    {
        QTest::addColumn<int>("pushed");
        QTest::addColumn<int>("left");
        // From 150, the restored snapshot goes and leaves 149; that is 100 or more, so the oldest
        // goes too and leaves 148. At 101 the 100 left still trigger the second drop, giving 99;
        // at 100 the 99 left do not, giving 99 again. Push does not trim, or 150 could never be
        // reached.
        QTest::newRow("150") << 150 << 148;
        QTest::newRow("101") << 101 << 99;
        QTest::newRow("100") << 100 << 99;
        QTest::newRow("1") << 1 << 0;
    }
    void trimming()
    {
        TempHome home;
        QFETCH(int, pushed);
        TTaskList list;
        // The push follows each addition, so the snapshots hold 1, 2, 3 and so on up to the pushed
        // number of tasks, and a task count tells which snapshot was restored.
        for (int i = 0; i < pushed; ++i) {
            list.Add(MakeTask(QString::number(i), "01/01/2026"));
            undo.Push(list);
        }
        undo.Undo(list);
        QCOMPARE(undo.Depth(), Fetch<int>("left"));
        QCOMPARE(list.Count(), pushed); // the newest snapshot held all of them
        if (pushed == 150) {
            // Every undo that leaves 100 or more also drops the oldest: undoing to the bottom
            // ends at the snapshot of 26 tasks (the ones of 1 to 25 tasks were dropped).
            while (undo.Depth() > 0)
                undo.Undo(list);
            // The first 25 undos lower the depth by two each, from 150 to 100, and drop the
            // snapshots of 1 to 25 tasks. From there each undo removes only the one it restores,
            // so the last is the snapshot of 26.
            QCOMPARE(list.Count(), 26);
        }
    }

    // clang-format off
    void moves_data()
    {
        QTest::addColumn<QString>("operation"); // "next" or "<count> <unit>"
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("newDue");
        QTest::addColumn<QString>("newStart");
        // 2026 is not a leap year, so 31 January plus one month stops at 28 February instead of
        // running over into March.
        QTest::newRow("month end clamps") << "next" << "1m" << "31/01/2026" << "" << "28/02/2026" << "";
        // Both dates move by the same 14 days, so the seven days between start and due are kept.
        QTest::newRow("two weeks, both dates") << "next" << "2w" << "10/03/2026" << "03/03/2026" << "24/03/2026" << "17/03/2026";
        QTest::newRow("capital unit from a file") << "next" << "2W" << "10/03/2026" << "" << "24/03/2026" << "";
        // 29 February 2028 has no counterpart in 2029, so years clamp to the month's end as months
        // do.
        QTest::newRow("years as a") << "next" << "1a" << "29/02/2028" << "" << "28/02/2029" << "";
        QTest::newRow("only the first letter counts") << "next" << "3dx" << "10/03/2026" << "" << "13/03/2026" << "";
        // An unknown unit after a valid count is not an error: the dates stay. An empty code and
        // bare digits behave the same way, unlike a code that starts with a letter, which throws.
        QTest::newRow("unknown unit keeps the dates") << "next" << "3x" << "10/03/2026" << "" << "10/03/2026" << "";
        QTest::newRow("zero period rewrites") << "next" << "0d" << "10/03/2026" << "" << "10/03/2026" << "";
        QTest::newRow("empty code") << "next" << "" << "10/03/2026" << "" << "10/03/2026" << "";
        QTest::newRow("digits only") << "next" << "7" << "10/03/2026" << "" << "10/03/2026" << "";
        // A negative count moves back; the start date crosses from 3 March to 24 February.
        QTest::newRow("anticipate a week") << "-1 w" << "" << "10/03/2026" << "03/03/2026" << "03/03/2026" << "24/02/2026";
        QTest::newRow("postpone days, Italian letter") << "7 g" << "" << "28/12/2026" << "" << "04/01/2027" << "";
        QTest::newRow("postpone unknown unit") << "7 x" << "" << "10/03/2026" << "01/03/2026" << "10/03/2026" << "01/03/2026";
        // The task's own code, 1w, plays no part in a postponement: the due date moves by the
        // month asked for, clamped to 30 April.
        QTest::newRow("postpone a month") << "1 m" << "1w" << "31/03/2026" << "" << "30/04/2026" << "";
    }
    // clang-format on
    void moves()
    {
        TempHome home;
        QFETCH(QString, operation);
        QFETCH(QString, due);
        QFETCH(QString, start);
        TTaskList list;
        list.Add(MakeTask("other", "01/01/2026"));
        const TTaskItem before = MakeTask("moving", due, start, 5, Fetch<QString>("code"));
        list.Add(before);
        // Copied before the move so that the document can later start from the same tasks, with
        // the same InternalID that Advance and Postpone look up.
        const TTaskList unmoved = list;
        // "next" splits into a single part, so parts[1] may be read only in the postponement
        // branch.
        const QStringList parts = operation.split(' ');
        if (operation == "next")
            ApplyRecurrence(list, 1);
        else
            PostponeTask(list, 1, parts[0].toInt(), parts[1]);
        QCOMPARE(list.At(1).DueDate, Fetch<QString>("newDue"));
        QCOMPARE(list.At(1).StartDate, Fetch<QString>("newStart"));
        QCOMPARE(list.At(1).ImageIndex, 5);
        // The code keeps its text as it was, so a capital unit such as 2W is not rewritten by the
        // move.
        QCOMPARE(list.At(1).Recurring, before.Recurring);
        // The rule leaves the program's history alone: its document takes the one snapshot,
        // and undoing that brings the dates back.
        QCOMPARE(UndoStackDepth(), 0);
        TaskDocument().ResetForTesting(unmoved);
        if (operation == "next")
            QVERIFY(TaskDocument().Advance(before.InternalID)); // green and recurring: next date
        else
            QVERIFY(TaskDocument().Postpone(before.InternalID, parts[0].toInt(), parts[1]));
        // The document must reach the same task as the plain function called on the list. One
        // snapshot is expected even in rows where the dates do not change, such as the unknown
        // unit.
        QCOMPARE(TaskDocument().Tasks().At(1), list.At(1));
        QCOMPARE(UndoStackDepth(), 1);
        QVERIFY(TaskDocument().Undo());
        QCOMPARE(TaskDocument().Tasks().At(1), before);
        QCOMPARE(UndoStackDepth(), 0);
    }

    // Conversion and index errors reach the caller after the snapshot; the task stays as it was.
    // clang-format off
    void errors_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("indexError");
        QTest::newRow("code starts with a letter") << "next" << "w2" << "10/03/2026" << "" << 0 << false;
        // The digits are well formed, but 99999999999 is above 2147483647, the largest 32-bit
        // signed value, so the conversion itself fails.
        QTest::newRow("count beyond 32 bits") << "next" << "99999999999d" << "10/03/2026" << "" << 0 << false;
        QTest::newRow("due date does not parse") << "next" << "1d" << "31/02/2026" << "" << 0 << false;
        // The due date is valid and only the start date fails; the final comparison then shows
        // that the due date was not moved on its own.
        QTest::newRow("start date does not parse") << "2 d" << "" << "10/03/2026" << "soon" << 0 << false;
        // A move out of the years 1 to 9999 would store a date that never reads back.
        QTest::newRow("postpone 8000 years") << "8000 y" << "" << "10/03/2026" << "03/03/2026" << 0 << false;
        QTest::newRow("anticipate 3000 years") << "-3000 a" << "" << "10/03/2026" << "" << 0 << false;
        QTest::newRow("postpone the largest count of days") << "2147483647 d" << "" << "10/03/2026" << "" << 0 << false;
        // The count fits in 32 bits, but seven times it does not. It must end in EConvertError,
        // not wrap round to some plausible date.
        QTest::newRow("postpone the largest count of weeks") << "2147483647 w" << "" << "10/03/2026" << "" << 0 << false;
        QTest::newRow("postpone the largest count of months") << "2147483647 m" << "" << "10/03/2026" << "" << 0 << false;
        // The due date alone could move, to 01/01/0001, the first day allowed. The start date
        // would fall before it, so the whole move is refused.
        QTest::newRow("start date falls before year 1") << "-1 d" << "" << "02/01/0001" << "01/01/0001" << 0 << false;
        QTest::newRow("code 8000y from a file") << "next" << "8000y" << "10/03/2026" << "" << 0 << false;
        QTest::newRow("code 2147483647m from a file") << "next" << "2147483647m" << "10/03/2026" << "" << 0 << false;
        QTest::newRow("code 1d on the last day") << "next" << "1d" << "31/12/9999" << "" << 0 << false;
        // The list holds one task, so index 1 is the first one past the end; the next row uses -1
        // for the other side.
        QTest::newRow("postpone past the end") << "2 d" << "" << "10/03/2026" << "" << 1 << true;
        QTest::newRow("recurrence past the end") << "next" << "1d" << "10/03/2026" << "" << -1 << true;
    }
    // clang-format on
    void errors()
    {
        TempHome home;
        QFETCH(QString, operation);
        QFETCH(int, index);
        TTaskList list;
        const TTaskItem before = MakeTask("t", Fetch<QString>("due"), Fetch<QString>("start"), 5,
                                          Fetch<QString>("code"));
        list.Add(before);
        // Wrapped in a lambda so that the call happens inside the exception macro, and both kinds
        // of expected error share the same code.
        auto run = [&] {
            if (operation == "next")
                ApplyRecurrence(list, index);
            else
                PostponeTask(list, index, operation.split(' ')[0].toInt(), operation.split(' ')[1]);
        };
        if (Fetch<bool>("indexError"))
            QVERIFY_THROWS_EXCEPTION(std::out_of_range, run());
        else
            QVERIFY_THROWS_EXCEPTION(EConvertError, run());
        // Checked after either exception: a move that fails must leave both dates, the code and
        // the colour as they were.
        QCOMPARE(list.At(0), before);
    }
};

QTEST_GUILESS_MAIN(TestUndoAndMoves)
#include "tst_UndoAndMoves.moc"
