// The window's FTP commands and update check, against a local FTP server and a local HTTPS server.
#include "tests/common/HeldPort.h"
#include "tests/common/TestLists.h"
#include "tests/common/TestTiming.h"
#include "tests/common/TestWidgets.h"
#include "tests/net/NetTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include "BuildConfig.h"
#include "dates/StringHelper.h"
#include "model/SyncBase.h"
#include "model/TaskCommands.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "net/NetConfig.h"
#include "net/NetSync.h"
#include "net/UpdateHelper.h"
#include "platform/DocumentOpener.h"
#include "settings/LangHelper.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"
#include "ui/MessageBoxes.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

// Runs the window's FTP load and save and its update check against servers started once for the
// class. The init step gives each test and data row its own folder on the FTP server; a test puts
// a remote list there straight on disk, starts a window, clicks, waits for the transfer and
// compares both files, the list, the log and the boxes. The task list and undo history are reached
// through global functions, so windows follow one another in separate blocks. Test lists come from
// Tasks, where title i gets 1 + i % 4 and a date i + 1 days ahead: five titles get 1, 2, 3, 4, 1.
QByteArray Tasks(const QStringList &titles)
{
    QByteArray bytes;
    for (int i = 0; i < titles.size(); ++i)
        bytes += TaskLine(1 + i % 4, titles.at(i), TestToday().addDays(i + 1));
    return bytes;
}

// Position of the first log message that begins with the given words, or -1. Matching the
// beginning allows for a file name after them, and two positions show which event came first.
int IndexOfLog(const TWindowFixture &fx, const QString &message)
{
    const QStringList log = fx.LogMessages();
    for (int i = 0; i < log.size(); ++i) {
        if (log.at(i).startsWith(message))
            return i;
    }
    return -1;
}

// Stands in for the browser: records what the window hands to the desktop.
class TRecordingOpener final : public IDocumentOpener
{
public:
    // Left empty on purpose of the check: a window that used this call instead of LaunchFile would
    // leave launched empty and fail the Yes row.
    void OpenURL(const QString &, const QString &) override {}
    void LaunchFile(const QString &target) override { launched << target; }
    QStringList launched;
};

// Counts the paints a widget gets while an FTP transfer runs.
class TPaintsDuringTransfer final : public QObject
{
public:
    // Returning false passes the event on, so the watched widget still paints as usual. Paints
    // before or after the transfer are not counted, since they would say nothing about a window
    // that freezes during it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && NetTransferRunning())
            ++paints;
        return false;
    }
    int paints = 0;
};

} // namespace

