/*
 * Checks where the data files go, with a fresh temporary home in each test. Each path is the data
 * folder plus a fixed name, asking for a path also creates a missing folder, and a folder that
 * cannot be created gives an empty string.
 */
#include "model/FileHelper.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

class TestPaths : public QObject
{
    Q_OBJECT

private slots:
    void filesLiveInTheDataFolder()
    {
        TempHome home;
        const QString folder = home.dataFolder();
        QCOMPARE(GetDataFolder(), folder);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(GetTasksFilePath(), folder + QStringLiteral("/tasks.tsv"));
        QCOMPARE(GetSettingsFilePath(), folder + QStringLiteral("/tidora.ini"));
        QCOMPARE(GetWizardFilePath(), folder + QStringLiteral("/wizard.csv"));
        QCOMPARE(GetManualFilePath(), folder + QStringLiteral("/tidora.pdf"));
    }

    void deletedFolderIsCreatedAgain()
    {
        TempHome home;
        GetDataFolder();
        QVERIFY(QDir(home.dataFolder()).removeRecursively());
        QVERIFY(!QFileInfo::exists(home.dataFolder()));
        GetTasksFilePath();
        QVERIFY(QFileInfo(home.dataFolder()).isDir());
    }

    void uncreatableFolderGivesRootPaths()
    {
        TempHome home;
        // A plain file now holds a name needed for a folder, so creation fails and "/tasks.tsv" is
        // appended to an empty string.
        QVERIFY(WriteAll(home.path() + QStringLiteral("/Documents"), "not a folder"));
        QCOMPARE(GetDataFolder(), QString());
        QCOMPARE(GetTasksFilePath(), QStringLiteral("/tasks.tsv"));
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_Paths.moc"
