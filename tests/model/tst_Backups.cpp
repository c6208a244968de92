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

// "yyyy-MM-dd HH:mm" as a backup's name; anything else is taken as a file name.
QString StampName(const QString &stamp)
{
    const QDateTime time = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm"));
    return time.isValid() ? BackupFileName(time) : stamp;
}

// Ten stamps a minute apart from From on, oldest first.
QStringList TenStamps(const QString &from)
{
    const QDateTime first = QDateTime::fromString(from, QStringLiteral("yyyy-MM-dd HH:mm"));
    QStringList stamps;
    for (int i = 0; i < 10; ++i)
        stamps << first.addSecs(60 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return stamps;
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

    // Thinning by the names' times, with the clock pinned to Monday 9 March 2026, 12:00. The ten
    // newest stay; older ones the newest of each day for 14 days (from 24 February), then the
    // newest of each ISO week for 8 weeks before those days (from the week of 5 January).
    void thinning_data()
    {
        QTest::addColumn<QStringList>("stamps"); // "yyyy-MM-dd HH:mm", or a file name as it is
        QTest::addColumn<QString>("justMade");
        QTest::addColumn<QStringList>("kept");
        const QStringList ten = TenStamps("2026-03-09 11:00");
        QTest::newRow("a few") << QStringList{"2026-03-09 11:00", "2026-01-01 09:00"} << QString()
                               << QStringList{"2026-01-01 09:00", "2026-03-09 11:00"};
        QTest::newRow("newest of an older day")
            << ten + QStringList{"2026-03-05 08:00", "2026-03-05 18:00", "2026-02-24 07:00"}
            << QString() << QStringList{"2026-02-24 07:00", "2026-03-05 18:00"} + ten;
        QTest::newRow("newest of a week before the days")
            << ten + QStringList{"2026-02-23 10:00", "2026-02-20 10:00", "2026-02-19 23:59",
                                 "2026-02-12 10:00", "2026-01-05 00:00", "2026-01-04 23:59"}
            << QString()
            << QStringList{"2026-01-05 00:00", "2026-02-12 10:00", "2026-02-20 10:00",
                           "2026-02-23 10:00"}
                + ten;
        QTest::newRow("the just made backup stays")
            << ten + QStringList{"2026-03-09 12:00"} << "2026-03-09 10:00"
            << QStringList{"2026-03-09 10:00"} + ten.mid(1) + QStringList{"2026-03-09 12:00"};
        QTest::newRow("a time to come counts as now")
            << TenStamps("2026-04-01 08:00") + QStringList{"2026-03-09 11:00", "2026-03-08 09:00"}
            << QString() << QStringList{"2026-03-08 09:00"} + TenStamps("2026-04-01 08:00");
        QTest::newRow("other files are left alone")
            << ten
                + QStringList{"2025-01-01 10:00", "tasks_notes.tsv",
                              "tasks_2026-02-30_08-15-02.tsv"}
            << QString() << ten + QStringList{"tasks_2026-02-30_08-15-02.tsv", "tasks_notes.tsv"};
    }
    void thinning()
    {
        QFETCH(QStringList, stamps);
        QFETCH(QString, justMade);
        QFETCH(QStringList, kept);
        TempHome home;
        TPinnedClock clock(QDateTime(QDate(2026, 3, 9), QTime(12, 0)));
        const QString folder = GetDataFolder();
        for (const QString &stamp : stamps + QStringList{justMade})
            if (!stamp.isEmpty())
                WriteAll(folder + "/" + StampName(stamp), "copy");
        ThinBackups(folder, justMade.isEmpty() ? QString() : StampName(justMade));
        QStringList expected;
        for (const QString &stamp : kept)
            expected << StampName(stamp);
        expected.sort();
        QCOMPARE(BackupNames(folder), expected);
    }

    // Two months of work, saved every hour from 8 to 17: the set keeps its size and reaches back
    // eight weeks, one backup a day for two weeks and one a week before that.
    void twoMonthsOfWorkReachBack()
    {
        TempHome home;
        TPinnedClock clock(kStart);
        int n = 0;
        for (int day = 0; day < 70; ++day) {
            clock.Set(QDateTime(kStart.date().addDays(day), QTime(8, 0)));
            for (int step = 0; step < 10; ++step) {
                SaveNumbered(++n);
                clock.AddSecs(3600);
            }
        }
        const QStringList names = BackupNames(home.dataFolder());
        QVERIFY2(names.size() <= MaxBackups, qPrintable(names.join(' ')));
        QVERIFY2(BackupFileTime(names.first()).daysTo(Now()) >= 7 * KeepWeeklyBackupWeeks,
                 qPrintable(names.first()));
        QSet<QDate> days;
        QSet<int> weeks;
        for (int i = 0; i < names.size() - KeepNewestBackups; ++i) {
            const QDate day = BackupFileTime(names[i]).date();
            QVERIFY2(!days.contains(day), qPrintable(names[i]));
            days.insert(day);
            if (day.daysTo(Today()) >= KeepDailyBackupDays) {
                QVERIFY2(!weeks.contains(day.weekNumber()), qPrintable(names[i]));
                weeks.insert(day.weekNumber());
            }
        }
        QCOMPARE(weeks.size(), KeepWeeklyBackupWeeks);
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

    // A hand-made tasks_notes.tsv and tasks_netload.tmp are no backups: saves leave them alone.
    void oddNamesInTheFolder()
    {
        TempHome home;
        TPinnedClock clock(kStart);
        const QString folder = GetDataFolder();
        WriteAll(folder + "/tasks_notes.tsv", "notes");
        WriteAll(folder + "/tasks_netload.tmp", "download");
        WriteAll(GetTasksFilePath(), "1\tcurrent\tD\n");
        for (int n = 1; n <= 40; ++n) {
            SaveNumbered(n);
            clock.AddSecs(3600);
        }
        QCOMPARE(ReadAll(folder + "/tasks_notes.tsv"), QByteArray("notes"));
        QCOMPARE(ReadAll(folder + "/tasks_netload.tmp"), QByteArray("download"));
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
