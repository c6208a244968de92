// The window while an FTP transfer runs: the list as the local file has it, commands that would
// change it held back, and a quit that neither loses the list nor leaves a reminder behind.
#include "tests/common/TestLists.h"
#include "tests/common/TestTiming.h"
#include "tests/net/NetTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include "dates/StringHelper.h"
#include "model/TaskList.h"
#include "net/NetConfig.h"
#include "net/NetSync.h"
#include "settings/LangHelper.h"
#include "ui/InputQueryDialog.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"
#include "ui/MessageBoxes.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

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
        // One server for every row: each row starts from an empty folder of its own.
        QVERIFY(m_root.isValid());
        QVERIFY2(m_ftp.Start(QStringLiteral("ftp_server.py"), {m_root.path()}),
                 qPrintable(m_ftp.errors()));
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
        QVERIFY(ResetSharedFolder());
        const QTemporaryDir &root = m_root;
        TPythonServer &ftp = m_ftp;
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
        // The start-up load has given up before the manual one starts (on a busy machine the
        // window can be up well before that).
        WaitForNetTransfer(20000);
        SetUserTransferDeadlineForTesting(0);
        TakeAnsweredMessageBoxTextsForTesting();
        TForm1 &form = fx.form();
        QElapsedTimer sinceQuit;
        QTimer::singleShot(300, &form, [&] {
            sinceQuit.start();
            form.findChild<QAbstractButton *>(QStringLiteral("btnQuit"))->click();
        });
        TMainWindowTesting(form).Click(QStringLiteral("btnNetLoadDrawer")); // what Ctrl+L runs
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 20000);
        QVERIFY2(sinceQuit.elapsed() < ScaledMs(kBudgetMs + 3000),
                 qPrintable(QString::number(sinceQuit.elapsed())));
        QCOMPARE(fx.CountLog(QStringLiteral("Main: the quit's time for the network is over")), 1);
        QCOMPARE(fx.CountLog(QStringLiteral("Settings saved on file: ")), 1);
        QCOMPARE(SortedTitles(), (QStringList{"Local due today", "Local later"}));
        QVERIFY(ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))).contains("Local later"));
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
        if (autoSave)
            QCOMPARE(fx.CountLog(
                         QStringLiteral("Main: no time left at quit for the automatic FTP save")),
                     1);
    }

    // Every command that changes the list, made while a load or a save trickles in from a real
    // server (a few seconds each): the change lands at once, survives the transfer's end (whose
    // result is merged into the list as it then stands) and is in tasks.tsv after the next save.
    void commandsLandDuringATransfer_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("load");
        for (const char *command : {"key add", "mouse square", "popup save", "popup duplicate",
                                    "wizard", "calculator", "undo", "delete completed"}) {
            QTest::addRow("%s during a load", command) << QString::fromLatin1(command) << true;
            QTest::addRow("%s during a save", command) << QString::fromLatin1(command) << false;
        }
    }

    void commandsLandDuringATransfer()
    {
        QFETCH(QString, command);
        QFETCH(bool, load);
        QVERIFY(ResetSharedFolder());
        const QTemporaryDir &root = m_root;
        TPythonServer &ftp = m_ftp;
        // The completed task with its identity on both sides: without a base the transfer joins
        // the lists by it, so deleting it meanwhile holds (an ID-less line would come back).
        const QByteArray done = TaskLine(0, QStringLiteral("Done"), TestToday().addDays(-2));
        const QByteArray local = TaskLine(1, QStringLiteral("Brief"), TestToday().addDays(3))
            + TaskLine(4, QStringLiteral("Hearing"), TestToday().addDays(5))
            + done.left(done.size() - 1) + "\t" + QByteArray(31, '0') + "3\n";
        // The server has one task more: a load brings it in while the command's change stays.
        // Both last agreed on the server's file (an earlier version's base), so a field changed
        // here meanwhile is an edit, not a second version.
        const QByteArray server = local
            + TaskLine(2, QStringLiteral("From the office"), TestToday());
        QVERIFY(WriteAll(root.filePath(QStringLiteral("shared/tasks.tsv")), server));
        TWindowFixture fx(local,
                          SettingsFile({QStringLiteral("FTPServer=") + ftp.address(),
                                        QStringLiteral("FTPDir=shared"),
                                        QStringLiteral("FTPUser=drizzle"),
                                        QStringLiteral("FTPPassword=secret")}));
        QVERIFY(WriteLegacySyncBase(ftp.address(), QStringLiteral("shared"),
                                    QStringLiteral("drizzle"), server));
        fx.Start();
        TForm1 &form = fx.form();
        auto *list = form.findChild<TTaskListView *>(QStringLiteral("ListView1"));
        const auto select = [&](const QString &title) {
            for (int r = 0; r < list->Rows()->rowCount(); ++r) {
                if (list->Rows()->Row(r).Title == title)
                    list->SelectRow(r);
            }
            list->setFocus();
        };
        const auto setTitle = [&](const QString &title) {
            form.findChild<QLineEdit *>(QStringLiteral("edtItem"))->setText(title);
        };
        if (command == QLatin1String("undo")) {
            // The change the undo takes back, made before the transfer.
            select(QStringLiteral("Brief"));
            QTest::keyClick(list, Qt::Key_Delete);
            QCOMPARE(TaskList().Count(), 2);
        }

        // The transfer starts; the command comes while it trickles.
        if (load)
            TMainWindowTesting(form).Click(QStringLiteral("btnNetLoadDrawer"));
        else
            TMainWindowTesting(form).Click(QStringLiteral("btnNetSaveDrawer"));
        QVERIFY(NetTransferRunning());
        QTest::qWait(200);
        QVERIFY(NetTransferRunning());
        QString expected; // a line that must be in the list and the file afterwards
        if (command == QLatin1String("key add")) {
            QTest::keyClick(list, Qt::Key_F3);
            setTitle(QStringLiteral("Typed meanwhile"));
            TMainWindowTesting(form).Click(QStringLiteral("btnOKpopup"));
            expected = QStringLiteral("1\tTyped meanwhile\t");
        } else if (command == QLatin1String("mouse square")) {
            select(QStringLiteral("Hearing"));
            TMainWindowTesting(form).ListView1ItemClickEx(list->SelectedRow(),
                                                          QStringLiteral("Image"));
            expected = QStringLiteral("0\tHearing\t");
        } else if (command == QLatin1String("popup save")) {
            select(QStringLiteral("Brief"));
            QTest::keyClick(list, Qt::Key_F2);
            setTitle(QStringLiteral("Brief, amended"));
            TMainWindowTesting(form).Click(QStringLiteral("btnOKpopup"));
            expected = QStringLiteral("1\tBrief, amended\t");
        } else if (command == QLatin1String("popup duplicate")) {
            select(QStringLiteral("Hearing"));
            QTest::keyClick(list, Qt::Key_F2);
            setTitle(QStringLiteral("Hearing, copy"));
            TMainWindowTesting(form).Click(QStringLiteral("btnDuplicate"));
            expected = QStringLiteral("4\tHearing, copy\t");
        } else if (command == QLatin1String("wizard")) {
            QueueInputQueryAnswerForTesting(true, {QStringLiteral("Rossi")});
            auto *combo = form.findChild<QComboBox *>(QStringLiteral("cmbWizard"));
            combo->setCurrentIndex(0);
            TMainWindowTesting(form).cmbWizardClosePopup();
            expected = QStringLiteral("\tRossi first\t");
        } else if (command == QLatin1String("calculator")) {
            TMainWindowTesting(form).AddTaskFromCalculator(QStringLiteral("Appeal"),
                                                           TestToday().addDays(30));
            expected = QStringLiteral("1\tAppeal\t") + DateToText(TestToday().addDays(30));
        } else if (command == QLatin1String("undo")) {
            QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
            expected = QStringLiteral("1\tBrief\t");
        } else if (command == QLatin1String("delete completed")) {
            TMainWindowTesting(form).Click(QStringLiteral("btnDeleteCompletedDrawer"));
        }
        const auto holds = [&](const QStringList &lines) {
            if (command == QLatin1String("delete completed"))
                return !lines.join(u'\n').contains(QStringLiteral("\tDone\t"));
            return lines.join(u'\n').contains(expected);
        };
        const auto listLines = [] {
            QStringList lines;
            for (int i = 0; i < TaskList().Count(); ++i)
                lines << TaskList().At(i).ToLine();
            return lines;
        };
        QVERIFY2(holds(listLines()), qPrintable(listLines().join(u'|')));
        QVERIFY(NetTransferRunning()); // the command did not wait for it

        WaitForNetTransfer(60000);
        QVERIFY2(holds(listLines()), qPrintable(listLines().join(u'|')));
        if (load)
            QVERIFY(listLines().join(u'\n').contains(QStringLiteral("\tFrom the office\t")));
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
        TMainWindowTesting(form).Click(QStringLiteral("btnSave"));
        const QStringList saved = QString::fromUtf8(
                                      ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))))
                                      .split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(holds(saved), qPrintable(saved.join(u'|')));
    }

    // A quit during any transfer keeps the list: what was added before the quit, or while the
    // quit's own upload ran, is in tasks.tsv once the window has closed.
    void aQuitKeepsWhatWasMadeDuringATransfer_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("the start-up load") << QStringLiteral("start-up load");
        QTest::newRow("a manual load") << QStringLiteral("manual load");
        QTest::newRow("the quit's own save") << QStringLiteral("quit save");
    }

    void aQuitKeepsWhatWasMadeDuringATransfer()
    {
        QFETCH(QString, during);
        QVERIFY(ResetSharedFolder());
        const QTemporaryDir &root = m_root;
        TPythonServer &ftp = m_ftp;
        QVERIFY(WriteAll(root.filePath(QStringLiteral("shared/tasks.tsv")),
                         TaskLine(1, QStringLiteral("Remote"), TestToday())));
        TForm1::SetQuitNetBudgetForTesting(2000);
        const bool autoSync = during != QLatin1String("manual load");
        TWindowFixture fx(LocalTasks(),
                          SettingsFile(
                              {QStringLiteral("FTPServer=") + ftp.address(),
                               QStringLiteral("FTPDir=shared"), QStringLiteral("FTPUser=trickle"),
                               QStringLiteral("FTPPassword=secret"),
                               QStringLiteral("FTPAutoLoad=") + (autoSync ? u'1' : u'0')}));
        TForm1 &form = fx.form();
        // The start-up load meets two lists and no base: it joins them, asking nothing.
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(!TMainWindowTesting(form).IsFirstShow(), 10000);
        const auto add = [&] {
            TMainWindowTesting(form).AddTaskFromCalculator(QStringLiteral("Added meanwhile"),
                                                           TestToday().addDays(7));
        };
        const auto quit = [&] {
            form.findChild<QAbstractButton *>(QStringLiteral("btnQuit"))->click();
        };
        if (during == QLatin1String("start-up load")) {
            QVERIFY(NetTransferRunning());
            add();
            quit();
        } else if (during == QLatin1String("manual load")) {
            TMainWindowTesting(form).Click(QStringLiteral("btnNetLoadDrawer"));
            QVERIFY(NetTransferRunning());
            add();
            quit();
        } else {
            WaitForNetTransfer(60000);
            quit();
            QVERIFY(NetTransferRunning()); // the quit's upload has begun
            QVERIFY(form.isVisible());
            add();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 30000);
        QVERIFY(ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))).contains("\tAdded meanwhile\t"));
        // Before the quit's save the start-up load had joined the server's list to the local
        // one; the loads cut short by the quit left the local one.
        const QByteArray saved = ReadAll(fx.dataFile(QStringLiteral("tasks.tsv")));
        QVERIFY(saved.contains("\tLocal later\t"));
        QCOMPARE(saved.contains("\tRemote\t"), during == QLatin1String("quit save"));
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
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
        QTRY_VERIFY_WITH_TIMEOUT(TMainWindowTesting(form).IsClosing(), 15000);
        QTRY_VERIFY(!form.isVisible());
        QTest::qWait(100);
        QVERIFY(!fx.presenter.calls.isEmpty());
        QCOMPARE(fx.presenter.calls.last(), QStringLiteral("clear"));
        QCOMPARE(fx.CountLog(QStringLiteral("Main: quit waits for the running FTP transfer")), 1);
    }

private:
    // The server's folder holds only an empty "shared", as a fresh server's would.
    bool ResetSharedFolder()
    {
        QDir shared(m_root.filePath(QStringLiteral("shared")));
        return (!shared.exists() || shared.removeRecursively())
            && QDir(m_root.path()).mkpath(QStringLiteral("shared"));
    }

    QTemporaryDir m_root;
    TPythonServer m_ftp;
};

QTEST_MAIN(TestNetWhileEditing)
#include "tst_NetWhileEditing.moc"
