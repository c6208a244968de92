// Backups of the task file: names, rotation at 16, same-second saves, odd names in the folder,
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

    // Sixteen saves fill the set; the seventeenth replaces the oldest with a byte copy of the
    // file as it was just before.
    void rotationKeepsSixteen()
    {
        TempHome home;
        TPinnedClock clock(kStart);
        SaveNumbered(0); // the first file: nothing to back up yet
        for (int n = 1; n <= 16; ++n) {
            clock.AddSecs(61);
            SaveNumbered(n);
        }
        QStringList names = BackupNames(home.dataFolder());
        QCOMPARE(names.size(), 16);
        QCOMPARE(names.first(), BackupFileName(kStart.addSecs(61)));
        clock.AddSecs(61);
        const QByteArray before = ReadAll(GetTasksFilePath());
        SaveNumbered(17);
        names = BackupNames(home.dataFolder());
        QCOMPARE(names.size(), MaxBackups);
        QVERIFY(!names.contains(BackupFileName(kStart.addSecs(61))));
        QCOMPARE(names.last(), BackupFileName(kStart.addSecs(17 * 61)));
        QCOMPARE(ReadAll(home.dataFolder() + "/" + names.last()), before);
    }

    void sameSecondSharesOneName()
    {
        TempHome home;
        TPinnedClock clock(kStart);
        SaveNumbered(1);
        SaveNumbered(2);
        SaveNumbered(3);
        QCOMPARE(BackupNames(home.dataFolder()), QStringList{BackupFileName(kStart)});
        QCOMPARE(ReadAll(home.dataFolder() + "/" + BackupFileName(kStart)),
                 QByteArray("#tidora dates=dd/MM/yyyy\n1\tsave 2\t05/04/2026\t\t\n"));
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

        // The next save removes the oldest dated one.
        clock.AddSecs(1);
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
