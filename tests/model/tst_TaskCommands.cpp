// The task rules the window applies through the task document, aimed at a task by its identifier:
// the task found wherever the list has put it, one undo step and one change signal per command,
// and a task that has gone left alone.
#include "dates/StringHelper.h"
#include "model/TaskCommands.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "tests/common/TestEnv.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the task through the same tab-separated line that tasks are read from: colour, title, due
// date, start date, code. The two defaults leave their fields empty, but the tabs stay.
TTaskItem Make(int colour, const QString &title, const QString &due, const QString &start = {},
               const QString &code = {})
{
    // The colour goes in first, then one call fills the other four places in a single pass, so a
    // title holding a percent sign and a digit is not taken for a placeholder.
    TTaskItem task = TTaskItem::FromLine(
        QStringLiteral("%1\t%2\t%3\t%4\t%5").arg(colour).arg(title, due, start, code));
    return task;
}

// Three tasks; the one under test sits in the middle, then the list is reversed so that no
// index remembered before the reversal would find it.
struct TFixture {
    // Must stay the first member: the list reference and the spy are initialised from it, in order
    // of declaration.
    TTaskDocument doc;
    // Refers to the document's own list, so reading through it after a command shows the new
    // state.
    const TTaskList &list = doc.Tasks();
    qint64 id = 0;
    QSignalSpy changed{&doc, &TTaskDocument::Changed};
    explicit TFixture(const TTaskItem &task)
    {
        // The identifier is taken from the caller's task, and the copy added to the list keeps it;
        // that is how the task is found again after sorting.
        TTaskList start;
        start.Add(Make(1, QStringLiteral("first"), QStringLiteral("01/02/2026")));
        start.Add(task);
        start.Add(Make(2, QStringLiteral("last"), QStringLiteral("03/02/2026")));
        id = task.InternalID;
        start.Sort(TTaskCompareTitleDesc());
        doc.ResetForTesting(start);
        // Drops whatever the reset signalled, so a test counts only the signals of its own
        // commands.
        changed.clear();
    }
    // The identifiers the last change signal named.
    QVector<qint64> LastChanged() const
    {
        // The identifiers are the signal's first argument; with no signal yet the result is empty.
        return changed.isEmpty() ? QVector<qint64>()
                                 : changed.last().at(0).value<QVector<qint64>>();
    }
    // Looks the index up again on each call, so it holds wherever the task sits now. The task must
    // still be in the list.
    TTaskItem Task() const { return list.Item(IndexOfTaskID(list, id)); }
    // Joins the lines of all tasks but the one under test, to show that a command touched nothing
    // else. Sorting the lines makes the result independent of the list's order.
    QString Others() const
    {
        QStringList lines;
        for (int i = 0; i < list.Count(); ++i) {
            if (list.At(i).InternalID != id)
                lines << list.At(i).ToLine();
        }
        lines.sort();
        return lines.join(QLatin1Char('|'));
    }
};

// What Others() gives while the two neighbours are untouched; the closing tabs stand for their
// empty start date and code.
const QString kOthers = QStringLiteral("1\tfirst\t01/02/2026\t\t|2\tlast\t03/02/2026\t\t");

} // namespace

class TestTaskCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set for the whole process before the first test, so code that uses the default locale
        // does not depend on the machine's settings.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
    }

    // clang-format off
    void advanceAndStep_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("advanced"); // after Return / simulate-click
        QTest::addColumn<QString>("stepped");  // after a click on the square; empty: unchanged
        QTest::newRow("blue") << "1\tT\t10/03/2026\t\t" << "2\tT\t10/03/2026\t\t" << "2\tT\t10/03/2026\t\t";
        QTest::newRow("red completes") << "4\tT\t10/03/2026\t\t" << "0\tT\t10/03/2026\t\t" << "0\tT\t10/03/2026\t\t";
        QTest::newRow("gray reopens") << "0\tT\t10/03/2026\t\t" << "1\tT\t10/03/2026\t\t" << "1\tT\t10/03/2026\t\t";
        QTest::newRow("no colour") << "-1\tT\t10/03/2026\t\t" << "0\tT\t10/03/2026\t\t" << "0\tT\t10/03/2026\t\t";
        // A repeating task moves on instead of changing colour: with 1w both dates go seven days
        // ahead, 10 to 17 March and 9 to 16 March.
        QTest::newRow("green weekly") << "5\tT\t10/03/2026\t09/03/2026\t1w" << "5\tT\t17/03/2026\t16/03/2026\t1w" << "";
        // 31 January plus one month has no matching day, so the due date falls on the last day of
        // February, the 28th in 2026.
        QTest::newRow("green monthly") << "5\tT\t31/01/2026\t\t1m" << "5\tT\t28/02/2026\t\t1m" << "";
        QTest::newRow("out of range colour") << "9\tT\t10/03/2026\t\t2d" << "9\tT\t12/03/2026\t\t2d" << "";
    }
    // clang-format on

    void advanceAndStep()
    {
        QFETCH(QString, line);
        QFETCH(QString, advanced);
        QFETCH(QString, stepped);
        {
            // Each command gets its own fixture, so the second starts from the original line with
            // an empty undo history.
            TFixture fx(TTaskItem::FromLine(line));
            QVERIFY(fx.doc.Advance(fx.id));
            QCOMPARE(fx.Task().ToLine(), advanced);
            QCOMPARE(fx.Others(), kOthers);
            QCOMPARE(fx.doc.UndoDepth(), 1);
            QCOMPARE(fx.changed.count(), 1);
            QCOMPARE(fx.LastChanged(), QVector<qint64>{fx.id});
            QVERIFY(fx.doc.Undo());
            QCOMPARE(fx.Task().ToLine(), line);
            QCOMPARE(fx.doc.UndoDepth(), 0);
            // Undo signals a change as well, hence two signals for one command and its undo.
            QCOMPARE(fx.changed.count(), 2);
        }
        {
            TFixture fx(TTaskItem::FromLine(line));
            // An empty third column means the click is refused: the call returns false, the line
            // stays as it was, and neither an undo step nor a signal is added.
            QCOMPARE(fx.doc.StepColour(fx.id), !stepped.isEmpty());
            QCOMPARE(fx.Task().ToLine(), stepped.isEmpty() ? line : stepped);
            QCOMPARE(fx.Others(), kOthers);
            QCOMPARE(fx.doc.UndoDepth(), stepped.isEmpty() ? 0 : 1);
            QCOMPARE(fx.changed.count(), stepped.isEmpty() ? 0 : 1);
        }
    }

    void redateAndPostpone()
    {
        TFixture fx(Make(3, QStringLiteral("Hearing"), QStringLiteral("10/03/2026"),
                         QStringLiteral("01/03/2026")));
        QVERIFY(fx.doc.Redate(fx.id, TTaskDateField::Due, QDate(2026, 4, 2)));
        QCOMPARE(fx.Task().DueDate, QStringLiteral("02/04/2026"));
        QVERIFY(fx.doc.Redate(fx.id, TTaskDateField::Start, QDate(2026, 3, 20)));
        QVERIFY(fx.doc.Postpone(fx.id, 2, QStringLiteral("w")));
        // Two weeks are added to both dates as re-dated above: 2 April becomes 16 April, and 20
        // March becomes 3 April.
        QCOMPARE(fx.Task().ToLine(), QStringLiteral("3\tHearing\t16/04/2026\t03/04/2026\t"));
        QCOMPARE(fx.Others(), kOthers);
        QCOMPARE(fx.doc.UndoDepth(), 3);
        QCOMPARE(fx.changed.count(), 3);
        // An unknown unit keeps the dates; the command still counts as one step.
        QVERIFY(fx.doc.Postpone(fx.id, 1, QStringLiteral("x")));
        QCOMPARE(fx.Task().ToLine(), QStringLiteral("3\tHearing\t16/04/2026\t03/04/2026\t"));
        QCOMPARE(fx.doc.UndoDepth(), 4);
        // The rule itself tells the old date text.
        TTaskList list = fx.list;
        QString old;
        // Works on a copy of the list, so the document and its undo history are not involved; the
        // previous text comes back through the last argument.
        QVERIFY(RedateTask(list, fx.id, TTaskDateField::Due, QDate(2026, 5, 1), &old));
        QCOMPARE(old, QStringLiteral("16/04/2026"));
    }

    // Re-dating keeps a time of day after the old date (a phone's timed due date) and drops
    // what follows text that is not a date; undo gives the old text back.
    void redateKeepsTheTimeOfDay_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The field travels through the table as an int and is cast back to the enum in the test.
        const int due = int(TTaskDateField::Due), start = int(TTaskDateField::Start);
        QTest::newRow("due with time") << due << "26/12/2026 15:00"
                                       << "02/01/2027 15:00";
        QTest::newRow("seconds") << due << "26/12/2026 15:00:30"
                                 << "02/01/2027 15:00:30";
        QTest::newRow("start with time") << start << "20/12/2026 08:30"
                                         << "02/01/2027 08:30";
        QTest::newRow("date only") << due << "26/12/2026"
                                   << "02/01/2027";
        QTest::newRow("empty") << start << ""
                               << "02/01/2027";
        // The time is kept only behind a real date, so here the whole text gives way to the new
        // date.
        QTest::newRow("not a date") << due << "soon 15:00"
                                    << "02/01/2027";
    }

    void redateKeepsTheTimeOfDay()
    {
        QFETCH(int, field);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const auto which = TTaskDateField(field);
        // Starts with two valid dates, then overwrites the one under test with the row's text; the
        // other keeps its date.
        TTaskItem task = Make(1, QStringLiteral("Brief"), QStringLiteral("26/12/2026"),
                              QStringLiteral("20/12/2026"));
        (which == TTaskDateField::Due ? task.DueDate : task.StartDate) = before;
        TFixture fx(task);
        // Fetches the task anew on each call, so the same check serves after the command and after
        // the undo.
        const auto text = [&] {
            return which == TTaskDateField::Due ? fx.Task().DueDate : fx.Task().StartDate;
        };
        QVERIFY(fx.doc.Redate(fx.id, which, QDate(2027, 1, 2)));
        QCOMPARE(text(), after);
        QCOMPARE(fx.Others(), kOthers);
        QVERIFY(fx.doc.Undo());
        QCOMPARE(text(), before);
    }

    void aTaskThatHasGoneIsLeftAlone()
    {
        TFixture fx(Make(1, QStringLiteral("Gone"), QStringLiteral("10/03/2026")));
        QVERIFY(fx.doc.DeleteTask(fx.id));
        // The deletion itself left an undo step and a signal; both are cleared so that the zeros
        // below speak for the refused commands alone.
        fx.doc.ClearUndoForTesting();
        fx.changed.clear();
        const qint64 id = fx.id;
        QVERIFY(!fx.doc.Advance(id));
        QVERIFY(!fx.doc.StepColour(id));
        QVERIFY(!fx.doc.Redate(id, TTaskDateField::Due, QDate(2026, 1, 1)));
        QVERIFY(!fx.doc.Postpone(id, 1, QStringLiteral("d")));
        QVERIFY(!fx.doc.DeleteTask(id));
        QVERIFY(!fx.doc.SavePopup(id, TTaskEdit(), false, QString(), QString()));
        QCOMPARE(fx.doc.UndoDepth(), 0);
        QCOMPARE(fx.changed.count(), 0);
        QCOMPARE(fx.list.Count(), 2);
    }

    void deleteCompletedKeepsTheOpenOnes()
    {
        TempHome home;
        TTaskList start;
        // Three of the six have colour 0, which marks a completed task; 1, 5 and -1 must survive,
        // so no colour at all counts as open.
        for (int colour : {0, 1, 0, 5, 0, -1})
            start.Add(Make(colour, QStringLiteral("t%1").arg(start.Count()),
                           QStringLiteral("10/03/2026")));
        TTaskDocument doc;
        doc.ResetForTesting(start);
        // Created after the reset, so it starts at zero. The three removals then make one signal
        // and one undo step together.
        QSignalSpy changed(&doc, &TTaskDocument::Changed);
        doc.DeleteCompleted();
        const TTaskList &list = doc.Tasks();
        QCOMPARE(list.Count(), 3);
        for (int i = 0; i < list.Count(); ++i)
            QVERIFY(list.At(i).ImageIndex != 0);
        QCOMPARE(doc.UndoDepth(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).value<QVector<qint64>>().size(), 3);
        doc.DeleteCompleted(); // none completed: still one step
        QCOMPARE(doc.UndoDepth(), 2);
    }

    void wizardLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF, none after the last")
            << QByteArray("a;1\r\nb;2") << QStringList{"a;1", "b;2"};
        // A break ends a line rather than starting another, so there is no empty third entry.
        QTest::newRow("final break adds nothing")
            << QByteArray("a;1\nb;2\n") << QStringList{"a;1", "b;2"};
        // The literal is split after the mark because a hex escape takes in every hex digit that
        // follows, and the F of the name is one. The mark itself is dropped from the first line,
        // and a lone CR ends a line.
        QTest::newRow("UTF-8 mark and CR") << QByteArray("\xEF\xBB\xBF"
                                                         "Forl\xC3\xAC"
                                                         ";1\rb")
                                           << QStringList{QStringLiteral("Forlì;1"), "b"};
        // An empty file gives no lines at all, not one empty line.
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }

    void wizardLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wizard.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out the buffered bytes before the reader opens the same path.
        file.close();
        QCOMPARE(ReadWizardLines(path), lines);
        // A missing file is an error and throws, unlike an empty one, which gives an empty list.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 ReadWizardLines(dir.filePath(QStringLiteral("missing.csv"))));
    }
};

QTEST_GUILESS_MAIN(TestTaskCommands)
#include "tst_TaskCommands.moc"
