// Every kind of change reaches the task file within a second and a half of being made: the
// program's window makes it, the process is killed (SIGKILL) and the file read as the next start
// reads it.
#include "tests/common/TestEnv.h"

#include "model/TaskFileHelper.h"
#include "model/TaskList.h"

#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

const QByteArray kTasks = "1\tCall the notary\t04/05/2026\t\t\n"
                          "1\tFile the appeal\t04/05/2026\t\t\n";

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

} // namespace

class TestAutoSaveKill : public QObject
{
    Q_OBJECT

private slots:
    void changeSurvivesAKill_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("add") << "add"
                             << QStringList{"Call the notary 04/05/2026",
                                            "File the appeal 04/05/2026", "Added task 04/05/2026"};
        QTest::newRow("edit") << "edit"
                              << QStringList{"Edited title 04/05/2026",
                                             "File the appeal 04/05/2026"};
        QTest::newRow("delete") << "delete" << QStringList{"Call the notary 04/05/2026"};
        QTest::newRow("postpone") << "postpone"
                                  << QStringList{"Call the notary 04/05/2026",
                                                 "File the appeal 07/05/2026"};
        QTest::newRow("undo") << "undo"
                              << QStringList{"Call the notary 04/05/2026",
                                             "File the appeal 04/05/2026"};
    }
    void changeSurvivesAKill()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        TempHome home;
        const QString data = home.dataFolder();
        QVERIFY(WriteAll(data + QStringLiteral("/tasks.tsv"), kTasks));
        // The wizard table in place: nothing is downloaded.
        QVERIFY(WriteAll(data + QStringLiteral("/wizard.csv"), "Test;first;10"));
        QVERIFY(WriteAll(data + QStringLiteral("/tidora.ini"),
                         "[Settings]\nDontShowTutorial=1\n"));
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TIDORA_CHANGE_DRIVER), {kind});
        QVERIFY(app.waitForStarted());
        const QString made = QStringLiteral("Driver: ") + kind + QStringLiteral(" made");
        QTRY_VERIFY_WITH_TIMEOUT(
            QString::fromUtf8(ReadAll(home.logFile())).contains(made), Scaled(20000));
        QTest::qWait(Scaled(1500));
        ::kill(pid_t(app.processId()), SIGKILL);
        QVERIFY(app.waitForFinished(10000));
        expected.sort();
        QCOMPARE(Lines(data + QStringLiteral("/tasks.tsv")), expected);
    }
};

QTEST_GUILESS_MAIN(TestAutoSaveKill)
#include "tst_AutoSaveKill.moc"
