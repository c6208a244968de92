// What another program writes into tasks.tsv while the window runs: the next write finds it,
// keeps it in a backup and brings it into the list (one undo step), so neither side's change is
// lost.
#include "tests/ui/edit/EditTestSupport.h"

#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "model/TaskMerge.h"
#include "model/TaskWriter.h"
#include "settings/LangHelper.h"
#include "ui/NoticeArea.h"

#include <QDir>

namespace {

// Alpha (blue), Beta (yellow), Gamma (orange), written as an earlier version did (no identities).
QByteArray Tasks()
{
    return TaskLine(1, QStringLiteral("Alpha"), Day(0))
        + TaskLine(2, QStringLiteral("Beta"), Day(1))
        + TaskLine(3, QStringLiteral("Gamma"), Day(2));
}

// The tasks of file contents, or of the list, as sorted lines without identities.
QStringList LinesOf(const TTaskList &list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i) {
        TTaskItem task = list.At(i);
        task.StableID.clear();
        lines << task.ToLine();
    }
    lines.sort();
    return lines;
}
QStringList FileLines(const QString &path)
{
    return LinesOf(TaskListOfFileBytes(ReadAll(path)));
}

QStringList SortedTitles()
{
    QStringList titles;
    for (int i = 0; i < TaskList().Count(); ++i)
        titles << TaskList().At(i).Title;
    titles.sort();
    return titles;
}

QStringList BackupsHolding(const QString &folder, const QByteArray &bytes)
{
    QStringList found;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("tasks_*.tsv")}))
        if (ReadAll(folder + u'/' + name) == bytes)
            found << name;
    return found;
}

QByteArray WithoutLine(const QByteArray &bytes, const QByteArray &part)
{
    QByteArray kept;
    for (const QByteArray &line : bytes.split('\n'))
        if (!line.isEmpty() && !line.contains(part))
            kept += line + '\n';
    return kept;
}

} // namespace

class TestOutsideEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
    }

    // The window writes Beta's new colour; another program then edits the file while the writer
    // is idle; then Alpha's colour is changed in the window. Both changes end in the list and on
    // disk, the outside version in a backup, and one Ctrl+Z takes back what came from outside.
    void outsideEditThenWindowEdit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("betaColour");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("undoable");
        const QString merged = QStringLiteral(
            "tasks.tsv was changed by another program; its changes are in the list");
        QTest::newRow("line added")
            << "added" << QStringList{"Alpha", "Beta", "Gamma", "Outside"} << 3 << merged << true;
        QTest::newRow("line changed")
            << "changed" << QStringList{"Alpha", "Beta outside", "Gamma"} << 3 << merged << true;
        QTest::newRow("line deleted")
            << "deleted" << QStringList{"Alpha", "Beta"} << 3 << merged << true;
        // The start's file, which the first write backed up: Beta's colour goes back.
        QTest::newRow("backup restored") << "restored" << QStringList{"Alpha", "Beta", "Gamma"} << 2
                                         << "tasks.tsv was replaced by the backup tasks_" << true;
        QTest::newRow("not a task file")
            << "notes" << QStringList{"Alpha", "Beta", "Gamma"} << 3
            << "tasks.tsv was changed by another program but is not a task list: it is kept as "
               "tasks_"
            << false;
    }
    void outsideEditThenWindowEdit()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, titles);
        QFETCH(int, betaColour);
        QFETCH(QString, notice);
        QFETCH(bool, undoable);

        TWindowFixture fx(Tasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        const QString folder = fx.home.dataFolder();
        const QString path = fx.dataFile(QStringLiteral("tasks.tsv"));
        ClickRow(form, QStringLiteral("Beta"), "Image");
        QCOMPARE(Task(QStringLiteral("Beta")).ImageIndex, 3);
        QTRY_COMPARE(FileLines(path), LinesOf(TaskList()));
        QTRY_VERIFY(TaskWriter().WritesFinished() > 0);
        TaskWriter().Flush();

        const QByteArray ours = ReadAll(path);
        QByteArray theirs;
        if (kind == QLatin1String("added"))
            theirs = ours + TaskLine(2, QStringLiteral("Outside"), Day(3));
        else if (kind == QLatin1String("changed"))
            theirs = QByteArray(ours).replace("\tBeta\t", "\tBeta outside\t");
        else if (kind == QLatin1String("deleted"))
            theirs = WithoutLine(ours, "\tGamma\t");
        else if (kind == QLatin1String("restored"))
            theirs = Tasks();
        else
            theirs = "shopping\nmilk, eggs\n";
        if (kind == QLatin1String("restored"))
            QCOMPARE(BackupsHolding(folder, theirs).size(), 1); // the start's file
        QVERIFY(WriteAll(path, theirs));

        const int depth = UndoStackDepth();
        ClickRow(form, QStringLiteral("Alpha"), "Image");
        QCOMPARE(UndoStackDepth(), depth + 1);
        QTRY_VERIFY_WITH_TIMEOUT(SortedTitles() == titles, 5000);
        QTRY_COMPARE(FileLines(path), LinesOf(TaskList()));
        QCOMPARE(Task(QStringLiteral("Alpha")).ImageIndex, 2);
        QCOMPARE(Task(titles.at(1)).ImageIndex, betaColour);
        QVERIFY(!BackupsHolding(folder, theirs).isEmpty());
        auto *notices = form.findChild<TNoticeArea *>();
        QVERIFY(notices);
        QVERIFY2(notices->Text(QStringLiteral("outsideEdit")).startsWith(notice),
                 qPrintable(notices->Text(QStringLiteral("outsideEdit"))));
        QCOMPARE(UndoStackDepth(), depth + 1 + (undoable ? 1 : 0));
        if (!undoable)
            return;

        // One step back: the list before the outside version came in, the window's edit kept;
        // written without another outside change being found.
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(SortedTitles(), QStringList({"Alpha", "Beta", "Gamma"}));
        QCOMPARE(Task(QStringLiteral("Alpha")).ImageIndex, 2);
        QCOMPARE(Task(QStringLiteral("Beta")).ImageIndex, 3);
        QTRY_COMPARE(FileLines(path), LinesOf(TaskList()));
        QVERIFY(!TaskWriter().OutsideChangeHeld());
    }
};

QTEST_MAIN(TestOutsideEdits)
#include "tst_OutsideEdits.moc"
