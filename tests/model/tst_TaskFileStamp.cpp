// The task file's stamp (what this program last read or wrote there) and the writer's check of it
// before each write.
#include "tests/common/TestEnv.h"
#include "tests/model/ModelTestSupport.h"

#include "model/FileHelper.h"
#include "model/OutsideEdits.h"
#include "model/TaskFileHelper.h"
#include "model/TaskFileStamp.h"
#include "model/TaskWriter.h"
#include "settings/LangHelper.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace {

using TState = TTaskFileStamp::TState;

// Sets the modification time by hand, so that a test can tell an untouched file from a touched one
// without waiting for the clock. A failed QVERIFY returns from this helper only; the calling test
// is marked failed but runs on.
void SetTime(const QString &path, const QDateTime &time)
{
    // Setting a file time needs an open file, and ReadWrite opens it without emptying it as
    // WriteOnly alone would.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

TTaskList ListOf(const QStringList &titles)
{
    TTaskList list;
    for (const QString &title : titles)
        list.Add(MakeTask(title, QStringLiteral("01/05/2026")));
    return list;
}

bool BackupHolds(const QString &folder, const QByteArray &bytes)
{
    for (const QString &name : QDir(folder).entryList({QStringLiteral("tasks_*.tsv")}))
        if (ReadAll(folder + u'/' + name) == bytes)
            return true;
    return false;
}

} // namespace

