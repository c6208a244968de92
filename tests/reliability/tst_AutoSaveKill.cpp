// Every kind of change reaches the task file, and every kind of setting the settings file, within
// a second and a half of being made: the program's window makes it as the user does, the process
// is killed (SIGKILL) and the file read as the next start reads it.
#include "tests/common/TestEnv.h"
#include "tests/net/NetTestSupport.h"

#include "model/SyncBase.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "settings/INIHelper.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <csignal>

namespace {

const QByteArray kTasks = "1\tCall the notary\t04/05/2026\t\t\n"
                          "1\tFile the appeal\t04/05/2026\t\t\n";
// The server's list: another installation added one task since the last sync.
const QByteArray kServerTasks = kTasks + "2\tFrom the server\t06/05/2026\t\t\n";

// The sanitizers make the program several times slower.
int Scaled(int ms)
{
    const bool sanitized = qEnvironmentVariableIsSet("ASAN_OPTIONS")
        || qEnvironmentVariableIsSet("TSAN_OPTIONS");
    return sanitized ? ms * 4 : ms;
}

QStringList Lines(const QString &path)
{
    TTaskList list;
    if (!LoadTasksFromFile(path, list, false))
        return {QStringLiteral("unreadable")};
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i) {
        const TTaskItem &task = list.At(i);
        lines << task.Title + u' ' + task.DueDate;
    }
    lines.sort(); // the file keeps the display order
    return lines;
}

// The base of the last sync as the program keeps it (SyncBase.cpp): the server's list as it was
// then, which is the local list, so the server's extra task is a plain addition.
QByteArray SyncBaseFile(const QString &server, const QString &dir)
{
    return "Tidora sync base 1\nServer\t" + QUrl::toPercentEncoding(server) + "\nDir\t"
        + QUrl::toPercentEncoding(dir) + "\nUser\talice\n\n" + kTasks;
}

} // namespace

// QVERIFY for a function that returns bool.
#define QVERIFY_RETURN(cond)                                                                       \
    do {                                                                                           \
        if (!QTest::qVerify(static_cast<bool>(cond), #cond, "", __FILE__, __LINE__))               \
            return false;                                                                          \
    } while (false)

class TestAutoSaveKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_ftpRoot.isValid());
        QVERIFY2(m_ftp.Start(QStringLiteral("ftp_server.py"), {m_ftpRoot.path()}),
                 qPrintable(m_ftp.errors()));
    }

    void changeSurvivesAKill_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        const QString notary = QStringLiteral("Call the notary 04/05/2026");
        const QString appeal = QStringLiteral("File the appeal 04/05/2026");
        QTest::newRow("add") << "add" << QStringList{notary, appeal, "Added task 04/05/2026"};
        QTest::newRow("edit (popup)") << "edit" << QStringList{"Edited title 04/05/2026", appeal};
        QTest::newRow("delete") << "delete" << QStringList{notary};
        QTest::newRow("postpone") << "postpone"
                                  << QStringList{notary, "File the appeal 07/05/2026"};
        // 10 days from Monday 02/03/2026.
        QTest::newRow("wizard") << "wizard" << QStringList{notary, appeal, "Case first 12/03/2026"};
        QTest::newRow("undo") << "undo" << QStringList{notary, appeal};
        QTest::newRow("sync merge")
            << "sync" << QStringList{notary, appeal, "From the server 06/05/2026"};
    }
    void changeSurvivesAKill()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        TempHome home;
        QVERIFY(KillAfterChange(home, kind));
        expected.sort();
        QCOMPARE(Lines(home.dataFolder() + QStringLiteral("/tasks.tsv")), expected);
    }

    void settingSurvivesAKill_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("value");
        QTest::newRow("local holiday") << "holiday"
                                       << "LocalHolidays"
                                       << "09/12 Patrono";
        QTest::newRow("CalDAV address") << "caldav"
                                        << "CalDAVUrl"
                                        << "https://dav.example/anna/";
        QTest::newRow("filter") << "filter"
                                << "ShowNotStarted"
                                << "true";
        QTest::newRow("timeout") << "timeout"
                                 << "Timeout"
                                 << "4500";
    }
    void settingSurvivesAKill()
    {
        QFETCH(QString, kind);
        QFETCH(QString, setting);
        QFETCH(QString, value);
        TempHome home;
        QVERIFY(KillAfterChange(home, kind));
        const TSettings read = LoadSettings();
        QVERIFY(read.IsValid);
        const QMap<QString, QString> values{{"LocalHolidays", read.LocalHolidays},
                                            {"CalDAVUrl", read.CalDAVUrl},
                                            {"ShowNotStarted",
                                             read.ShowNotStarted ? "true" : "false"},
                                            {"Timeout", QString::number(read.Timeout)}};
        QCOMPARE(values.value(setting), value);
        // The rest as the file had it.
        QCOMPARE(read.FTPUser, QStringLiteral("alice"));
        QVERIFY(read.DontShowTutorial);
    }

private:
    // Starts the program's window on a home with two tasks, a server with one more and settings,
    // lets it make the change, gives it a second and a half, and kills it.
    bool KillAfterChange(TempHome &home, const QString &kind)
    {
        const QString data = home.dataFolder();
        QVERIFY_RETURN(WriteAll(data + QStringLiteral("/tasks.tsv"), kTasks));
        // The wizard table in place: nothing is downloaded.
        QVERIFY_RETURN(WriteAll(data + QStringLiteral("/wizard.csv"), "Test;first;10"));
        const QString dir = QStringLiteral("case%1").arg(++m_case);
        QVERIFY_RETURN(QDir(m_ftpRoot.path()).mkpath(dir));
        QVERIFY_RETURN(
            WriteAll(m_ftpRoot.filePath(dir + QStringLiteral("/tasks.tsv")), kServerTasks));
        QVERIFY_RETURN(WriteAll(data + QStringLiteral("/tidora-sync.base"),
                                SyncBaseFile(m_ftp.address(), dir)));
        QVERIFY_RETURN(WriteAll(data + QStringLiteral("/tidora.ini"),
                                "[Settings]\nDontShowTutorial=1\nFTPServer="
                                    + m_ftp.address().toUtf8() + "\nFTPDir=" + dir.toUtf8()
                                    + "\nFTPUser=alice\nFTPPassword=secret\nFTPAutoLoad=0\n"));
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(TIDORA_CHANGE_DRIVER), {kind});
        QVERIFY_RETURN(app.waitForStarted());
        const QString made = QStringLiteral("Driver: ") + kind + QStringLiteral(" made");
        const bool wasMade = QTest::qWaitFor(
            [&] { return QString::fromUtf8(ReadAll(home.logFile())).contains(made); },
            Scaled(20000));
        if (wasMade)
            QTest::qWait(Scaled(1500));
        ::kill(pid_t(app.processId()), SIGKILL);
        QVERIFY_RETURN(app.waitForFinished(10000));
        QVERIFY_RETURN(wasMade);
        return true;
    }

    QTemporaryDir m_ftpRoot;
    TPythonServer m_ftp;
    int m_case = 0;
};

QTEST_GUILESS_MAIN(TestAutoSaveKill)
#include "tst_AutoSaveKill.moc"
