/*
 * Exercises the log writer through the file it leaves on disk: line format, rotation by size and
 * age, concurrent writers, and places that cannot be written. Each test first creates its own
 * TempHome, then logs with WriteLog and reads back the file at home.logFile(). The test clock and
 * the memo sink are process-wide, so a test that sets one also clears it before it ends.
 */
#include "dates/Clock.h"
#include "system/LogHelper.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <thread>
#include <vector>

class TestLog : public QObject
{
    Q_OBJECT

private:
    // The final line feed leaves an empty last element, which is dropped: "a\nb\n" gives two
    // entries and an empty file gives none. A message with a line break inside counts as two
    // lines.
    static QStringList Lines(const QString &path)
    {
        QStringList lines = QString::fromUtf8(ReadAll(path)).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    static void MakeFile(const QString &path, qint64 size, const QDateTime &modified)
    {
        QVERIFY(WriteAll(path, QByteArray(size, 'x')));
        QFile f(path);
        // ReadWrite does not truncate, so the size just written survives; setFileTime needs the
        // file open.
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Set after the content, because writing would move the modification time back to now.
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

private slots:
    void lineFormat_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trace") << "a" << int(etTrace) << "[TRACE] a";
        QTest::newRow("debug") << "b" << int(etDebug) << "[DEBUG] b";
        QTest::newRow("info") << "Start logging" << int(etInfo) << "[INFO] Start logging";
        QTest::newRow("warning") << "c" << int(etWarning) << "[WARNING] c";
        QTest::newRow("error") << "d" << int(etError) << "[ERROR] d";
        QTest::newRow("fatal") << "e" << int(etFatal) << "[FATAL] e";
        // Levels outside the known range, above or below, are logged as INFO instead of being
        // dropped.
        QTest::newRow("out of range") << "f" << 42 << "[INFO] f";
        QTest::newRow("negative") << "g" << -1 << "[INFO] g";
        // An empty message is replaced by a fixed text, and its level becomes ERROR although INFO
        // was asked for.
        QTest::newRow("empty message") << "" << int(etInfo) << "[ERROR] ERROR no message to log";
        QTest::newRow("utf-8") << "Udienza Forlì 🟥" << int(etInfo)
                               << "[INFO] Udienza Forlì 🟥";
    }
    void lineFormat()
    {
        QFETCH(QString, message);
        QFETCH(int, level);
        QFETCH(QString, expected);
        TempHome home;
        // Single-digit month, day and hour show the zero padding, and 417 ms shows the three-digit
        // fraction.
        SetClockForTesting([] { return QDateTime(QDate(2026, 3, 9), QTime(8, 15, 2, 417)); });
        WriteLog(message, level);
        // Restored before the comparison, since a failing QCOMPARE returns at once and would leave
        // the fixed clock to later tests.
        SetClockForTesting({});
        const QStringList lines = Lines(home.logFile());
        QCOMPARE(lines, QStringList{QStringLiteral("2026-03-09 08:15:02.417 ") + expected});
    }

    void linesAreAppendedWithLfOnly()
    {
        TempHome home;
        StartLogging();
        WriteLog(QStringLiteral("two\nlines"), etInfo);
        const QByteArray bytes = ReadAll(home.logFile());
        QVERIFY(!bytes.contains('\r'));
        // The line break inside the message is kept as it is, and one more ends the entry.
        QVERIFY(bytes.endsWith("two\nlines\n"));
        QVERIFY(
            QRegularExpression(
                QStringLiteral(
                    "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[INFO\\] Start logging\n"))
                .match(QString::fromUtf8(bytes))
                .hasMatch());
    }

    // Size and age of the current file decide the rotation.
    void rotation_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("daysOld");
        QTest::addColumn<bool>("rotates");
        QTest::newRow("small, today") << qint64(10) << 0 << false;
        QTest::newRow("just under 1 MiB") << qint64(1048575) << 0 << false;
        // The limit is inclusive: 1048575 bytes still grows, 1048576 rotates.
        QTest::newRow("exactly 1 MiB") << qint64(1048576) << 0 << true;
        // Ten bytes are far below the size limit, so age alone causes this rotation.
        QTest::newRow("written yesterday") << qint64(10) << 1 << true;
        QTest::newRow("written last year") << qint64(10) << 400 << true;
    }
    void rotation()
    {
        QFETCH(qint64, size);
        QFETCH(int, daysOld);
        QFETCH(bool, rotates);
        TempHome home;
        QDir().mkpath(home.dataFolder());
        MakeFile(home.logFile(), size, QDateTime::currentDateTime().addDays(-daysOld));
        WriteLog(QStringLiteral("next"), etInfo);
        const QString first = home.dataFolder() + QStringLiteral("/tidora.1.log");
        QCOMPARE(QFile::exists(first), rotates);
        if (rotates) {
            // The old file moves over whole, and the current one starts again with just the new
            // line.
            QCOMPARE(QFileInfo(first).size(), size);
            QCOMPARE(Lines(home.logFile()).size(), 1);
        } else {
            QVERIFY(QFileInfo(home.logFile()).size() > size);
        }
    }

