// The task file: reading and writing it byte for byte, its error messages, files that are not
// what they should be, and a save that fails without losing the previous file.
#include "dates/StringHelper.h"
#include "model/FileHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/TestEnv.h"
#include "tests/model/ModelTestSupport.h"

#include <QDir>
#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

namespace {

// The lines of the tasks without their StableIDs (random for lines read without one).
QStringList Lines(const TTaskList &list)
{
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i) {
        // The item is a copy, so clearing its identity here leaves the list under test as it was.
        TTaskItem task = list.At(i);
        task.StableID.clear();
        lines << task.ToLine();
    }
    return lines;
}

// The pattern needs the underscore, so tasks.tsv itself is not matched. Backup names carry the
// date and time, as in tasks_2026-04-05_08-15-02.tsv, so sorting by name also puts them in order
// of time.
QStringList BackupNames(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("tasks_*.tsv")}, QDir::Files, QDir::Name);
}

} // namespace

// Each test makes its own TempHome before it touches a path, because GetTasksFilePath() and
// home.dataFolder() + "/tasks.tsv" are used as the same file throughout. Internal task identifiers
// come from a counter that outlives a single test, so the tests that compare exact numbers reset
// it first.
class TestTaskFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The default locale decides the date form in the written header. The expected
        // "dd/MM/yyyy" in the tests below depends on this line.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        // Messages are compared with literal English text, so the English ones have to be loaded
        // before the first test runs.
        LoadEnglishMessages();
    }

    // A missing file is shown, except at the very first start, where only the log tells.
    void missingFile_data()
    {
        QTest::addColumn<bool>("firstStart");
        QTest::newRow("later start") << false;
        QTest::newRow("first start") << true;
    }
    void missingFile()
    {
        QFETCH(bool, firstStart);
        TempHome home;
        // The capture has to exist before the load, or the messages would not end up in its shown
        // and logged lists.
        TMessageCapture capture;
        TTaskList list;
        // A fresh home counts as a first start in both rows; what differs between them is only the
        // flag handed to LoadTasks.
        QVERIFY(IsFirstStart());
        LoadTasks(list, firstStart);
        const QString path = GetTasksFilePath();
        QCOMPARE(list.Count(), 0);
        QCOMPARE(capture.shown,
                 firstStart ? QStringList() : QStringList{"Error loading from " + path});
        // The log is the same in both rows, so a first start silences the user's message but loses
        // no detail. The comparison is of whole lists: an additional entry or another order fails
        // it too.
        QCOMPARE(capture.logged,
                 (QStringList{"Error loading " + RightText(path, 30),
                              "Error loading from " + path + " - previous list kept",
                              "Unable to open file " + path}));
        QVERIFY(!QFile::exists(path)); // nothing written on the way
    }

    void failedLoadKeepsTheList()
    {
        TempHome home;
        TMessageCapture capture;
        TTaskList list;
        list.Add(MakeTask("kept", "01/01/2026"));
        QDir().mkpath(home.dataFolder() + "/tasks.tsv"); // a folder where the file should be
        // The path exists but cannot be opened as a file. The load has to report false and must
        // not have emptied the list before finding that out.
        QVERIFY(!LoadTasksFromFile(GetTasksFilePath(), list));
        QCOMPARE(Titles(list), QStringList{"kept"});
        QCOMPARE(capture.shown.size(), 1);
    }

    void loadsTheValidLines()
    {
        TempHome home;
        // Without the reset, identifiers drawn by earlier tests would shift the number checked at
        // the end.
        ResetTaskIDsForTesting();
        // The second line is blank and the third has no title, so two of the four lines give no
        // task.
        WriteAll(
            home.dataFolder() + "/tasks.tsv",
            "3\tFirst\t05/04/2026\t\t\n\n2\t\t06/04/2026\t\t\n9\tLast\t07/04/2026\t01/04/2026\t2w\n");
        TTaskList list;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
        // The identities given at the load are random, so the comparison goes through Lines(),
        // which blanks them.
        QCOMPARE(Lines(list),
                 (QStringList{"3\tFirst\t05/04/2026\t\t", "9\tLast\t07/04/2026\t01/04/2026\t2w"}));
        // The blank line and the line without a title use up a number as well, so 1 to 4 are gone
        // although the list holds two tasks. The final line break does not start a fifth line.
        QCOMPARE(NewTaskID(), 5); // four lines, four identifiers
    }

    // Lines that are no task are named in the log by number and text, and the file as it was
    // found is kept in a backup, made once for the same bytes; blank lines and the header are
    // not counted. A file without such lines makes no backup.
    void droppedLinesAreLoggedAndKeptInABackup()
    {
        TempHome home;
        TMessageCapture capture;
        const QByteArray bytes = "#tidora dates=dd/MM/yyyy\n"
                                 "1\tFirst\t05/04/2026\t\t\n"
                                 "\n"
                                 "1\tNo due date\t\t\t\n"
                                 "1 Spaces instead of tabs 06/04/2026\n"
                                 "   \n"
                                 "2\tLast\t07/04/2026\t\t\n";
        WriteAll(GetTasksFilePath(), bytes);
        TTaskList list;
        TTaskFileLoad found;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list, true, &found));
        QCOMPARE(Titles(list), (QStringList{"First", "Last"}));
        const QString name = RightText(GetTasksFilePath(), 30);
        // Only the two entries about single lines are compared here; the third, about the backup,
        // can be checked only once the backup's name is known.
        QCOMPARE(capture.logged.mid(0, 2),
                 (QStringList{name + ": line 4 is no task and is left out: 1\tNo due date\t\t\t",
                              name
                                  + ": line 5 is no task and is left out: 1 Spaces instead of "
                                    "tabs 06/04/2026"}));
        QCOMPARE(found.DroppedLines, 2);
        QCOMPARE(BackupNames(home.dataFolder()).size(), 1);
        QCOMPARE(found.Backup, home.dataFolder() + "/" + BackupNames(home.dataFolder()).first());
        QCOMPARE(ReadAll(found.Backup), bytes);
        // value(2) gives an empty string if there is no third entry, so a missing message shows up
        // as a failed comparison and not as an index out of range.
        QCOMPARE(capture.logged.value(2),
                 name + ": 2 lines left out; the file as it was is kept in " + found.Backup);
        QCOMPARE(capture.shown, QStringList()); // the window shows the notice

        // The file has not changed since the first load, so this one has to return the path of the
        // existing backup and add no second file.
        TTaskFileLoad again;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list, true, &again));
        QCOMPARE(again.Backup, found.Backup);
        QCOMPARE(BackupNames(home.dataFolder()).size(), 1);

        // One valid line followed by an empty line and one with a single space: nothing counts as
        // dropped, so Backup stays empty. The folder still holds the one backup from before.
        WriteAll(GetTasksFilePath(), "1\tFirst\t05/04/2026\t\t\n\n \n");
        TTaskFileLoad clean;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list, true, &clean));
        QCOMPARE(clean.DroppedLines, 0);
        QCOMPARE(clean.Backup, QString());
        QCOMPARE(BackupNames(home.dataFolder()).size(), 1);
    }

    void tenLinesThenTheEleventhIdentifier()
    {
        TempHome home;
        // The numbers 10 and 11 below hold only if counting starts again at 1 here.
        ResetTaskIDsForTesting();
        QByteArray bytes;
        for (int i = 0; i < 10; ++i)
            bytes += "1\tTask " + QByteArray::number(i) + "\t05/04/2026\t\t\n";
        WriteAll(home.dataFolder() + "/tasks.tsv", bytes);
        TTaskList list;
        LoadTasks(list);
        QCOMPARE(list.Count(), 10);
        QCOMPARE(list.At(9).InternalID, 10);
        // The load may draw exactly one identifier for each line. If it took any more, the next
        // task created would not get 11.
        QCOMPARE(TTaskItem::Create(1, "new", {}, QDate(2026, 4, 5), QDate()).InternalID, 11);
    }

    // Line ends, a byte-order mark and the encoding of the same content.
    void readingVariants_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("titles");
        // Most rows hold the same two tasks in different bytes. Their lines have just three
        // fields, and the due date "D" is no date at all, which is enough for a line to be kept.
        const QStringList two{"Udienza Forlì", "b"};
        QTest::newRow("LF") << QByteArray("1\tUdienza Forl\xc3\xac\tD\n1\tb\tD\n") << two;
        QTest::newRow("CR LF") << QByteArray("1\tUdienza Forl\xc3\xac\tD\r\n1\tb\tD\r\n") << two;
        QTest::newRow("CR") << QByteArray("1\tUdienza Forl\xc3\xac\tD\r1\tb\tD\r") << two;
        QTest::newRow("no final break") << QByteArray("1\tUdienza Forl\xc3\xac\tD\n1\tb\tD") << two;
        // The literal is split after the mark because a hex escape takes in every hex digit that
        // follows it: written in one piece, "\xbf1" would be read as a single escape.
        QTest::newRow("BOM") << QByteArray("\xef\xbb\xbf"
                                           "1\tUdienza Forl\xc3\xac\tD\n1\tb\tD\n")
                             << two;
        // The byte 0xEC is ì in Latin-1, but followed by a tab it is not valid UTF-8. The line is
        // then read as Latin-1 and gives the same title as the UTF-8 rows.
        QTest::newRow("Latin-1 line") << QByteArray("1\tUdienza Forl\xec\tD\n1\tb\tD\n") << two;
        QTest::newRow("BOM alone") << QByteArray("\xef\xbb\xbf") << QStringList();
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("blank lines only") << QByteArray("\n\r\n\r\n\n") << QStringList();
        // The length is given because the constructor would otherwise stop at the NUL. The 12
        // bytes are 8 for the first line and 4 for the second, which has no tabs and so gives no
        // task. The NUL stays in the title, which is three characters long.
        QTest::newRow("NUL and control bytes") << QByteArray("1\ta\0b\tD\n\x01\x02\x03\n", 12)
                                               << QStringList{QString::fromUtf8("a\0b", 3)};
        // E2 82 begins a three-byte sequence that the tab cuts off. The line falls back to
        // Latin-1, where each byte is one character: U+00E2 and U+0082.
        QTest::newRow("broken UTF-8 sequence")
            << QByteArray("1\t\xe2\x82\tD\n1\tb\tD\n") << QStringList{"\u00e2\u0082", "b"};
    }
    void readingVariants()
    {
        TempHome home;
        QFETCH(QByteArray, bytes);
        WriteAll(home.dataFolder() + "/tasks.tsv", bytes);
        TTaskList list;
        // The load succeeds for the rows without any task too: an empty file is an empty list,
        // unlike a missing file, which is an error.
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
        QCOMPARE(Titles(list), Fetch<QStringList>("titles"));
        QCOMPARE(ReadAll(GetTasksFilePath()), bytes); // reading writes nothing
    }

    void binaryGarbageNeverCrashes()
    {
        TempHome home;
        // The seed is fixed, so a failing round comes back with the same bytes on the next run.
        QRandomGenerator rng(99);
        // Even rounds are plain random bytes. Odd rounds overwrite every fifth byte with one of
        // five characters, two of them tabs; the index runs from 0 to 4 and so never reaches the
        // literal's closing NUL.
        for (int round = 0; round < 20; ++round) {
            QByteArray bytes(64 * 1024, Qt::Uninitialized);
            for (char &c : bytes)
                c = static_cast<char>(rng.bounded(256));
            // Some rounds are mostly tabs and line ends, so that lines do get fields.
            if (round % 2)
                for (int i = 0; i < bytes.size(); i += 5)
                    bytes[i] = "\t\t\n\r\""[rng.bounded(5)];
            WriteAll(GetTasksFilePath(), bytes);
            TTaskList list;
            // Any bytes at all count as a readable file: lines that are no task are left out and
            // do not make the load fail.
            QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
            for (int i = 0; i < list.Count(); ++i)
                QVERIFY(list.At(i).IsValid());
        }
    }

    void bigFiles()
    {
        TempHome home;
        // One 10 MB line.
        const QByteArray title(10 * 1024 * 1024, 'x');
        WriteAll(GetTasksFilePath(), "1\t" + title + "\t05/04/2026\n");
        TTaskList list;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.At(0).Title.size(), title.size());

        // A million lines, every other one invalid.
        QByteArray many;
        // Each pair of lines takes 17 + 6 = 23 bytes, so 500,000 pairs come to 11.5 million bytes.
        // They fit in the reserved space and the array does not have to grow in the loop.
        many.reserve(20 * 1000 * 1000);
        for (int i = 0; i < 500000; ++i)
            many += "2\tt\t05/04/2026\t\t\n0\t\t\t\t\n";
        WriteAll(GetTasksFilePath(), many);
        // The list still holds the task with the long title. The count of exactly 500,000 shows
        // that a load replaces the content and does not add to it.
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
        QCOMPARE(list.Count(), 500000);
    }

    void loadTakesASnapshotOnlyOfAFilledList()
    {
        TempHome home;
        WriteAll(home.dataFolder() + "/tasks.tsv", "1\tfrom file\t05/04/2026\n");
        TTaskDocument doc;
        TTaskList loaded;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), loaded));
        // The document is still empty, so there is nothing worth returning to and the undo depth
        // stays 0. The second ReplaceAll finds a task and stores a snapshot.
        doc.ReplaceAll(loaded);
        QCOMPARE(doc.UndoDepth(), 0);
        doc.ReplaceAll(loaded);
        QCOMPARE(doc.UndoDepth(), 1);
        doc.DeleteTask(doc.Tasks().At(0).InternalID);
        // The first undo brings back the deleted task. The second needs the snapshot stored by the
        // second ReplaceAll and returns to the list before it, which has the same title.
        QVERIFY(doc.Undo());
        QVERIFY(doc.Undo());
        QCOMPARE(Titles(doc.Tasks()), QStringList{"from file"});
    }

    void writesTheExactFormat()
    {
        TempHome home;
        TTaskList list;
        // MakeTask takes title, due date, start date, image index and recurrence, while the line
        // in the file begins with the image index. These tasks have no identity, so their lines
        // end after the fifth field.
        list.Add(MakeTask("Udienza Forlì", "05/04/2026", "", 3));
        list.Add(MakeTask("b", "06/04/2026", "01/04/2026", 5, "2w"));
        list.Add(MakeTask("-", "07/04/2026", "", -1));
        SaveTasks(list);
        QCOMPARE(ReadAll(GetTasksFilePath()),
                 QByteArray("#tidora dates=dd/MM/yyyy\n"
                            "3\tUdienza Forl\xc3\xac\t05/04/2026\t\t\n"
                            "5\tb\t06/04/2026\t01/04/2026\t2w\n"
                            "-1\t-\t07/04/2026\t\t\n"));
        // A file read with CR LF goes back with LF only.
        WriteAll(GetTasksFilePath(), "1\ta\tD\t\t\r\n");
        // The line read has five fields and no header above it. The load gives the task an
        // identity, so the saved file gains both the header and a sixth field.
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
        SaveTasks(list);
        QCOMPARE(ReadAll(GetTasksFilePath()),
                 "#tidora dates=dd/MM/yyyy\n1\ta\tD\t\t\t" + list.At(0).StableID.toLatin1() + '\n');
    }

    // A file without identities gets them at the load and keeps them from the save on; a line
    // copied by hand (the same identity twice) becomes a task of its own.
    void stableIDsAreGivenOnceAndKept()
    {
        TempHome home;
        const QByteArray id = "00112233445566778899aabbccddeeff";
        WriteAll(home.dataFolder() + "/tasks.tsv",
                 "1\tOld\t05/04/2026\t\t\n"
                 "2\tKept\t06/04/2026\t\t\t"
                     + id
                     + "\n"
                       "2\tCopied\t06/04/2026\t\t\t"
                     + id + "\n");
        TTaskList list;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
        QCOMPARE(list.Count(), 3);
        // The first line with an identity keeps it and the later one gets a new one, so the order
        // in the file decides which of the two stays the original.
        QCOMPARE(list.At(1).StableID, QString::fromLatin1(id));
        QVERIFY(IsStableID(list.At(0).StableID));
        QVERIFY(IsStableID(list.At(2).StableID));
        QVERIFY(list.At(2).StableID != list.At(1).StableID);
        SaveTasks(list);
        TTaskList again;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), again));
        for (int i = 0; i < list.Count(); ++i)
            QCOMPARE(again.At(i).StableID, list.At(i).StableID);
        // Once saved, the file is stable: loading it and encoding the list again gives the same
        // bytes, with no identity drawn anew.
        QCOMPARE(EncodeTaskLines(again), ReadAll(GetTasksFilePath()));

        // Every line with an identity, one of them copied: the copy still gets one of its own.
        WriteAll(GetTasksFilePath(),
                 "2\tKept\t06/04/2026\t\t\t" + id + "\n2\tCopied\t06/04/2026\t\t\t" + id + "\n");
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), again));
        QCOMPARE(again.At(0).StableID, QString::fromLatin1(id));
        QVERIFY(IsStableID(again.At(1).StableID));
        QVERIFY(again.At(1).StableID != again.At(0).StableID);
    }

    void emptyListWritesTheHeaderAloneAfterABackup()
    {
        TempHome home;
        // The backup's name is made from the clock, so pinning it at 08:15:02 makes the name below
        // predictable.
        TPinnedClock clock(QDateTime(QDate(2026, 4, 5), QTime(8, 15, 2)));
        WriteAll(home.dataFolder() + "/tasks.tsv", "1\told\tD\n");
        TTaskList list;
        SaveTasks(list);
        QVERIFY(QFile::exists(GetTasksFilePath()));
        QCOMPARE(ReadAll(GetTasksFilePath()), QByteArray("#tidora dates=dd/MM/yyyy\n"));
        QCOMPARE(ReadAll(home.dataFolder() + "/tasks_2026-04-05_08-15-02.tsv"),
                 QByteArray("1\told\tD\n"));
        // The list gets a task first because a load that failed would leave it there; the count of
        // 0 then proves that the load really replaced the list.
        list.Add(MakeTask("kept on failure", "05/04/2026"));
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
        QCOMPARE(list.Count(), 0); // the header alone is an empty list
    }

    // Random tasks with tabs, quotes, accents and emoji come back from the file as they were.
    void randomTasksSurviveSaveAndLoad()
    {
        TempHome home;
        QRandomGenerator rng(5);
        // Tabs and quotes are the hard cases: a tab also separates fields, and quotes mark a field
        // that contains one.
        const QStringList pieces{"a", "\t", "\"", "ì", "😀", " ", "x", "\"\"", "🟩"};
        // The upper bound of bounded() is exclusive, so max + 1 allows 0 to max pieces. A piece
        // can be longer than one QChar, as the emoji and the doubled quote are.
        auto text = [&](int max) {
            QString s;
            for (int n = rng.bounded(max + 1); n > 0; --n)
                s += pieces.at(rng.bounded(pieces.size()));
            return s;
        };
        TTaskList list;
        // The "t" and "1" added to title and due date keep both from being empty. An empty one
        // would make the line no task, and the counts would differ after the load.
        for (int i = 0; i < 500; ++i) {
            TTaskItem task = MakeTask(text(10) + "t", text(4) + "1", text(4), rng.bounded(6),
                                      text(3));
            // Every other task carries an identity, so the file mixes lines of six fields with
            // lines of five.
            if (i % 2)
                task.StableID = NewStableID();
            list.Add(task);
        }
        SaveTasks(list);
        TTaskList back;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), back));
        QCOMPARE(back.Count(), list.Count());
        // Tasks with an even index were saved without an identity and get one at the load, so
        // content is compared here and not whole lines.
        for (int i = 0; i < list.Count(); ++i)
            if (!SameContent(list.At(i), back.At(i)))
                QFAIL(
                    qPrintable("task " + QString::number(i) + " differs: " + list.At(i).ToLine()));
    }

    // The disk fills up during the save: the old file stays whole, the user is told.
    void failedSaveKeepsThePreviousFile()
    {
        TempHome home;
        TMessageCapture capture;
        const QByteArray previous("1\tprevious\t05/04/2026\t\t\n");
        WriteAll(home.dataFolder() + "/tasks.tsv", previous);
        TTaskList list;
        // A line takes at least 64 bytes, 48 of them the title, so 5000 tasks need about 320,000
        // bytes, well over the limit of 65,536 set below. The small backup still fits under it.
        for (int i = 0; i < 5000; ++i)
            list.Add(MakeTask("a task with a long enough title to fill the disk", "05/04/2026"));
        const QString path = GetTasksFilePath();
        {
            // The limit lives in a block of its own so that it ends before the checks below.
            TFileSizeLimit limit(64 * 1024);
            SaveTasks(list);
        }
        QCOMPARE(ReadAll(path), previous);
        QCOMPARE(capture.shown, QStringList{"Error saving file " + path});
        // Checked first because last() must not be called on an empty list. The logged entry adds
        // a reason after the path, which the shown message leaves out.
        QVERIFY(!capture.logged.isEmpty());
        QVERIFY2(capture.logged.last().startsWith("Error saving file " + path + " - "),
                 qPrintable(capture.logged.last()));
        // The backup of the previous file was made before the write.
        const QStringList backups = BackupNames(home.dataFolder());
        QCOMPARE(backups.size(), 1);
        QCOMPARE(ReadAll(home.dataFolder() + "/" + backups.first()), previous);
        // No temporary file is left behind.
        QCOMPARE(QDir(home.dataFolder()).entryList({"tasks.tsv*"}, QDir::Files),
                 QStringList{"tasks.tsv"});
    }
};

// The tests run without a GUI application. The .moc file has to be included below because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestTaskFile)
#include "tst_TaskFile.moc"