class TestTaskFileStamp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fixed here so that code using the default locale gives the same results on every
        // machine.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
    }

    // A stamp of "1\tA\t01/05/2026\t\t\n" at a fixed time, against the file after a change.
    void compare_data()
    {
        QTest::addColumn<QByteArray>("after"); // null: the file removed
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<int>("expected");
        const QByteArray line = "1\tA\t01/05/2026\t\t\n";
        QTest::newRow("untouched") << line << 0 << int(TState::Same);
        QTest::newRow("saved unchanged later") << line << 60 << int(TState::Touched);
        // Size and time both match the stamp here, so only the bytes themselves can show the
        // change from A to B.
        QTest::newRow("same size, other bytes, same time")
            << QByteArray("1\tB\t01/05/2026\t\t\n") << 0 << int(TState::Changed);
        QTest::newRow("a line added") << line + line << 60 << int(TState::Changed);
        // Empty but not null: compare() tests isNull(), so this row writes a file of no bytes,
        // while the next one removes the file.
        QTest::newRow("emptied") << QByteArray("") << 60 << int(TState::Changed);
        QTest::newRow("removed") << QByteArray() << 0 << int(TState::Removed);
    }
    void compare()
    {
        QFETCH(QByteArray, after);
        QFETCH(int, secondsLater);
        QFETCH(int, expected);
        TempHome home;
        const QString path = home.path() + QStringLiteral("/tasks.tsv");
        const QDateTime then(QDate(2026, 4, 5), QTime(9, 30));
        QVERIFY(WriteAll(path, "1\tA\t01/05/2026\t\t\n"));
        SetTime(path, then);
        const TTaskFileStamp stamp = TTaskFileStamp::OfFile(path);
        QVERIFY(stamp.IsKnown() && !stamp.IsMissing());
        if (after.isNull()) {
            QVERIFY(QFile::remove(path));
        } else {
            QVERIFY(WriteAll(path, after));
            // Needed even for 0 seconds, because WriteAll has just given the file the current
            // time. With 60 the file reads 09:31 against the stamp's 09:30.
            SetTime(path, then.addSecs(secondsLater));
        }
        // Compare also hands back the bytes it found, which must be the file's whole contents, or
        // nothing once the file is gone.
        QByteArray read;
        QCOMPARE(int(stamp.Compare(&read)), expected);
        QCOMPARE(read, after.isNull() ? QByteArray() : after);
    }

    // No file at the load: one made since is a change; none still is not.
    void missingFile()
    {
        TempHome home;
        const QString path = home.path() + QStringLiteral("/tasks.tsv");
        const TTaskFileStamp stamp = TTaskFileStamp::OfFile(path);
        // A missing file is still something known, unlike the default stamp at the end of this
        // test, which has no file to speak of.
        QVERIFY(stamp.IsKnown() && stamp.IsMissing());
        QCOMPARE(stamp.Compare(), TState::Same);
        QVERIFY(WriteAll(path, ""));
        QCOMPARE(stamp.Compare(), TState::Changed);
        QCOMPARE(TTaskFileStamp().Compare(), TState::Same); // knows nothing: nothing to say
    }

    // While watching, the worker writes over a file that was only touched, but not over one
    // another program changed: nothing is written, the change is reported once, and writes go on
    // once it has been brought in.
    void writerChecksBeforeEachWrite()
    {
        TempHome home;
        const QString path = GetTasksFilePath();
        TTaskWriter writer;
        writer.SetWatchingOutsideChanges(true);
        QSignalSpy outside(&writer, &TTaskWriter::OutsideChange);
        QSignalSpy written(&writer, &TTaskWriter::Written);
        QVERIFY(writer.WriteNow(ListOf({"A"})));
        QCOMPARE(writer.Stamp().Path(), path);

        // An hour ahead, the time no longer matches the stamp but the bytes do, so the save below
        // must go through without a report.
        SetTime(path, QDateTime::currentDateTime().addSecs(3600));
        writer.Save(ListOf({"A", "B"}));
        QTRY_COMPARE(written.size(), 1);
        QCOMPARE(outside.size(), 0);
        QCOMPARE(LinesOfFile(path), QStringList({"A", "B"}));

        const QByteArray theirs = ReadAll(path) + "3\tTheirs\t02/05/2026\t\t\n";
        QVERIFY(WriteAll(path, theirs));
        // Two saves meet the same outside change, each flushed so that it is dealt with before the
        // next step; together they may give one report only.
        writer.Save(ListOf({"A", "B", "C"}));
        writer.Flush();
        writer.Save(ListOf({"A", "B", "C", "D"}));
        writer.Flush();
        QTRY_COMPARE(outside.size(), 1);
        QCOMPARE(outside.at(0).at(0).toBool(), false);
        QVERIFY(writer.OutsideChangeHeld());
        // Delivers any signal still queued, so that a Written sent by mistake would be counted by
        // the next check.
        QCoreApplication::processEvents();
        QCOMPARE(written.size(), 1);
        QCOMPARE(ReadAll(path), theirs);

        // The stamp is taken from the file as it now stands and the list becomes the new base, so
        // the next save finds the file as expected and writes again.
        writer.AcceptOutsideVersion(TTaskFileStamp::OfFile(path), ListOf({"A", "B", "Theirs"}));
        QCOMPARE(writer.Base().Count(), 3);
        writer.Save(ListOf({"A", "B", "Theirs", "C"}));
        QTRY_COMPARE(written.size(), 2);
        QCOMPARE(LinesOfFile(path), QStringList({"A", "B", "Theirs", "C"}));
        QCOMPARE(outside.size(), 1);
    }

    // The quit's write asks at once; when nobody brings the change in, the outside version is
    // backed up before the list goes over it. Not watching, the file is written as before.
    void quitWriteKeepsAnUnhandledChangeInABackup()
    {
        TempHome home;
        const QString path = GetTasksFilePath();
        TTaskWriter writer;
        writer.SetWatchingOutsideChanges(true);
        QSignalSpy outside(&writer, &TTaskWriter::OutsideChange);
        QVERIFY(writer.WriteNow(ListOf({"A"})));
        const QByteArray theirs = "1\tTheirs\t02/05/2026\t\t\n";
        QVERIFY(WriteAll(path, theirs));
        QVERIFY(writer.WriteNow(ListOf({"A", "B"})));
        // Checked without waiting: the signal must have come by the time WriteNow returns. Its
        // argument is true here and false for the background saves of the test above.
        QCOMPARE(outside.size(), 1);
        QCOMPARE(outside.at(0).at(0).toBool(), true);
        QVERIFY(BackupHolds(GetDataFolder(), theirs));
        QCOMPARE(LinesOfFile(path), QStringList({"A", "B"}));

        writer.SetWatchingOutsideChanges(false);
        // The file differs from the last write again, but with watching off the count of reports
        // stays at 1.
        QVERIFY(WriteAll(path, theirs + theirs));
        QVERIFY(writer.WriteNow(ListOf({"C"})));
        QCOMPARE(outside.size(), 1);
        QCOMPARE(LinesOfFile(path), QStringList({"C"}));
    }

    void readsAsTaskFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("blank lines only") << QByteArray("\n\r\n") << false;
        QTest::newRow("tasks, no final line break") << QByteArray("1\tA\t01/05/2026\t\t") << true;
        QTest::newRow("header, a line edited into no task")
            << QByteArray("#tidora dates=dd/MM/yyyy\n1\tA\t01/05/2026\t\t\nnot a task\n") << true;
        QTest::newRow("notes") << QByteArray("shopping\nmilk, eggs\n") << false;
        // The length is given because a QByteArray made from a bare literal would stop at the NUL:
        // 25 bytes of header, 14 up to the date's end, the NUL, then 3 more make 43.
        QTest::newRow("a NUL byte")
            << QByteArray("#tidora dates=dd/MM/yyyy\n1\tA\t01/05/2026\0\t\t\n", 43) << false;
        QTest::newRow("header of an unreadable date form")
            << QByteArray("#tidora dates=qq\nnot a task\n") << false;
    }
    void readsAsTaskFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, expected);
        QCOMPARE(TOutsideEdits::ReadsAsTaskFile(bytes), expected);
    }

private:
    // Titles in file order. A failed load gives a marker entry instead of an empty list, so it
    // can't be mistaken for a file without tasks.
    static QStringList LinesOfFile(const QString &path)
    {
        TTaskList list;
        if (!LoadTasksFromFile(path, list, false))
            return {QStringLiteral("(unreadable)")};
        QStringList titles;
        for (int i = 0; i < list.Count(); ++i)
            titles << list.At(i).Title;
        return titles;
    }
};

// A QCoreApplication is enough: the tests need an event loop for the writer's signals, but no
// display.
QTEST_GUILESS_MAIN(TestTaskFileStamp)
#include "tst_TaskFileStamp.moc"
