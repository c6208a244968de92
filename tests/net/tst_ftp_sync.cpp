/*
 * Runs saving and loading of the task list over FTP against two local servers, one plain and one
 * with TLS. A save writes the local file first and then uploads it; a load fetches into a
 * temporary file and replaces the list and the local file only if the contents hold up. The tests
 * read the result from both sides: the files on disk, the list, the undo stack, the message boxes,
 * the log and the order of calls on the view. Task list, undo stack and message presenter are
 * global, so they are reset around every test.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

#include "model/FileHelper.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "model/UndoRedoHelper.h"
#include "net/FtpClient.h"
#include "net/NetConfig.h"
#include "net/NetSync.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/UserMessage.h"
#include "tests/common/TestEnv.h"
#include "tests/net/NetTestSupport.h"

#include <functional>
#include <memory>

namespace {

// The window's side as the tests see it: what was called, in order, with real event processing.
class TRecordingView final : public INetSyncView
{
public:
    void ShowWaitAnimation() override { calls << QStringLiteral("show"); }
    void HideWaitAnimation() override { calls << QStringLiteral("hide"); }
    // The transfer calls this while it waits. Running the real event loop here is what gives
    // duringTransfer the chance to start a second transfer inside the first.
    void ProcessPendingEvents() override
    {
        ++processed;
        QCoreApplication::processEvents();
        if (duringTransfer) {
            // Moved out and cleared before it is called, because the call may come back into this
            // method and would otherwise start itself again. A moved-from std::function has no
            // specified content, hence the explicit nullptr.
            const std::function<void()> once = std::move(duringTransfer);
            duringTransfer = nullptr;
            once();
        }
    }
    void ResetColourFilter() override { calls << QStringLiteral("reset"); }
    void UpdateSortNotify() override { calls << QStringLiteral("refresh"); }

    // All calls share one list, so the tests can compare their order across methods.
    QStringList calls;
    int processed = 0;
    std::function<void()> duringTransfer; // runs once, while the first transfer is under way
};

// Builds a task file as the server would hold it. The lines start with 2 where SetList uses 1, so
// a remote file cannot be mistaken for the local one even with equal titles.
QByteArray TaskLines(const QStringList &titles)
{
    QByteArray bytes;
    for (const QString &title : titles)
        bytes += "2\t" + title.toUtf8() + "\t05/04/2026\t\t\n";
    return bytes;
}

QStringList Titles(const TTaskList &list)
{
    QStringList titles;
    for (int i = 0; i < list.Count(); ++i)
        titles << list.At(i).Title;
    return titles;
}

// Replaces the global list directly, leaving the file alone. Tests that need a local file call
// SaveTasks afterwards.
void SetList(const QStringList &titles)
{
    TaskList().Clear();
    for (const QString &title : titles)
        TaskList().Add(TTaskItem::FromLine(QStringLiteral("1\t") + title + QStringLiteral("\t05/04/2026\t\t")));
}

// The underscore in the pattern keeps tasks.tsv itself out of the count.
int BackupCount()
{
    return QDir(GetDataFolder()).entryList({QStringLiteral("tasks_*.tsv")}, QDir::Files).size();
}

// Moves the process to another installation's home folder.
void UseHome(const TempHome &home)
{
    // All three variables have to change together: on Linux the XDG paths take precedence over
    // HOME, so a stale one would keep files in the previous home.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    ResetLogPathForTesting();
}

} // namespace

class TestFtpSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
        // The certificates must exist before the TLS server starts, since their paths are passed
        // to it on the command line.
        QVERIFY2(m_pki.Generate(), qPrintable(m_pki.error()));
        QVERIFY(m_plainRoot.isValid() && m_tlsRoot.isValid());
        QVERIFY2(m_plain.Start(QStringLiteral("ftp_server.py"), {m_plainRoot.path()}),
                 qPrintable(m_plain.errors()));
        QVERIFY2(m_tls.Start(QStringLiteral("ftp_server.py"),
                             {m_tlsRoot.path(), QStringLiteral("--tls"),
                              m_pki.certFile(QStringLiteral("server")),
                              m_pki.keyFile(QStringLiteral("server"))}),
                 qPrintable(m_tls.errors()));
    }

    void init()
    {
        m_home = std::make_unique<TempHome>();
        SetTrustedCaFileForTesting(m_pki.caFile());
        // Collects the text of message boxes instead of showing them, which lets a test check that
        // none appeared.
        SetUserMessagePresenter([this](const QString &text) { m_shown << text; });
        m_shown.clear();
        TaskList().Clear();
        ClearUndoStack();
        // Each test works in a remote directory of its own.
        m_dir = QStringLiteral("case%1").arg(++m_case);
        // Made on both servers, so a test can pick either one without preparing it. The counter
        // keeps growing, so files left by one data row are out of reach of the next.
        QVERIFY(QDir(m_plainRoot.path()).mkpath(m_dir));
        QVERIFY(QDir(m_tlsRoot.path()).mkpath(m_dir));
    }

    void cleanup()
    {
        SetUserMessagePresenter({});
        SetTrustedCaFileForTesting(QString());
        TaskList().Clear();
        ClearUndoStack();
        m_home.reset();
    }

    void serverFieldTakesAPort_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("host");
        // Port 0 stands for input that must be refused, as no valid server field leads to it.
        QTest::addColumn<int>("port"); // 0: refused
        QTest::newRow("name") << "ftp.example.org" << "ftp.example.org" << 21;
        QTest::newRow("name and port") << "ftp.example.org:2121" << "ftp.example.org" << 2121;
        // Several colons without brackets are read as an address, so the last "1" is not taken for
        // a port and the default 21 applies. The brackets in the next row are what makes a port
        // possible.
        QTest::newRow("bare IPv6") << "::1" << "::1" << 21;
        QTest::newRow("IPv6 and port") << "[::1]:2121" << "::1" << 2121;
        QTest::newRow("port not a number") << "ftp.example.org:ftp" << "" << 0;
        // One above 65535, the highest port there is.
        QTest::newRow("port out of range") << "ftp.example.org:65536" << "" << 0;
    }

    void serverFieldTakesAPort()
    {
        QFETCH(QString, server);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString gotHost;
        int gotPort = 0;
        if (port == 0) {
            // Refusal is an exception, so there are no output values to compare and the test ends
            // here.
            QVERIFY_THROWS_EXCEPTION(EFtpError, ParseFtpServer(server, &gotHost, &gotPort));
            return;
        }
        ParseFtpServer(server, &gotHost, &gotPort);
        QCOMPARE(gotHost, host);
        QCOMPARE(gotPort, port);
    }

    void incompleteLoginAttemptsNothing_data()
    {
        QTest::addColumn<bool>("load");
        QTest::addColumn<QString>("hostText"); // empty: a watched local port
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // Each fault is tried for saving and loading alike. The address is complete in the two
        // rows with an empty host column, so only the missing login can stop them.
        for (const bool load : {false, true}) {
            const char *op = load ? "load: " : "save: ";
            QTest::addRow("%shost of 5 characters", op) << load << "a.b.c" << "alice" << "secret";
            QTest::addRow("%sempty user", op) << load << "" << "" << "secret";
            QTest::addRow("%sempty password", op) << load << "" << "alice" << "";
        }
    }

    void incompleteLoginAttemptsNothing()
    {
        QFETCH(bool, load);
        QFETCH(QString, hostText);
        QFETCH(QString, user);
        QFETCH(QString, password);
        // Listens where the settings point, so an attempt to connect despite the missing login
        // would be noticed.
        QTcpServer watcher;
        QVERIFY(watcher.listen(QHostAddress::LocalHost));
        const TFtpSettings settings{
            hostText.isEmpty() ? QStringLiteral("127.0.0.1:%1").arg(watcher.serverPort()) : hostText,
            m_dir, user, password};
        SetList({QStringLiteral("Local A"), QStringLiteral("Local B")});
        SaveTasks(TaskList());
        // The file now holds A and B. Loading starts from an empty list and must bring them back;
        // saving starts with an extra task C, which has to reach the file even though nothing is
        // uploaded.
        if (load)
            TaskList().Clear(); // as at start-up: the local file fills the list
        else
            TaskList().Add(TTaskItem::FromLine(QStringLiteral("1\tLocal C\t05/04/2026\t\t")));

        TRecordingView view;
        QVERIFY(!(load ? NetLoadFromFTP(settings, TaskList(), view)
                       : NetSaveToFTP(settings, TaskList(), view)));

        QVERIFY(!watcher.waitForNewConnection(200));
        QCOMPARE(LogCount("[INFO] Error missing FTP host, user or pass"), 1);
        QVERIFY(m_shown.isEmpty());
        if (load) {
            QCOMPARE(Titles(TaskList()), (QStringList{"Local A", "Local B"}));
            // No "reset" appears, because the colour filter is only reset when data from the
            // server replaces the list.
            QCOMPARE(view.calls, (QStringList{"show", "refresh", "hide"}));
        } else {
            // The local save comes first and happens all the same.
            QCOMPARE(ReadAll(GetTasksFilePath()), EncodeTaskLines(TaskList()));
            QCOMPARE(view.calls, (QStringList{"show", "hide"}));
        }
    }

    void saveUploadsTheTaskFile_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain server") << false;
        QTest::newRow("TLS server") << true;
    }

    void saveUploadsTheTaskFile()
    {
        QFETCH(bool, tls);
        TRecordingView view;
        SetList({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        QVERIFY(NetSaveToFTP(Settings(tls), TaskList(), view));
        // A second save replaces the remote file rather than adding to it.
        SetList({QStringLiteral("Only")});
        QVERIFY(NetSaveToFTP(Settings(tls), TaskList(), view));

        const QByteArray local = ReadAll(GetTasksFilePath());
        QCOMPARE(local, EncodeTaskLines(TaskList()));
        QCOMPARE(ReadAll(RemoteFile(tls)), local);
        QCOMPARE(LogCount("[INFO] Data net-saved"), 2);
        // The warning is due once for each sign-in without encryption: twice on the plain server,
        // not at all with TLS.
        QCOMPARE(LogCount("offers no TLS; signing in without encryption"), tls ? 0 : 2);
        QVERIFY(m_shown.isEmpty());
        // The animation must enclose everything else, whatever calls come between.
        QCOMPARE(view.calls.first(), QStringLiteral("show"));
        QCOMPARE(view.calls.last(), QStringLiteral("hide"));
        QVERIFY(view.processed > 0);
    }

    void loadReplacesListAndLocalFile_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain server") << false;
        QTest::newRow("TLS server") << true;
    }

    void loadReplacesListAndLocalFile()
    {
        QFETCH(bool, tls);
        const QByteArray remote = TaskLines({"Remote 1", "Remote 2", "Remote 3"});
        QVERIFY(WriteAll(RemoteFile(tls), remote));
        SetList({QStringLiteral("Local A"), QStringLiteral("Local B")});
        SaveTasks(TaskList());
        // Kept to prove below that the backup holds the file as it was before the load.
        const QByteArray localBefore = ReadAll(GetTasksFilePath());

        TRecordingView view;
        QVERIFY(NetLoadFromFTP(Settings(tls), TaskList(), view));

        QCOMPARE(Titles(TaskList()), (QStringList{"Remote 1", "Remote 2", "Remote 3"}));
        // The local file ends up with the server's very bytes, not a fresh encoding of the list.
        QCOMPARE(ReadAll(GetTasksFilePath()), remote);
        QCOMPARE(BackupCount(), 1);
        const QStringList backups =
            QDir(GetDataFolder()).entryList({QStringLiteral("tasks_*.tsv")}, QDir::Files);
        QCOMPARE(ReadAll(GetDataFolder() + u'/' + backups.first()), localBefore);
        QVERIFY(!QFile::exists(NetLoadTempFilePath()));
        QCOMPARE(view.calls, (QStringList{"show", "reset", "refresh", "hide"}));
        // Three lines of 24 bytes make 72. The line break in the search keeps 72 from matching a
        // longer number such as 720.
        QCOMPARE(LogCount(QByteArray("[INFO] Loading file stream with size = ")
                          + QByteArray::number(remote.size()) + '\n'),
                 1);
        QCOMPARE(LogCount("[INFO] Data loaded from net"), 1);
        QVERIFY(m_shown.isEmpty());

        // Replacing the whole list is a single undo step, so one undo brings back both local
        // tasks.
        QCOMPARE(UndoStackDepth(), 1);
        UndoLastChange(TaskList());
        QCOMPARE(Titles(TaskList()), (QStringList{"Local A", "Local B"}));
    }

    void failedLoadKeepsListAndFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        // The first letter is left out so that "Connection" and "connect" both match.
        QTest::newRow("server down") << "down" << "onnect";
        QTest::newRow("server never answers") << "silent" << "time";
        // 530 is FTP's reply to a refused login, 550 the one for a file or directory that is not
        // available.
        QTest::newRow("wrong password") << "password" << "530";
        QTest::newRow("missing directory") << "nodir" << "550";
        QTest::newRow("missing remote file") << "nofile" << "550";
        QTest::newRow("empty remote file") << "empty" << "[INFO] Error missing memorystream";
        QTest::newRow("text that holds no task") << "text" << "holds no task";
        QTest::newRow("binary garbage") << "binary" << "not a task file";
        QTest::newRow("50 MB file") << "huge" << "larger than";
        QTest::newRow("connection cut halfway") << "cut" << "closed";
        QTest::newRow("transfer stalls halfway") << "stall" << "too slow";
        QTest::newRow("certificate of an unknown authority") << "untrusted" << "certificate";
    }

    void failedLoadKeepsListAndFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        bool tls = false;
        TFtpSettings settings = Settings(false);
        QTcpServer silent; // accepts connections and never greets
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The address is noted while the socket is open, because the port can no longer be read
        // once the "down" case closes it.
        const QString silentAddress = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());

        // A valid remote file for the faults that are not about its contents.
        QByteArray remote;
        // Several thousand lines give the "cut" and "stall" cases a file long enough to be
        // interrupted in the middle.
        for (int i = 0; i < 3000; ++i)
            remote += TaskLines({QStringLiteral("Remote %1").arg(i)});
        if (fault == QLatin1String("down")) {
            silent.close();
            settings.Server = silentAddress;
        } else if (fault == QLatin1String("silent")) {
            settings.Server = silentAddress;
        } else if (fault == QLatin1String("password")) {
            settings.Password = QStringLiteral("wrong");
        } else if (fault == QLatin1String("nodir")) {
            settings.Dir = m_dir + QStringLiteral("/nowhere");
        } else if (fault == QLatin1String("nofile")) {
            // Cleared, and not written either: the condition below skips this case, so the
            // directory stays empty.
            remote.clear();
        } else if (fault == QLatin1String("empty")) {
            remote = QByteArray("");
        } else if (fault == QLatin1String("text")) {
            remote = "<html><body>Service temporarily unavailable</body></html>\n";
        } else if (fault == QLatin1String("binary")) {
            remote = QByteArray(64 * 1024, '\0');
            // A fixed seed gives the same bytes on every run. The NUL is then set by hand, so the
            // data contains one whatever the generator yields.
            QRandomGenerator rng(7);
            for (char &c : remote)
                c = char(rng.bounded(256));
            remote[100] = '\0';
        } else if (fault == QLatin1String("huge")) {
            remote = QByteArray(50 * 1024 * 1024, 'x');
        } else if (fault == QLatin1String("cut") || fault == QLatin1String("stall")) {
            // The user name tells the test server which fault to play, so the file and the other
            // settings stay valid.
            settings.User = fault;
        } else if (fault == QLatin1String("untrusted")) {
            tls = true;
            settings = Settings(true);
            // The TLS server is the usual one; only the authority the client trusts is changed.
            // Cleanup puts the setting back.
            SetTrustedCaFileForTesting(m_pki.otherCaFile());
        }
        if (fault != QLatin1String("nofile"))
            QVERIFY(WriteAll(RemoteFile(tls), remote));

        SetList({QStringLiteral("Local A"), QStringLiteral("Local B")});
        SaveTasks(TaskList());
        const QByteArray localBefore = ReadAll(GetTasksFilePath());
        // Counted after SaveTasks, so that only what the failed load does can change the number.
        const int backupsBefore = BackupCount();

        TRecordingView view;
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!NetLoadFromFTP(settings, TaskList(), view));
        // Not a speed target: without time-outs a dead server would hold the window for minutes.
        QVERIFY2(elapsed.elapsed() < 20000, qPrintable(QString::number(elapsed.elapsed())));

        // From here on the checks show that nothing was touched: list, file, backups and undo
        // stack are as before, and the temporary file is gone.
        QCOMPARE(Titles(TaskList()), (QStringList{"Local A", "Local B"}));
        QCOMPARE(ReadAll(GetTasksFilePath()), localBefore);
        QCOMPARE(BackupCount(), backupsBefore);
        QCOMPARE(UndoStackDepth(), 0);
        QVERIFY(!QFile::exists(NetLoadTempFilePath()));
        QCOMPARE(view.calls, (QStringList{"show", "refresh", "hide"}));
        const QByteArray log = LogText();
        if (fault == QLatin1String("empty")) {
            // The reader then finds no file to read, and says so itself.
            QCOMPARE(m_shown, QStringList{QStringLiteral("Error loading from ") + NetLoadTempFilePath()});
            QVERIFY2(log.contains(reason.toUtf8()), log.constData());
            return;
        }
        QCOMPARE(m_shown, QStringList{QStringLiteral("Error loading data from net  ")});
        const qsizetype at = log.indexOf("[ERROR] Error loading data from net  ");
        QVERIFY2(at >= 0, log.constData());
        const QByteArray line = log.mid(at, log.indexOf('\n', at) - at);
        // The fixed part of the line takes 37 characters, so more than 40 means that a reason
        // really follows it.
        QVERIFY2(line.size() > 40 && line.contains(reason.toUtf8()), line.constData());
        // The password must not be copied into the log along with the reason.
        QVERIFY(!log.contains("secret"));
    }

    void failedLoadOfAnEmptyListFallsBackToTheLocalFile()
    {
        // As at start-up with automatic load on and the server unreachable.
        SetList({QStringLiteral("Local A"), QStringLiteral("Local B")});
        SaveTasks(TaskList());
        // An empty list is what sets this apart from the test above: it has no tasks to keep, so
        // they must come from the local file.
        TaskList().Clear();
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        TFtpSettings settings = Settings(false);
        settings.Server = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        // Opening and closing the socket yields a port number that nobody is listening on.
        closed.close();

        TRecordingView view;
        QVERIFY(!NetLoadFromFTP(settings, TaskList(), view));
        QCOMPARE(m_shown, QStringList{QStringLiteral("Error loading data from net  ")});
        QCOMPARE(Titles(TaskList()), (QStringList{"Local A", "Local B"}));
    }

    void failedSaveIsShownAndLogged_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing directory") << "nodir" << "550";
        QTest::newRow("wrong password") << "password" << "530";
        QTest::newRow("server down") << "down" << "onnect";
    }

    void failedSaveIsShownAndLogged()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        TFtpSettings settings = Settings(true);
        if (fault == QLatin1String("nodir")) {
            settings.Dir = QStringLiteral("nowhere");
        } else if (fault == QLatin1String("password")) {
            settings.Password = QStringLiteral("wrong");
        } else {
            // The socket is closed at the end of this block, so the address has no listener by the
            // time the save runs.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            settings.Server = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        }
        SetList({QStringLiteral("Local A")});

        TRecordingView view;
        QVERIFY(!NetSaveToFTP(settings, TaskList(), view));

        QCOMPARE(m_shown, QStringList{QStringLiteral("Error saving data to net  ")});
        const QByteArray log = LogText();
        const qsizetype at = log.indexOf("[ERROR] Error saving data to net  ");
        QVERIFY2(at >= 0, log.constData());
        const QByteArray line = log.mid(at, log.indexOf('\n', at) - at);
        QVERIFY2(line.contains(reason.toUtf8()), line.constData());
        // The local save happened all the same.
        QCOMPARE(ReadAll(GetTasksFilePath()), EncodeTaskLines(TaskList()));
        // Holds for all three faults: this test's own directory exists on the server but must
        // receive nothing.
        QVERIFY(!QFile::exists(RemoteFile(true)));
        QCOMPARE(view.calls, (QStringList{"show", "hide"}));
    }

    void secondTransferWhileOneRunsIsRefused()
    {
        SetList({QStringLiteral("One")});
        TRecordingView view;
        // Both start as true so that the checks below fail if the hook never runs, or if a QVERIFY
        // inside it returns early, which leaves the lambda but not the test.
        bool nestedSave = true, nestedLoad = true;
        view.duringTransfer = [&] {
            QVERIFY(NetTransferRunning());
            TRecordingView inner;
            nestedSave = NetSaveToFTP(Settings(true), TaskList(), inner);
            nestedLoad = NetLoadFromFTP(Settings(true), TaskList(), inner);
            // A refused transfer must not touch its view at all; a "hide" from it would end the
            // animation of the one still running.
            QVERIFY(inner.calls.isEmpty());
        };
        QVERIFY(NetSaveToFTP(Settings(true), TaskList(), view));

        QVERIFY(!nestedSave);
        QVERIFY(!nestedLoad);
        QVERIFY(!NetTransferRunning());
        QCOMPARE(LogCount("[ERROR] Error saving data to net  an FTP transfer is already running"), 1);
        QCOMPARE(LogCount("[ERROR] Error loading data from net  an FTP transfer is already running"), 1);
        // Only the load shows a box; the running save itself went through.
        QCOMPARE(m_shown, QStringList{QStringLiteral("Error loading data from net  ")});
        QCOMPARE(ReadAll(RemoteFile(true)), EncodeTaskLines(TaskList()));
        // The refused load came in the middle of the save and must not have changed the list being
        // saved.
        QCOMPARE(Titles(TaskList()), QStringList{QStringLiteral("One")});
    }

    void failedTransferLeavesNothingForTheNext()
    {
        TFtpSettings stalled = Settings(true);
        stalled.User = QStringLiteral("stall");
        // A long remote file of "Old" tasks for the stalled load to break off in. Any that turned
        // up later would be a leftover of that transfer.
        QVERIFY(WriteAll(RemoteFile(true), TaskLines(QStringList(2000, QStringLiteral("Old")))));
        SetList({QStringLiteral("Mine")});
        TRecordingView view;
        QVERIFY(!NetLoadFromFTP(stalled, TaskList(), view));

        // Needs the failed load to have given up both the running flag and its data: the save
        // would otherwise be refused, and the load after it could return something other than
        // "Mine".
        QVERIFY(NetSaveToFTP(Settings(true), TaskList(), view));
        QVERIFY(NetLoadFromFTP(Settings(true), TaskList(), view));
        QCOMPARE(Titles(TaskList()), QStringList{QStringLiteral("Mine")});
        // One box, from the stalled load; the two transfers after it stay silent.
        QCOMPARE(m_shown, QStringList{QStringLiteral("Error loading data from net  ")});
    }

    void twoInstallationsShareOneList()
    {
        TempHome first, second;
        TRecordingView view;

        // The homes are switched explicitly, since constructing the two objects does not say which
        // of them is in use.
        UseHome(first);
        SetList({QStringLiteral("Hearing"), QStringLiteral("Brief"), QStringLiteral("Call")});
        QVERIFY(NetSaveToFTP(Settings(true), TaskList(), view));
        const QByteArray firstFile = ReadAll(GetTasksFilePath());

        UseHome(second);
        // Gives the second installation a list of its own, so that the load has something to
        // replace and the undo below something to bring back.
        SetList({QStringLiteral("Second's own")});
        SaveTasks(TaskList());
        QVERIFY(NetLoadFromFTP(Settings(true), TaskList(), view));
        QCOMPARE(Titles(TaskList()), (QStringList{"Hearing", "Brief", "Call"}));
        QCOMPARE(ReadAll(GetTasksFilePath()), firstFile);
        // The first installation's file still stands in its own folder, and the path now in use
        // lies in the second one, so two separate files were compared.
        QVERIFY(QFile::exists(first.dataFolder() + QStringLiteral("/tasks.tsv")));
        QVERIFY(GetTasksFilePath().startsWith(second.path()));

        UndoLastChange(TaskList());
        QCOMPARE(Titles(TaskList()), QStringList{QStringLiteral("Second's own")});
        QVERIFY(m_shown.isEmpty());
        // Goes back to the home made by init before the two local ones are destroyed at the end of
        // the function.
        UseHome(*m_home);
    }

private:
    TFtpSettings Settings(bool tls) const
    {
        return TFtpSettings{(tls ? m_tls : m_plain).address(), m_dir, QStringLiteral("alice"),
                            QStringLiteral("secret")};
    }
    QString RemoteFile(bool tls) const
    {
        // Looks at the server's folder directly on disk, so an upload can be checked without going
        // through the FTP client under test.
        return (tls ? m_tlsRoot : m_plainRoot).filePath(m_dir + QStringLiteral("/tasks.tsv"));
    }

    TTestPki m_pki;
    // Members are destroyed in reverse order, so the server objects below go before the folders
    // they serve.
    QTemporaryDir m_plainRoot, m_tlsRoot;
    TPythonServer m_plain, m_tls;
    std::unique_ptr<TempHome> m_home;
    QStringList m_shown;
    QString m_dir;
    int m_case = 0;
};

QTEST_GUILESS_MAIN(TestFtpSync)
#include "tst_ftp_sync.moc"