    // Generations shift 1->2->3, the old 3 goes, and gaps are kept as gaps.
    void generationsShift_data()
    {
        // Element n - 1 stands for tidora.n.log, and an empty string means that file is absent.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("after"); // content of 1..3 after rotation ("" = missing)
        QTest::newRow("all three")
            << QStringList{"g1", "g2", "g3"} << QStringList{"cur", "g1", "g2"};
        QTest::newRow("only 2") << QStringList{"", "g2", ""} << QStringList{"cur", "", "g2"};
        QTest::newRow("none") << QStringList{"", "", ""} << QStringList{"cur", "", ""};
        // The old 3 goes even though there is no 2 to take its place, so slot 3 ends up empty.
        QTest::newRow("1 and 3") << QStringList{"g1", "", "g3"} << QStringList{"cur", "g1", ""};
    }
    void generationsShift()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, after);
        TempHome home;
        const QString folder = home.dataFolder();
        QDir().mkpath(folder);
        auto gen = [&](int n) { return folder + QStringLiteral("/tidora.%1.log").arg(n); };
        for (int n = 1; n <= 3; ++n)
            if (!present[n - 1].isEmpty())
                QVERIFY(WriteAll(gen(n), present[n - 1].toUtf8()));
        QVERIFY(WriteAll(home.logFile(), "cur"));
        QFile f(home.logFile());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Three bytes would never rotate by size, so the file is dated yesterday to force it.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(-1),
                              QFileDevice::FileModificationTime));
        // Closed before WriteLog renames the file, as some platforms refuse to rename an open one.
        f.close();
        WriteLog(QStringLiteral("new day"), etInfo);
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(QFile::exists(gen(n)), !after[n - 1].isEmpty());
            if (!after[n - 1].isEmpty())
                QCOMPARE(ReadAll(gen(n)), after[n - 1].toUtf8());
        }
        QVERIFY(!QFile::exists(folder + QStringLiteral("/tidora.4.log")));
    }

    void manyThreadsNeitherInterleaveNorLoseLines()
    {
        TempHome home;
        // Makes 3200 lines of about 91 bytes, some 290 KB, which stays below the 1 MiB rotation
        // limit; past it, lines would move to another file and the count would fail. The pattern
        // below also takes only one digit for the thread, so at most ten threads fit.
        constexpr int kThreads = 8, kLines = 400;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                    WriteLog(QStringLiteral("thread %1 line %2 %3")
                                 .arg(t)
                                 .arg(i)
                                 .arg(QString(40, QLatin1Char('.'))),
                             etDebug);
            });
        for (auto &th : threads)
            th.join();
        const QStringList lines = Lines(home.logFile());
        // The count finds lost lines, the pattern finds mixed ones, and the set of thread and line
        // pairs finds a repeat that hides a loss.
        QCOMPARE(lines.size(), kThreads * kLines);
        const QRegularExpression shape(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[DEBUG\\] thread (\\d) line (\\d+) \\.{40}$"));
        QSet<QString> seen;
        for (const QString &line : lines) {
            const auto m = shape.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            seen.insert(m.captured(1) + QLatin1Char(':') + m.captured(2));
        }
        QCOMPARE(seen.size(), kThreads * kLines);
    }

    void memoMirrorsBareMessageOnItsThread()
    {
        TempHome home;
        QObject context;
        QStringList memo;
        // The context object decides the thread on which the sink runs, here the test's own.
        SetLogMemoSink(&context, [&memo](const QString &m) { memo << m; });
        WriteLog(QStringLiteral("from the UI thread"), etWarning);
        QCOMPARE(memo, QStringList{QStringLiteral("from the UI thread")}); // at once, bare
        std::thread worker([] { WriteLog(QStringLiteral("from a worker"), etInfo); });
        // After the join the worker's message has been posted, but it waits until this thread runs
        // its event loop, which QTRY_COMPARE does.
        worker.join();
        QCOMPARE(memo.size(), 1); // queued, not yet run
        QTRY_COMPARE(memo.size(), 2);
        QCOMPARE(memo.last(), QStringLiteral("from a worker"));
        SetLogMemoSink(nullptr, {});
        WriteLog(QStringLiteral("no window"), etInfo);
        // Gives a wrongly queued message the chance to arrive, so the unchanged count means
        // something.
        QCoreApplication::processEvents();
        QCOMPARE(memo.size(), 2);
        // The file gets all three messages, with or without a sink and from either thread.
        QCOMPARE(Lines(home.logFile()).size(), 3);
    }

    void deletedDataFolderIsRecreated()
    {
        TempHome home;
        WriteLog(QStringLiteral("one"), etInfo);
        // Removes the folder between two writes, so the second has to create it again; only "two"
        // is left in the new file.
        QVERIFY(QDir(home.dataFolder()).removeRecursively());
        WriteLog(QStringLiteral("two"), etInfo);
        QCOMPARE(Lines(home.logFile()).size(), 1);
    }

    // A log that cannot be written drops lines; the caller never sees an error.
    void unwritableLogDropsLinesQuietly()
    {
        TempHome home;
        QVERIFY(QDir().mkpath(home.logFile())); // a folder where the file should be
        QObject context;
        QStringList memo;
        SetLogMemoSink(&context, [&memo](const QString &m) { memo << m; });
        WriteLog(QStringLiteral("dropped"), etError);
        WriteLog(QStringLiteral("dropped too"), etError);
        SetLogMemoSink(nullptr, {});
        // The folder in the way is neither replaced nor rotated.
        QVERIFY(QFileInfo(home.logFile()).isDir());
        // The memo does not depend on the file: both messages reach it although neither could be
        // written.
        QCOMPARE(memo.size(), 2);
    }

    void noDocumentsFolderWritesNoFile()
    {
        TempHome home;
        // A plain file takes the name of the Documents folder, so no folder can be created under
        // it. WriteLog must still return normally.
        QVERIFY(WriteAll(home.path() + QStringLiteral("/Documents"), "a file, not a folder"));
        WriteLog(QStringLiteral("nowhere"), etInfo);
        QVERIFY(!QFile::exists(home.logFile()));
    }
};

// Needs no display, yet still provides the application object whose event loop delivers the queued
// memo messages.
QTEST_GUILESS_MAIN(TestLog)
#include "tst_Log.moc"