// QtTest uses one object for the whole run, so the members below keep their values from test to
// test; m_case and m_dir are what separates the tests on the server.
class TestMainNet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
        QApplication::setQuitOnLastWindowClosed(false);
        // The certificates have to exist before the HTTPS server starts, because their file names
        // are among its arguments.
        QVERIFY2(m_pki.Generate(), qPrintable(m_pki.error()));
        QVERIFY(m_ftpRoot.isValid() && m_webRoot.isValid());
        QVERIFY2(m_ftp.Start(QStringLiteral("ftp_server.py"), {m_ftpRoot.path()}),
                 qPrintable(m_ftp.errors()));
        QVERIFY2(m_web.Start(QStringLiteral("https_server.py"),
                             {m_webRoot.path(), m_pki.certFile(QStringLiteral("server")),
                              m_pki.keyFile(QStringLiteral("server"))}),
                 qPrintable(m_web.errors()));
        // Makes the update check accept the local HTTPS server, whose certificate comes from the
        // same generated set.
        SetTrustedCaFileForTesting(m_pki.caFile());
    }

    void init()
    {
        // The automatic check of each new window (one start in nine) meets a refused port.
        SetUpdateVersionsUrlForTesting(QStringLiteral("https://127.0.0.1:1/versions/"));
        // Counted up before each test and each data row, giving case1, case2 and so on, so a row
        // cannot find the files of the row before it.
        m_dir = QStringLiteral("case%1").arg(++m_case);
        QVERIFY(QDir(m_ftpRoot.path()).mkpath(m_dir));
        // Empties the record, so that a test finds just the boxes it caused.
        TakeAnsweredMessageBoxTextsForTesting();
    }

    void cleanupTestCase()
    {
        SetUpdateVersionsUrlForTesting(QString());
        SetTrustedCaFileForTesting(QString());
    }

    void drawerNetSaveThenNetLoad()
    {
        // Automatic load is off, so the two drawer clicks are what moves data in this test.
        TWindowFixture fx(Tasks({"Mine A", "Mine B"}), Settings(false));
        fx.Start();
        TForm1 &form = fx.form();
        QCOMPARE(W<QLabel>(form, "lblVersionInfo")->text(), GetAppVersion());

        ClickInDrawer(form, "btnNetSaveDrawer");
        // The generation fields exist on the server's side alone; with them removed, both files
        // must agree byte for byte.
        QCOMPARE(RemoteTasks(), ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))));
        QCOMPARE(fx.CountLog(QStringLiteral("Data net-saved")), 1);

        // Another installation (an older one, without generations) saved its list meanwhile.
        QVERIFY(WriteAll(Remote(), Tasks({"Theirs 1", "Theirs 2", "Theirs 3"})));
        TMainWindowTesting(form).CycleColourFilter(); // a filter that the load resets
        // A date moved and moved back: two steps to undo, nothing for the load to merge.
        const qint64 mine = TaskList().At(0).InternalID;
        QDate due;
        // DueDate is text, so it is parsed first; the date itself is needed to move it a day
        // forward and back to where it was.
        QVERIFY(TryStrToDate(TaskList().At(0).DueDate, due));
        QVERIFY(TaskDocument().Redate(mine, TTaskDateField::Due, due.addDays(1)));
        QVERIFY(TaskDocument().Redate(mine, TTaskDateField::Due, due));
        // Both moves count although they cancel out. This makes the 0 after the load meaningful,
        // as the history was not empty before.
        QCOMPARE(UndoStackDepth(), 2);
        // The server's copy names no generation this installation knows: no base, so the
        // load joins both lists and asks nothing (tasks missing there were not deleted).
        ClickInDrawer(form, "btnNetLoadDrawer");
        // Two local and three remote titles, none in common, make five. They are sorted because
        // the order after joining is not what is tested.
        QCOMPARE(SortedTitles(),
                 (QStringList{"Mine A", "Mine B", "Theirs 1", "Theirs 2", "Theirs 3"}));
        QCOMPARE(form.findChild<TTaskListView *>(QStringLiteral("ListView1"))->Rows()->rowCount(),
                 5);
        QCOMPARE(TMainWindowTesting(form).CurrentColourFilter(), -1);
        // The joined list must also have reached the local file, not just the window.
        const QByteArray saved = ReadAll(fx.dataFile(QStringLiteral("tasks.tsv")));
        QVERIFY(saved.contains("Theirs 3") && saved.contains("Mine B"));
        // A sync clears the undo history: undoing it would undo the other installation's work.
        QCOMPARE(UndoStackDepth(), 0);
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
    }

    // Two installations share one list through the automatic load at start and save at quit.
    // Without a base the start joins the lists, asking nothing; the quit's upload takes in
    // what was made since.
    void autoLoadAndAutoSaveShareOneList()
    {
        // The server holds a list before the first window starts, so its automatic load has
        // something to join.
        QVERIFY(WriteAll(Remote(), Tasks({"Hearing", "Brief"})));
        {
            // The block ends the first window before the second starts; the two stand for two
            // installations that meet through the server alone.
            TWindowFixture first(Tasks({"First's old"}), Settings(true));
            first.Start();
            QCOMPARE(SortedTitles(), (QStringList{"Brief", "First's old", "Hearing"}));

            // Added after the load at start, so the upload at quit is the one thing that can bring
            // it to the server. The line is trimmed because FromLine is given a task without its
            // line end.
            TaskDocument().AddTask(TTaskItem::FromLine(QString::fromUtf8(
                TaskLine(4, QStringLiteral("Call the client"), TestToday().addDays(9)).trimmed())));
            W<QAbstractButton>(first.form(), "btnQuit")->click();
            // The window disappears when the quit is complete, upload included, so the server's
            // file can be read from here on.
            QTRY_VERIFY(!first.form().isVisible());
            QVERIFY(ReadAll(Remote()).contains("Call the client"));
            QVERIFY(ReadAll(Remote()).contains("First's old"));
            QCOMPARE(RemoteTasks(), ReadAll(first.dataFile(QStringLiteral("tasks.tsv"))));
            const int settingsSaved = IndexOfLog(first, QStringLiteral("Settings saved on file: "));
            // Needed before the comparison that follows: a missing message gives -1, and any
            // position of the upload would pass as later than that.
            QVERIFY(settingsSaved >= 0);
            // The settings must be on disk before the upload begins, so a slow or failing server
            // cannot cost the user the settings.
            QVERIFY(IndexOfLog(first, QStringLiteral("Data net-saved")) > settingsSaved);
        }
        {
            TWindowFixture second(Tasks({"Second's own"}), Settings(true));
            second.Start();
            // Four titles come from the server, one of them added by the first installation while
            // it ran, and the fifth is the window's own.
            QCOMPARE(SortedTitles(),
                     (QStringList{"Brief", "Call the client", "First's old", "Hearing",
                                  "Second's own"}));
            const QByteArray saved = ReadAll(second.dataFile(QStringLiteral("tasks.tsv")));
            QVERIFY(saved.contains("Second's own") && saved.contains("Call the client"));
        }
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
    }

    void startUpWithTheServerUnreachableShowsTheLocalList_data()
    {
        // The two rows fail in different ways: a refusal comes back at once, while a silent server
        // is noticed when the time limit runs out.
        QTest::addColumn<bool>("silent");
        QTest::newRow("connection refused") << false;
        QTest::newRow("server never answers") << true;
    }

    void startUpWithTheServerUnreachableShowsTheLocalList()
    {
        QFETCH(bool, silent);
        QTcpServer server; // accepts, then says nothing
        THeldPort refused; // bound, never listening
        // The system completes connections for a listening socket even if the program does not
        // accept them, so the client connects and then waits for a greeting that does not come.
        QVERIFY(server.listen(QHostAddress::LocalHost) && refused.isHeld());
        const quint16 port = silent ? server.serverPort() : refused.port();
        TWindowFixture fx(Tasks({"Local 1", "Local 2"}),
                          Settings(true, QStringLiteral("127.0.0.1:%1").arg(port)));
        QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
        QElapsedTimer started;
        // Started before the window, because the automatic load takes place within Start and its
        // waiting is what is measured.
        started.start();
        fx.Start();
        // The limit follows the network timeout instead of a fixed number, so changing that
        // timeout does not break the test; it leaves room for three timeouts in a row.
        QVERIFY2(started.elapsed() < ScaledMs(3 * NetTimeoutMs),
                 qPrintable(QString::number(started.elapsed())));
        // The two spaces at the end belong to the message and must stay in the comparison.
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(),
                 QStringList{QStringLiteral("Error loading data from net  ")});
        // The list is compared unsorted: a failed load must leave even the order of the local
        // tasks alone.
        QCOMPARE(Titles(TaskList()), (QStringList{"Local 1", "Local 2"}));
        QCOMPARE(fx.form()
                     .findChild<TTaskListView *>(QStringLiteral("ListView1"))
                     ->Rows()
                     ->rowCount(),
                 2);
        QCOMPARE(fx.CountLog(QStringLiteral("Error loading data from net  ")), 1);
    }

    void windowRepaintsWhileATransferHangs()
    {
        // 2000 lines under one title make the file long enough to stop in the middle.
        QVERIFY(WriteAll(Remote(), Tasks(QStringList(2000, QStringLiteral("Remote")))));
        // The "stall" account's download stops halfway and the server falls silent.
        TWindowFixture fx(Tasks({"Mine"}),
                          Settings(false, m_ftp.address(), QStringLiteral("stall")));
        fx.Start();
        TForm1 &form = fx.form();
        auto *busy = W<QProgressBar>(form, "AniIndicator1");
        TPaintsDuringTransfer paints;
        // The filter is declared after the fixture and so goes first; Qt drops a destroyed filter
        // from the widget by itself.
        busy->installEventFilter(&paints);
        bool timerSawTheIndicator = false;
        // Fires half a second into the hanging download, provided the event loop is running. It
        // proves two things at once: events are handled during a transfer, and the busy indicator
        // is on screen.
        QTimer::singleShot(500, &form, [&] {
            timerSawTheIndicator = NetTransferRunning() && busy->isVisible();
        });
        // Queued before the click, since the error box comes up at the end of the stalled
        // transfer.
        QueueMessageBoxAnswerForTesting(QMessageBox::Ok);

        TMainWindowTesting(form).Click(QStringLiteral("btnNetLoadDrawer")); // what Ctrl+L runs
        WaitForNetTransfer();

        QVERIFY(timerSawTheIndicator);
        // The indicator is animated, so a window that stays alive repaints it again and again; one
        // or two paints could be left over from showing it.
        QVERIFY2(paints.paints >= 5, qPrintable(QString::number(paints.paints)));
        QVERIFY(!busy->isVisible());
        // The half of the list that did arrive must not be taken: the local task is still the sole
        // one.
        QCOMPARE(Titles(TaskList()), QStringList{QStringLiteral("Mine")});
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(),
                 QStringList{QStringLiteral("Error loading data from net  ")});
    }

    // A quit during a transfer closes once the transfer has ended, and then saves and uploads
    // what the user has at that moment.
    void quitDuringATransferWaitsForItThenSaves()
    {
        // Server and window start with the same single title, so the late task is the one
        // difference to look for at the end.
        QVERIFY(WriteAll(Remote(), Tasks({"Mine"})));
        TWindowFixture fx(Tasks({"Mine"}), Settings(true));
        fx.Start();
        TForm1 &form = fx.form();
        bool openAfterTheQuit = false;
        // Queued before the clicks, it runs as soon as the event loop turns, which has to be
        // inside the transfer. If no transfer is running it does nothing, openAfterTheQuit stays
        // false, and the test fails instead of passing without having tested anything.
        QTimer::singleShot(0, &form, [&] {
            if (!NetTransferRunning())
                return;
            TaskDocument().AddTask(TTaskItem::FromLine(QString::fromUtf8(
                TaskLine(3, QStringLiteral("Late task"), TestToday().addDays(2)).trimmed())));
            W<QAbstractButton>(form, "btnQuit")->click();
            // Read right after the click: the quit must be put off, so the window is still open
            // here.
            openAfterTheQuit = form.isVisible();
        });
        // The drawer is worked by hand because the waits in ClickInDrawer run the event loop,
        // which could fire the timer above before the upload starts.
        W<QAbstractButton>(form, "btnHamburger")->click();
        W<QAbstractButton>(form, "btnNetSaveDrawer")->click();

        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 20000);
        QVERIFY(openAfterTheQuit);
        QCOMPARE(fx.CountLog(QStringLiteral("Main: quit waits for the running FTP transfer")), 1);
        // One save from the drawer button and one from the quit that waited for it.
        QCOMPARE(fx.CountLog(QStringLiteral("Data net-saved")), 2);
        QCOMPARE(fx.CountLog(QStringLiteral("Error saving data to net")), 0);
        // A quit that was put off must still run its saving once, not once per attempt.
        QCOMPARE(fx.CountLog(QStringLiteral("Settings saved on file: ")), 1);
        // This task was added while the first upload ran, so it shows that the second one sent the
        // list as it stood at the quit.
        QVERIFY(ReadAll(Remote()).contains("Late task"));
        QCOMPARE(RemoteTasks(), ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))));
    }

    // The calendar feed goes up next to the task file only when both options are on; a load
    // never fetches it.
    void netSaveUploadsTheCalendarFeedOnlyWhenAsked_data()
    {
        // The four rows cover each combination of the two options; just the first may put a feed
        // on the server.
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<bool>("upload");
        QTest::newRow("calendar and upload") << true << true;
        QTest::newRow("calendar only") << true << false;
        QTest::newRow("neither") << false << false;
        QTest::newRow("upload without calendar") << false << true;
    }

    void netSaveUploadsTheCalendarFeedOnlyWhenAsked()
    {
        QFETCH(bool, calendar);
        QFETCH(bool, upload);
        QByteArray settings = Settings(false);
        // The booleans are written as 0 or 1: the "calendar only" row adds CalendarSync=1 and
        // CalendarUpload=0 after the FTP keys.
        settings += QStringLiteral("CalendarSync=%1\nCalendarUpload=%2\n")
                        .arg(int(calendar))
                        .arg(int(upload))
                        .toUtf8();
        TWindowFixture fx(Tasks({"Hearing", "Brief"}), settings);
        fx.Start();
        ClickInDrawer(fx.form(), "btnNetSaveDrawer");
        QVERIFY(ReadAll(Remote()).contains("Hearing"));
        const QString remoteFeed = m_ftpRoot.filePath(m_dir + QStringLiteral("/tidora.ics"));
        // Checked in both directions, so a feed that appears without being asked for fails the
        // test too.
        QCOMPARE(QFile::exists(remoteFeed), calendar && upload);
        if (calendar && upload) {
            QCOMPARE(ReadAll(remoteFeed), ReadAll(fx.dataFile(QStringLiteral("tidora.ics"))));
            QVERIFY(ReadAll(remoteFeed).contains("SUMMARY:Hearing"));
            // A load brings the tasks, never the feed back over the local one.
            QVERIFY(WriteAll(remoteFeed, "not a calendar"));
            ClickInDrawer(fx.form(), "btnNetLoadDrawer");
            QVERIFY(
                ReadAll(fx.dataFile(QStringLiteral("tidora.ics"))).startsWith("BEGIN:VCALENDAR"));
        }
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
    }

    void updateButtonShowsTheLogAndAsks_data()
    {
        // The answer is stored as an int and turned back into a button when it is queued.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Yes opens the site") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
    }

    void updateButtonShowsTheLogAndAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, opens);
        TWindowFixture fx(Tasks({"Mine"}));
        TRecordingOpener opener;
        TForm1 &form = fx.form();
        // Set before Start, so no page can be opened in a real browser from the moment the window
        // runs.
        form.SetDocumentOpener(&opener);
        fx.Start();
        // The address is changed below, so an earlier check has to be over first; otherwise it
        // could add a second question or log entry.
        TMainWindowTesting(form)
            .WaitForUpdateChecks(); // the automatic one, if it ran, met the refused port

        // A version far above the application's own, so the check finds a newer one whatever the
        // current version is.
        QVERIFY(WriteAll(m_webRoot.filePath(QStringLiteral("versions/tidora.latest")), "99.0.0\n"));
        SetUpdateVersionsUrlForTesting(
            QStringLiteral("https://127.0.0.1:%1/versions/").arg(m_web.port()));
        QueueMessageBoxAnswerForTesting(QMessageBox::StandardButton(answer));
        W<QAbstractButton>(form, "btnCheckUpdate")->click();

        QVERIFY(W<QCheckBox>(form, "chkShowLog")->isChecked());
        // Asking isHidden looks at the widget's own state. A visibility check would also fail if
        // its page or tab were not the one in front.
        QVERIFY(!W(form, "MemoLog")->isHidden());
        QVERIFY(W(form, "Memo1")->isHidden());
        TMainWindowTesting(form).WaitForUpdateChecks();
        // The question comes through the window's queue.
        QStringList asked;
        // The comma expression first adds what the record holds, then tests the sum, because
        // taking the texts empties the record at each poll.
        QTRY_VERIFY((asked += TakeAnsweredMessageBoxTextsForTesting(), !asked.isEmpty()));
        QCOMPARE(asked,
                 QStringList{
                     QStringLiteral("Do you want to download new version on site : 99.0.0?")});
        QCOMPARE(opener.launched,
                 opens ? QStringList{QStringLiteral("https://" TIDORA_APPS_HOST)} : QStringList());
        QCOMPARE(fx.CountLog(QStringLiteral("Version found on site: 99.0.0")), 1);
        // The text box can receive the message later than the log itself, so this check waits
        // while the one above does not.
        QTRY_VERIFY(W<QPlainTextEdit>(form, "MemoLog")
                        ->toPlainText()
                        .contains(QStringLiteral("Version found on site: 99.0.0")));
        // Puts back the refused port and removes the version file, so the next row's window again
        // meets nothing newer at start-up.
        SetUpdateVersionsUrlForTesting(QStringLiteral("https://127.0.0.1:1/versions/"));
        QFile::remove(m_webRoot.filePath(QStringLiteral("versions/tidora.latest")));
    }

