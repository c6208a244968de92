// Backups of the task file: names, when a save makes one (the first of a run, then hourly), the
// thinning that keeps days of reach, same-second and identical copies, odd names in the folder,
// and a failed copy.
#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "tests/common/TestEnv.h"
#include "tests/model/ModelTestSupport.h"

#include <QDir>
#include <QLocale>
#include <QSet>
#include <QTest>

namespace {
const QDateTime kStart(QDate(2026, 3, 9), QTime(8, 15, 2));

QStringList BackupNames(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("tasks_*.tsv")}, QDir::Files, QDir::Name);
}

// Saves a one-task list whose title tells the save apart.
void SaveNumbered(int n)
{
    TTaskList list;
    list.Add(MakeTask(QStringLiteral("save %1").arg(n), QStringLiteral("05/04/2026")));
    SaveTasks(list);
}
} // namespace

class TestBackups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDateTime>("time");
        QTest::newRow("example") << "tasks_2026-03-09_08-15-02.tsv" << kStart;
        QTest::newRow("midnight") << "tasks_2026-12-31_00-00-00.tsv"
                                  << QDateTime(QDate(2026, 12, 31), QTime(0, 0));
        QTest::newRow("notes") << "tasks_notes.tsv" << QDateTime();
        QTest::newRow("no such day") << "tasks_2026-02-30_08-15-02.tsv" << QDateTime();
        QTest::newRow("other extension") << "tasks_2026-03-09_08-15-02.tmp" << QDateTime();
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QDateTime, time);
        QCOMPARE(BackupFileTime(name), time);
        if (time.isValid())
            QCOMPARE(BackupFileName(time), name);
    }

    void noTaskFileNoBackup()
    {
        TempHome home;
        SaveNumbered(1);
        QVERIFY(BackupNames(home.dataFolder()).isEmpty());
        QCOMPARE(ReadAll(GetTasksFilePath()),
                 QByteArray("#tidora dates=dd/MM/yyyy\n1\tsave 1\t05/04/2026\t\t\n"));
    }

    // A save backs up the file it replaces at the first save of the run, then only when the
    // newest backup is an hour old: a burst of changes saved one by one makes one backup.
    void backupRule_data()
    {
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("gapSecs");
        QTest::addColumn<int>("backups");
        QTest::newRow("50 changes in a row") << 50 << 1 << 1;
        QTest::newRow("every 10 minutes for an hour") << 7 << 600 << 2;
        QTest::newRow("every hour") << 5 << 3600 << 5;
    }
    void backupRule()
    {
        QFETCH(int, saves);
        QFETCH(int, gapSecs);
        QFETCH(int, backups);
        TempHome home;
        TPinnedClock clock(kStart);
        WriteAll(GetTasksFilePath(), "1\tbefore the run\t05/04/2026\t\t\n");
        for (int n = 1; n <= saves; ++n) {
            SaveNumbered(n);
            clock.AddSecs(gapSecs);
        }
        const QStringList names = BackupNames(home.dataFolder());
        QCOMPARE(names.size(), backups);
        QCOMPARE(ReadAll(home.dataFolder() + "/" + names.first()),
                 QByteArray("1\tbefore the run\t05/04/2026\t\t\n"));
    }

    // A week of work, saved every ten minutes from 8 to 18: the 10 newest backups and the newest
    // of each older day are kept, at most 16, so the set still reaches back six days.
    void weekOfWorkKeepsDays()
    {
        TempHome home;
        TPinnedClock clock(kStart);
        int n = 0;
        for (int day = 0; day < 7; ++day) {
            clock.Set(QDateTime(kStart.date().addDays(day), QTime(8, 0)));
            for (int step = 0; step < 60; ++step) {
                SaveNumbered(++n);
                clock.AddSecs(600);
            }
        }
        QStringList names = BackupNames(home.dataFolder());
        QCOMPARE(names.size(), MaxBackups);
        QList<QDate> olderDays;
        for (int i = 0; i < names.size() - KeepNewestBackups; ++i)
            olderDays << BackupFileTime(names[i]).date();
        // One a day, each the last of its day.
        QCOMPARE(QSet<QDate>(olderDays.begin(), olderDays.end()).size(), olderDays.size());
        QCOMPARE(BackupFileTime(names[1]).time(), QTime(17, 0));
        QVERIFY2(BackupFileTime(names.first()).daysTo(Now()) >= 3, qPrintable(names.first()));
        QCOMPARE(BackupFileTime(names.first()).date(), kStart.date());
    }

    // Two backups in the same second share one name, the later copy kept; a copy identical to the
    // newest backup is not made at all.
    void sameSecondAndIdenticalCopies()
    {
        TempHome home;
        TPinnedClock clock(kStart);
        const QString folder = GetDataFolder();
        WriteAll(GetTasksFilePath(), "1\tfirst\tD\n");
        CreateBackup(GetTasksFilePath(), folder);
        WriteAll(GetTasksFilePath(), "1\tsecond\tD\n");
        CreateBackup(GetTasksFilePath(), folder);
        QCOMPARE(BackupNames(folder), QStringList{BackupFileName(kStart)});
        QCOMPARE(ReadAll(folder + "/" + BackupFileName(kStart)), QByteArray("1\tsecond\tD\n"));
        clock.AddSecs(7200);
        CreateBackup(GetTasksFilePath(), folder);
        QCOMPARE(BackupNames(folder), QStringList{BackupFileName(kStart)});
    }

    // A hand-made tasks_notes.tsv is the oldest of the set; tasks_netload.tmp is no backup.
    void oddNamesInTheFolder()
    {
        TempHome home;
        TPinnedClock clock(kStart);
        const QString folder = GetDataFolder();
        WriteAll(folder + "/tasks_notes.tsv", "notes");
        WriteAll(folder + "/tasks_netload.tmp", "download");
        for (int n = 1; n <= 15; ++n)
            WriteAll(folder + "/" + BackupFileName(kStart.addDays(-n)), "old");
        WriteAll(GetTasksFilePath(), "1\tcurrent\tD\n");
        SaveNumbered(1);
        const QStringList names = BackupNames(folder);
        QCOMPARE(names.size(), 16);
        QVERIFY(!names.contains("tasks_notes.tsv"));
        QVERIFY(names.contains(BackupFileName(kStart.addDays(-15))));
        QVERIFY(QFile::exists(folder + "/tasks_netload.tmp"));

        // The next backup (an hour on) removes the oldest dated one.
        clock.AddSecs(3600);
        SaveNumbered(2);
        QVERIFY(!BackupNames(folder).contains(BackupFileName(kStart.addDays(-15))));
    }

    // A copy that cannot be made is logged; the save goes on.
    void failedCopyIsLogged()
    {
        TempHome home;
        TMessageCapture capture;
        TPinnedClock clock(kStart);
        const QString folder = GetDataFolder();
        QDir().mkpath(folder + "/not-a-file");
        CreateBackup(folder + "/not-a-file", folder);
        QVERIFY(BackupNames(folder).isEmpty());
        QCOMPARE(capture.logged.size(), 1);
        QVERIFY2(capture.logged.first().startsWith("ERROR backuping file "),
                 qPrintable(capture.logged.first()));
        QVERIFY(capture.shown.isEmpty());
    }

    void unlistableFolderReachesTheCaller()
    {
        TempHome home;
        WriteAll(GetTasksFilePath(), "1\tcurrent\tD\n");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 BackupTaskFile(GetTasksFilePath(), home.path() + "/missing"));
    }
};

QTEST_GUILESS_MAIN(TestBackups)
#include "tst_Backups.moc"
