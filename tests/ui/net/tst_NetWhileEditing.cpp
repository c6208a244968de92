// The window while an FTP transfer runs: the list as the local file has it, commands that would
// change it held back, and a quit that neither loses the list nor leaves a reminder behind.
#include "tests/net/NetTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include "model/TaskList.h"
#include "net/NetConfig.h"
#include "net/NetSync.h"
#include "settings/LangHelper.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/TaskListView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

QStringList Titles()
{
    QStringList titles;
    for (int i = 0; i < TaskList().Count(); ++i)
        titles << TaskList().At(i).Title;
    titles.sort();
    return titles;
}

// Settings with the automatic load and save against a server that accepts and never answers.
QByteArray SilentServerSettings(quint16 port)
{
    return SettingsFile({QStringLiteral("FTPServer=127.0.0.1:%1").arg(port),
                         QStringLiteral("FTPDir=x"), QStringLiteral("FTPUser=alice"),
                         QStringLiteral("FTPPassword=secret"), QStringLiteral("FTPAutoLoad=1")});
}

QByteArray LocalTasks()
{
    return TaskLine(1, QStringLiteral("Local due today"), TestToday())
        + TaskLine(4, QStringLiteral("Local later"), TestToday().addDays(5));
}

} // namespace

class TestNetWhileEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init() { TakeAnsweredMessageBoxTextsForTesting(); }

    void cleanup() { TForm1::SetQuitNetBudgetForTesting(0); }

    // A quit while a load trickles in (a few bytes at a time, never silent for long): the close
    // waits no longer than the quit's time for the network, then the transfer is cancelled, the
    // local list is saved once and nothing asks the user anything.
    void aQuitDuringATricklingLoadEndsInBoundedTime_data()
    {
        QTest::addColumn<bool>("autoSave");
        QTest::newRow("manual load") << false;
        QTest::newRow("manual load, automatic save at quit") << true;
    }

    void aQuitDuringATricklingLoadEndsInBoundedTime()
    {
        QFETCH(bool, autoSave);
        QTemporaryDir root;
        TPythonServer ftp;
        QVERIFY2(ftp.Start(QStringLiteral("ftp_server.py"), {root.path()}),
                 qPrintable(ftp.errors()));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("shared")));
        QByteArray remote;
        for (int i = 0; i < 300; ++i)
            remote += TaskLine(1, QStringLiteral("Remote %1").arg(i), TestToday().addDays(i % 30));
        QVERIFY(WriteAll(root.filePath(QStringLiteral("shared/tasks.tsv")), remote));
        constexpr int kBudgetMs = 2000;
        TForm1::SetQuitNetBudgetForTesting(kBudgetMs);

        TWindowFixture fx(LocalTasks(),
                          SettingsFile(
                              {QStringLiteral("FTPServer=") + ftp.address(),
                               QStringLiteral("FTPDir=shared"), QStringLiteral("FTPUser=trickle"),
                               QStringLiteral("FTPPassword=secret"),
                               QStringLiteral("FTPAutoLoad=") + (autoSave ? u'1' : u'0')}));
        if (autoSave) {
            // The start-up load trickles too: it is cancelled by its own deadline here.
            SetUserTransferDeadlineForTesting(1500);
            QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
        }
        fx.Start();
        SetUserTransferDeadlineForTesting(0);
        TakeAnsweredMessageBoxTextsForTesting();
        TForm1 &form = fx.form();
        QElapsedTimer sinceQuit;
        QTimer::singleShot(300, &form, [&] {
            sinceQuit.start();
            form.findChild<QAbstractButton *>(QStringLiteral("btnQuit"))->click();
        });
        form.btnNetLoadClick(); // what Ctrl+L runs
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 20000);
        QVERIFY2(sinceQuit.elapsed() < kBudgetMs + 3000,
                 qPrintable(QString::number(sinceQuit.elapsed())));
        QCOMPARE(fx.CountLog(QStringLiteral("Main: the quit's time for the network is over")), 1);
        QCOMPARE(fx.CountLog(QStringLiteral("Settings saved on file: ")), 1);
        QCOMPARE(Titles(), (QStringList{"Local due today", "Local later"}));
        QVERIFY(ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))).contains("Local later"));
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
        if (autoSave)
            QCOMPARE(fx.CountLog(
                         QStringLiteral("Main: no time left at quit for the automatic FTP save")),
                     1);
    }

    // The user adds a task while the start-up load waits for a server that never answers: the
    // command is held back, and when the load fails the list is the local file's.
    void commandsWaitWhileTheStartUpLoadRuns()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TWindowFixture fx(LocalTasks(), SilentServerSettings(server.serverPort()));
        TForm1 &form = fx.form();
        QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
        QStringList seenDuringTheLoad;
        bool refused = false;
        QTimer::singleShot(300, &form, [&] {
            if (!NetTransferRunning())
                return;
            seenDuringTheLoad = Titles();
            auto *list = form.findChild<TTaskListView *>(QStringLiteral("ListView1"));
            list->setFocus();
            QTest::keyClick(list, Qt::Key_F3);
            QTest::keyClick(list, Qt::Key_Delete);
            form.btnAddClick();
            refused = TaskList().Count() == 2;
        });
        fx.Start();

        QCOMPARE(seenDuringTheLoad, (QStringList{"Local due today", "Local later"}));
        QVERIFY(refused);
        QVERIFY(
            fx.CountLog(QStringLiteral("Main: the task list waits for the running FTP transfer"))
            >= 1);
        QCOMPARE(Titles(), (QStringList{"Local due today", "Local later"}));
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(),
                 QStringList{QStringLiteral("Error loading data from net  ")});

        // Now the list is the user's again.
        form.btnAddClick();
        QCOMPARE(TaskList().Count(), 3);
    }

    // A quit while the start-up load waits: the window closes once the load has ended, the
    // start-up goes no further, and no reminder is left on screen.
    void aQuitDuringTheStartUpLoadLeavesNoReminder()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TWindowFixture fx(LocalTasks(), SilentServerSettings(server.serverPort()));
        TForm1 &form = fx.form();
        QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
        QTimer::singleShot(300, &form, [&] {
            if (NetTransferRunning())
                form.findChild<QAbstractButton *>(QStringLiteral("btnQuit"))->click();
        });
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.IsClosing(), 15000);
        QTRY_VERIFY(!form.isVisible());
        QTest::qWait(100);
        QVERIFY(!fx.presenter.calls.isEmpty());
        QCOMPARE(fx.presenter.calls.last(), QStringLiteral("clear"));
        QCOMPARE(fx.CountLog(QStringLiteral("Main: quit waits for the running FTP transfer")), 1);
    }
};

QTEST_MAIN(TestNetWhileEditing)
#include "tst_NetWhileEditing.moc"