private:
    // An empty server or user stands for the local FTP server and "alice". The folder comes from
    // m_dir, so this has to be called after init. The tests that pass true expect both a load at
    // start and an upload at quit from the one FTPAutoLoad key.
    QByteArray Settings(bool autoLoad, const QString &server = {}, const QString &user = {}) const
    {
        return SettingsFile(
            {QStringLiteral("FTPServer=") + (server.isEmpty() ? m_ftp.address() : server),
             QStringLiteral("FTPDir=") + m_dir,
             QStringLiteral("FTPUser=") + (user.isEmpty() ? QStringLiteral("alice") : user),
             QStringLiteral("FTPPassword=secret"),
             QStringLiteral("FTPAutoLoad=") + (autoLoad ? u'1' : u'0')});
    }

    // A path on disk, not an FTP address: tests read and change the server's file behind the
    // window's back.
    QString Remote() const { return m_ftpRoot.filePath(m_dir + QStringLiteral("/tasks.tsv")); }
    // The server's task file without its generation fields: what tasks.tsv holds after a save.
    QByteArray RemoteTasks() const { return WithSyncLineage(ReadAll(Remote()), TSyncLineage()); }

    // Opens the drawer, waits until its buttons can be used, presses one and waits for the drawer
    // to close. On return the transfer has ended, so callers can compare files at once.
    static void ClickInDrawer(TForm1 &form, const char *button)
    {
        W<QAbstractButton>(form, "btnHamburger")->click();
        QTRY_VERIFY(W(form, "MultiView1")->isVisible());
        W<QAbstractButton>(form, button)->click();
        QTRY_VERIFY(!W(form, "MultiView1")->isVisible());
        WaitForNetTransfer();
    }

    TTestPki m_pki;
    // Declared before the servers, so destroyed after them: the servers stop before the folders
    // they serve are removed.
    QTemporaryDir m_ftpRoot, m_webRoot;
    TPythonServer m_ftp, m_web;
    QString m_dir;
    int m_case = 0;
};

// Supplies main with a QApplication; the moc output is included after it because the test class
// has no header.
QTEST_MAIN(TestMainNet)
#include "tst_MainNet.moc"
