#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTest>

#include "dates/Clock.h"
#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/SyncBase.h"
#include "model/SyncBaseKey.h"
#include "model/TaskDocument.h"
#include "model/TaskFileHelper.h"
#include "model/TaskIdentity.h"
#include "model/TaskList.h"
#include "model/TaskMerge.h"
#include "model/TaskWriter.h"
#include "net/FtpClient.h"
#include "net/NetConfig.h"
#include "net/NetSync.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/UserMessage.h"
#include "tests/common/HeldPort.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestLists.h"
#include "tests/common/TestTiming.h"
#include "tests/net/NetTestSupport.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace {

// The window's side as the tests see it: what was called, in order.
class TRecordingView final : public INetSyncView, public ISyncQuestions
{
public:
    void ShowWaitAnimation() override
    {
        Call(QStringLiteral("show"));
        if (duringTransfer) {
            // From the event loop, while the transfer is under way.
            QMetaObject::invokeMethod(qApp, std::exchange(duringTransfer, nullptr),
                                      Qt::QueuedConnection);
        }
    }
    void HideWaitAnimation() override { Call(QStringLiteral("hide")); }
    void Ask(const TSyncQuestion &question, std::function<void(TSyncAnswer)> answer) override
    {
        asked << question.Text;
        answer(answers.isEmpty() ? TSyncAnswer::Later : answers.takeFirst());
    }

    QStringList calls;
    QStringList asked;
    QList<TSyncAnswer> answers;           // the answers to the next questions; then Later
    std::function<void()> duringTransfer; // runs once, while the first transfer is under way
    QStringList *journal = nullptr;       // the calls of several views in order, as "name:call"
    QString name;

private:
    void Call(const QString &call)
    {
        calls << call;
        if (journal)
            *journal << name + u':' + call;
    }
};

QByteArray TaskLines(const QStringList &titles)
{
    QByteArray bytes;
    for (const QString &title : titles)
        bytes += "2\t" + title.toUtf8() + "\t05/04/2026\t\t\n";
    return bytes;
}

// A new task as the program makes one: with a StableID of its own.
TTaskItem NewTask(const QString &title)
{
    TTaskItem task = TTaskItem::FromLine(QStringLiteral("1\t") + title
                                         + QStringLiteral("\t05/04/2026\t\t"));
    task.StableID = NewStableID();
    return task;
}

// A server file as the list it holds: without the generation its upload named.
QByteArray WithoutLineage(const QByteArray &serverBytes)
{
    return WithSyncLineage(serverBytes, TSyncLineage());
}

// A deletion as the user makes it: through a document, which records its tombstone.
void DeleteAt(TTaskList &list, int index)
{
    TTaskDocument document;
    document.ResetForTesting(list);
    QVERIFY(document.DeleteTask(list.At(index).InternalID));
    list = document.Tasks();
}

void DeleteTitled(TTaskList &list, const QString &title)
{
    const int index = int(Titles(list).indexOf(title));
    QVERIFY2(index >= 0, qPrintable(title));
    DeleteAt(list, index);
}

void SetList(const QStringList &titles)
{
    TTaskList list;
    for (const QString &title : titles)
        list.Add(TTaskItem::FromLine(QStringLiteral("1\t") + title
                                     + QStringLiteral("\t05/04/2026\t\t")));
    AssignMissingStableIDs(list); // as every task the program holds
    TaskDocument().ResetForTesting(list);
}

int BackupCount()
{
    return QDir(GetDataFolder()).entryList({QStringLiteral("tasks_*.tsv")}, QDir::Files).size();
}

// Moves the process to another installation's home folder.
} // namespace

class TestFtpSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
        QVERIFY2(m_pki.Generate(), qPrintable(m_pki.error()));
        QVERIFY(m_plainRoot.isValid() && m_tlsRoot.isValid());
        QVERIFY2(m_plain.Start(QStringLiteral("ftp_server.py"), {m_plainRoot.path()}),
                 qPrintable(m_plain.errors()));
        QVERIFY2(m_tls.Start(QStringLiteral("ftp_server.py"),
                             {m_tlsRoot.path(), QStringLiteral("--tls"),
                              m_pki.certFile(QStringLiteral("server")),
                              m_pki.keyFile(QStringLiteral("server"))}),
                 qPrintable(m_tls.errors()));
        QVERIFY2(m_noProt.Start(QStringLiteral("ftp_server.py"),
                                {m_tlsRoot.path(), QStringLiteral("--tls-noprot"),
                                 m_pki.certFile(QStringLiteral("server")),
                                 m_pki.keyFile(QStringLiteral("server"))}),
                 qPrintable(m_noProt.errors()));
    }

    void init()
    {
        m_home = std::make_unique<TempHome>();
        SetTrustedCaFileForTesting(m_pki.caFile());
        SetUserMessagePresenter([this](const QString &text) {
            m_shown << text;
            m_shownWhileRunning = m_shownWhileRunning || NetTransferRunning();
        });
        m_shown.clear();
        m_shownWhileRunning = false;
        TaskDocument().ResetForTesting();
        ClearUndoStack();
        // Each test works in a remote directory of its own.
        m_dir = QStringLiteral("case%1").arg(++m_case);
        QVERIFY(QDir(m_plainRoot.path()).mkpath(m_dir));
        QVERIFY(QDir(m_tlsRoot.path()).mkpath(m_dir));
    }

    void cleanup()
    {
        // A box shown while the transfer still counts as running would hold a quit back.
        QVERIFY(!m_shownWhileRunning);
        SetUserMessagePresenter({});
        SetUserTransferDeadlineForTesting(0);
        SetTrustedCaFileForTesting(QString());
        SetClockForTesting({});
        TaskDocument().ResetForTesting();
        ClearUndoStack();
        m_home.reset();
    }

    // clang-format off
    void serverFieldTakesAPort_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: refused
        QTest::newRow("name") << "ftp.example.org" << "ftp.example.org" << 21;
        QTest::newRow("name and port") << "ftp.example.org:2121" << "ftp.example.org" << 2121;
        QTest::newRow("bare IPv6") << "::1" << "::1" << 21;
        QTest::newRow("IPv6 and port") << "[::1]:2121" << "::1" << 2121;
        QTest::newRow("port not a number") << "ftp.example.org:ftp" << "" << 0;
        QTest::newRow("port out of range") << "ftp.example.org:65536" << "" << 0;
    }
    // clang-format on

    void serverFieldTakesAPort()
    {
        QFETCH(QString, server);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString gotHost;
        int gotPort = 0;
        if (port == 0) {
            QVERIFY_THROWS_EXCEPTION(EFtpError, ParseFtpServer(server, &gotHost, &gotPort));
            return;
        }
        ParseFtpServer(server, &gotHost, &gotPort);
        QCOMPARE(gotHost, host);
        QCOMPARE(gotPort, port);
    }

    // clang-format off
    void incompleteLoginAttemptsNothing_data()
    {
        QTest::addColumn<bool>("load");
        QTest::addColumn<QString>("hostText"); // empty: a watched local port
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        for (const bool load : {false, true}) {
            const char *op = load ? "load: " : "save: ";
            QTest::addRow("%shost of 5 characters", op) << load << "a.b.c" << "alice" << "secret";
            QTest::addRow("%sempty user", op) << load << "" << "" << "secret";
            QTest::addRow("%sempty password", op) << load << "" << "alice" << "";
        }
    }
    // clang-format on

    void incompleteLoginAttemptsNothing()
    {
        QFETCH(bool, load);
        QFETCH(QString, hostText);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QTcpServer watcher;
        QVERIFY(watcher.listen(QHostAddress::LocalHost));
        const TFtpSettings settings{hostText.isEmpty()
                                        ? QStringLiteral("127.0.0.1:%1").arg(watcher.serverPort())
                                        : hostText,
                                    m_dir, user, password};
        SetList({QStringLiteral("Local A"), QStringLiteral("Local B")});
        SaveTasks(TaskList());
        if (!load)
            TaskDocument().AddTask(
                TTaskItem::FromLine(QStringLiteral("1\tLocal C\t05/04/2026\t\t")));

        TRecordingView view;
        QVERIFY(!(load ? NetLoadFromFTP(settings, TaskDocument(), view)
                       : NetSaveToFTP(settings, TaskDocument(), view)));

        QVERIFY(!watcher.waitForNewConnection(200));
        QCOMPARE(LogCount("[INFO] Error missing FTP host, user or pass"), 1);
        QVERIFY(m_shown.isEmpty());
        if (load) {
            QCOMPARE(Titles(TaskList()), (QStringList{"Local A", "Local B"}));
            QCOMPARE(view.calls, (QStringList{"show", "hide"}));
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
        QVERIFY(NetSaveToFTP(Settings(tls), TaskDocument(), view));
        // A second save replaces the remote file rather than adding to it; removing every task
        // of the server's file (deleted here) is asked first.
        for (const QString &title : QStringList{"One", "Two", "Three"})
            QVERIFY(TaskDocument().DeleteTask(
                TaskList().At(IndexOfTitle(TaskList(), title)).InternalID));
        TaskDocument().AddTask(NewTask(QStringLiteral("Only")));
        view.answers = {TSyncAnswer::Yes};
        QVERIFY(NetSaveToFTP(Settings(tls), TaskDocument(), view));
        QCOMPARE(view.asked, QStringList{Cat().sSyncRemoveFromServer.arg(3).arg(3)});

        const QByteArray local = ReadAll(GetTasksFilePath());
        QCOMPARE(local, EncodeTaskLines(TaskList()));
        QCOMPARE(Titles(TaskList()), QStringList{QStringLiteral("Only")});
        QCOMPARE(TaskList().Tombstones().Count(), 3);
        // The same tasks and deletions, under the generation of the upload.
        QCOMPARE(WithoutLineage(ReadAll(RemoteFile(tls))), local);
        QCOMPARE(LogCount("[INFO] Data net-saved"), 2);
        // Once per plain sign-in: each save downloads the server's file, then uploads.
        QCOMPARE(LogCount("offers no TLS; signing in without encryption"), tls ? 0 : 4);
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(view.calls.first(), QStringLiteral("show"));
        QCOMPARE(view.calls.last(), QStringLiteral("hide"));
    }

    // Every upload names a generation of its own, the one it was merged from and that one's
    // descent; the base keeps the agreed state under the uploaded generation, so a copy another
    // installation saved from it is merged against that state (its edit wins, no two versions).
    void uploadsNameTheirGeneration()
    {
        TRecordingView view;
        SetList({QStringLiteral("One"), QStringLiteral("Two")});
        QVERIFY(NetSaveToFTP(Settings(false), TaskDocument(), view));
        const TSyncLineage first = ReadSyncLineage(ReadAll(RemoteFile(false)));
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(first.Gen).hasMatch(),
                 qPrintable(first.Gen));
        QVERIFY(first.Parent.isEmpty()); // nothing was there to merge
        QVERIFY(first.Ancestors.isEmpty());

        // A later save's parent is the previous generation, also when nothing changed.
        QVERIFY(NetSaveToFTP(Settings(false), TaskDocument(), view));
        const TSyncLineage second = ReadSyncLineage(ReadAll(RemoteFile(false)));
        QVERIFY(!second.Gen.isEmpty() && second.Gen != first.Gen);
        QCOMPARE(second.Parent, first.Gen);
        QVERIFY(second.Ancestors.isEmpty());
        QVERIFY(NetSaveToFTP(Settings(false), TaskDocument(), view));
        const QByteArray thirdBytes = ReadAll(RemoteFile(false));
        const TSyncLineage third = ReadSyncLineage(thirdBytes);
        QCOMPARE(third.Parent, second.Gen);
        QCOMPARE(third.Ancestors, QStringList{first.Gen});
        QCOMPARE(WithoutLineage(thirdBytes), EncodeTaskLines(TaskList()));

        const std::optional<TSyncBase> base = ReadSyncBase();
        QVERIFY(base);
        QCOMPARE(base->Key, FtpBaseKey(Settings(false).Server, m_dir, QStringLiteral("alice")));
        QVERIFY(!base->Generations.isEmpty());
        QVERIFY(base->Generations.size() <= kKeptSyncGenerations);
        QCOMPARE(base->Generations.first().Gen, third.Gen);
        QCOMPARE(SortedTitles(base->Generations.first().Tasks), (QStringList{"One", "Two"}));

        // Another installation loads that copy, renames a task and adds one.
        TempHome other;
        other.Enter();
        TTaskList theirs;
        QVERIFY(NetLoadFromFTP(Settings(false), theirs, view));
        TTaskItem two = theirs.Item(IndexOfTitle(theirs, QStringLiteral("Two")));
        two.Title = QStringLiteral("Two moved");
        theirs.SetItem(IndexOfTitle(theirs, QStringLiteral("Two")), two);
        AddTask(theirs, QStringLiteral("Three"));
        QVERIFY(NetSaveToFTP(Settings(false), theirs, view));
        const TSyncLineage fourth = ReadSyncLineage(ReadAll(RemoteFile(false)));
        QCOMPARE(fourth.Parent, third.Gen);
        QCOMPARE(fourth.Ancestors, (QStringList{second.Gen, first.Gen}));

        m_home->Enter();
        const int withoutBase = LogCount("Sync: no agreed state for this server copy's generation");
        QVERIFY(NetLoadFromFTP(Settings(false), TaskDocument(), view));
        QCOMPARE(SortedTitles(TaskList()), (QStringList{"One", "Three", "Two moved"}));
        QCOMPARE(LogCount("Sync: no agreed state for this server copy's generation"), withoutBase);
        QVERIFY(view.asked.isEmpty());
        QVERIFY(m_shown.isEmpty());
        // A load uploads nothing: the server's copy is still the other installation's.
        QCOMPARE(ReadSyncLineage(ReadAll(RemoteFile(false))).Gen, fourth.Gen);
        QCOMPARE(ReadSyncBase()->Generations.first().Gen, fourth.Gen);
    }

    void loadJoinsTheListsWithoutABase_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain server") << false;
        QTest::newRow("TLS server") << true;
    }

    void loadJoinsTheListsWithoutABase()
    {
        QFETCH(bool, tls);
        const QByteArray remote = TaskLines({"Remote 1", "Remote 2", "Remote 3"});
        QVERIFY(WriteAll(RemoteFile(tls), remote));
        SetList({QStringLiteral("Local A"), QStringLiteral("Local B")});
        SaveTasks(TaskList());
        const QByteArray localBefore = ReadAll(GetTasksFilePath());
        // An edit not yet saved: undoable until the load.
        QVERIFY(TaskDocument().StepColour(TaskList().At(0).InternalID));
        QCOMPARE(UndoStackDepth(), 1);

        // Without a base the two lists are joined: nothing is lost, nothing asked.
        TRecordingView view;
        QVERIFY(NetLoadFromFTP(Settings(tls), TaskDocument(), view));
        QVERIFY(view.asked.isEmpty());

        QCOMPARE(Titles(TaskList()),
                 (QStringList{"Local A", "Local B", "Remote 1", "Remote 2", "Remote 3"}));
        QCOMPARE(TaskList().At(0).ImageIndex, 2); // the edit made before the load
        // The same tasks on disk, each with the identity it keeps from here on.
        QCOMPARE(ReadAll(GetTasksFilePath()), EncodeTaskLines(TaskList()));
        QCOMPARE(BackupCount(), 1);
        const QStringList backups = QDir(GetDataFolder())
                                        .entryList({QStringLiteral("tasks_*.tsv")}, QDir::Files);
        QCOMPARE(ReadAll(GetDataFolder() + u'/' + backups.first()), localBefore);
        QVERIFY(!QFile::exists(NetLoadTempFilePath()));
        QCOMPARE(view.calls, (QStringList{"show", "hide"}));
        QCOMPARE(LogCount(QByteArray("[INFO] Loading file stream with size = ")
                          + QByteArray::number(remote.size()) + '\n'),
                 1);
        QCOMPARE(LogCount("[INFO] Data loaded from net"), 1);
        QVERIFY(m_shown.isEmpty());

        // Undo does not reach back across a sync: it would bring back what the sync replaced.
        QCOMPARE(UndoStackDepth(), 0);
    }

    // A merge's result is applied only after a backup of the local file as it then stands (with
    // the write still queued on disk first), also within the hour in which writes make none.
    void mergeIsPrecededByABackupOfTheLocalFile()
    {
        const QDateTime start(QDate(2026, 4, 5), QTime(9, 30, 0));
        QDateTime now = start;
        SetClockForTesting([&now] { return now; }); // unpinned in cleanup()
        const QString path = GetTasksFilePath();
        QVERIFY(WriteAll(path, TaskLines({"Earlier"})));
        SetList({QStringLiteral("Local A"), QStringLiteral("Local B")});
        TRecordingView view;
        // The run's first write backs up "Earlier"; the save leaves the base for the merge.
        QVERIFY(NetSaveToFTP(Settings(false), TaskDocument(), view));
        QCOMPARE(BackupCount(), 1);
        QVERIFY(WriteAll(RemoteFile(false),
                         ReadAll(RemoteFile(false)) + "1\tRemote C\t06/04/2026\t\t\n"));

        now = start.addSecs(120); // the writer is idle: the save above flushed it
        TaskDocument().AddTask(TTaskItem::FromLine(QStringLiteral("1\tLocal D\t07/04/2026\t\t")));
        TaskWriter().Save(TaskList()); // queued when the load begins
        const QByteArray before = EncodeTaskLines(TaskList());
        QVERIFY(NetLoadFromFTP(Settings(false), TaskDocument(), view));

        QCOMPARE(SortedTitles(TaskList()),
                 (QStringList{"Local A", "Local B", "Local D", "Remote C"}));
        QCOMPARE(ReadAll(path), EncodeTaskLines(TaskList()));
        QCOMPARE(BackupCount(), 2);
        QCOMPARE(ReadAll(GetDataFolder() + u'/' + BackupFileName(start.addSecs(120))), before);
    }

    // clang-format off
    void failedLoadKeepsListAndFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server down") << "down" << "onnect";
        QTest::newRow("server never answers") << "silent" << "time";
        QTest::newRow("wrong password") << "password" << "530";
        QTest::newRow("missing directory") << "nodir" << "550";
        QTest::newRow("missing remote file") << "nofile" << "does not exist";
        QTest::newRow("empty remote file") << "empty" << "[INFO] Error missing memorystream";
        QTest::newRow("text that holds no task") << "text" << "not a task file";
        QTest::newRow("binary garbage") << "binary" << "not a task file";
        QTest::newRow("50 MB file") << "huge" << "larger than";
        QTest::newRow("connection cut halfway") << "cut" << "closed";
        QTest::newRow("transfer stalls halfway") << "stall" << "too slow";
        QTest::newRow("certificate of an unknown authority") << "untrusted" << "certificate";
    }
    // clang-format on

    void failedLoadKeepsListAndFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        bool tls = false;
        TFtpSettings settings = Settings(false);
        QTcpServer silent; // accepts connections and never greets
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString silentAddress = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());

        // A valid remote file for the faults that are not about its contents.
        QByteArray remote;
        for (int i = 0; i < 3000; ++i)
            remote += TaskLines({QStringLiteral("Remote %1").arg(i)});
        THeldPort refused; // bound, never listening
        if (fault == QLatin1String("down")) {
            QVERIFY(refused.isHeld());
            settings.Server = refused.address();
        } else if (fault == QLatin1String("silent")) {
            settings.Server = silentAddress;
        } else if (fault == QLatin1String("password")) {
            settings.Password = QStringLiteral("wrong");
        } else if (fault == QLatin1String("nodir")) {
            settings.Dir = m_dir + QStringLiteral("/nowhere");
        } else if (fault == QLatin1String("nofile")) {
            remote.clear();
        } else if (fault == QLatin1String("empty")) {
            remote = QByteArray("");
        } else if (fault == QLatin1String("text")) {
            remote = "<html><body>Service temporarily unavailable</body></html>\n";
        } else if (fault == QLatin1String("binary")) {
            remote = QByteArray(64 * 1024, '\0');
            QRandomGenerator rng(7);
            for (char &c : remote)
                c = char(rng.bounded(256));
            remote[100] = '\0';
        } else if (fault == QLatin1String("huge")) {
            remote = QByteArray(50 * 1024 * 1024, 'x');
        } else if (fault == QLatin1String("cut") || fault == QLatin1String("stall")) {
            settings.User = fault;
        } else if (fault == QLatin1String("untrusted")) {
            tls = true;
            settings = Settings(true);
            SetTrustedCaFileForTesting(m_pki.otherCaFile());
        }
        if (fault != QLatin1String("nofile"))
            QVERIFY(WriteAll(RemoteFile(tls), remote));

        SetList({QStringLiteral("Local A"), QStringLiteral("Local B")});
        QVERIFY(TaskDocument().StepColour(TaskList().At(1).InternalID)); // undoable
        SaveTasks(TaskList());
        const QByteArray localBefore = ReadAll(GetTasksFilePath());
        const int backupsBefore = BackupCount();

        TRecordingView view;
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!NetLoadFromFTP(settings, TaskDocument(), view));
        // Not a speed target: without time-outs a dead server would hold the window for minutes.
        QVERIFY2(elapsed.elapsed() < ScaledMs(20000),
                 qPrintable(QString::number(elapsed.elapsed())));

        QCOMPARE(Titles(TaskList()), (QStringList{"Local A", "Local B"}));
        QCOMPARE(ReadAll(GetTasksFilePath()), localBefore);
        QCOMPARE(BackupCount(), backupsBefore);
        // Nothing was applied, so the edit before the load can still be undone.
        QCOMPARE(UndoStackDepth(), 1);
        QVERIFY(!QFile::exists(NetLoadTempFilePath()));
        QCOMPARE(view.calls, (QStringList{"show", "hide"}));
        const QByteArray log = LogText();
        if (fault == QLatin1String("text") || fault == QLatin1String("binary")
            || fault == QLatin1String("huge")) {
            // Not a task file: kept aside (when it came whole) and reported, not an error.
            QCOMPARE(m_shown.size(), 1);
            QVERIFY2(m_shown.first().startsWith(Cat().sSyncBadServerFile.section(u'(', 0, 0)),
                     qPrintable(m_shown.first()));
            QVERIFY2(log.contains(reason.toUtf8()), log.constData());
            return;
        }
        if (fault == QLatin1String("empty")) {
            // The reader then finds no file to read, and says so itself.
            QCOMPARE(m_shown,
                     QStringList{QStringLiteral("Error loading from ") + NetLoadTempFilePath()});
            QVERIFY2(log.contains(reason.toUtf8()), log.constData());
            return;
        }
        QCOMPARE(m_shown, QStringList{QStringLiteral("Error loading data from net  ")});
        const qsizetype at = log.indexOf("[ERROR] Error loading data from net  ");
        QVERIFY2(at >= 0, log.constData());
        const QByteArray line = log.mid(at, log.indexOf('\n', at) - at);
        QVERIFY2(line.size() > 40 && line.contains(reason.toUtf8()), line.constData());
        QVERIFY(!log.contains("secret"));
    }

    // The window loads the local file before any transfer; a failed load then leaves the list as
    // it stands, with whatever the user typed during the wait, and never reads the file itself.
    void failedLoadLeavesTheListAsItWas_data()
    {
        QTest::addColumn<QString>("typed"); // empty: the one task was deleted instead
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty list") << "" << QStringList();
        QTest::newRow("a task typed during the wait")
            << "Typed meanwhile" << QStringList{"Local A", "Typed meanwhile"};
    }

    void failedLoadLeavesTheListAsItWas()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, list);
        SetList({QStringLiteral("Local A"), QStringLiteral("Local B")});
        SaveTasks(TaskList());
        SetList({QStringLiteral("Local A")});
        if (typed.isEmpty())
            QVERIFY(TaskDocument().DeleteTask(TaskList().At(0).InternalID));
        else
            TaskDocument().AddTask(NewTask(typed));
        THeldPort refused;
        QVERIFY(refused.isHeld());
        TFtpSettings settings = Settings(false);
        settings.Server = refused.address();

        TRecordingView view;
        QVERIFY(!NetLoadFromFTP(settings, TaskDocument(), view));
        QCOMPARE(m_shown, QStringList{QStringLiteral("Error loading data from net  ")});
        QCOMPARE(Titles(TaskList()), list);
        // The history is the user's still: the change made during the wait can be undone.
        QCOMPARE(UndoStackDepth(), 1);
        QVERIFY(TaskDocument().Undo());
        QCOMPARE(Titles(TaskList()), QStringList{QStringLiteral("Local A")});
    }

    // clang-format off
    void failedSaveIsShownAndLogged_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing directory") << "nodir" << "550";
        QTest::newRow("wrong password") << "password" << "530";
        QTest::newRow("server down") << "down" << "onnect";
    }
    // clang-format on

    void failedSaveIsShownAndLogged()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        TFtpSettings settings = Settings(true);
        THeldPort refused;
        if (fault == QLatin1String("nodir")) {
            settings.Dir = QStringLiteral("nowhere");
        } else if (fault == QLatin1String("password")) {
            settings.Password = QStringLiteral("wrong");
        } else {
            QVERIFY(refused.isHeld());
            settings.Server = refused.address();
        }
        SetList({QStringLiteral("Local A")});

        TRecordingView view;
        QVERIFY(!NetSaveToFTP(settings, TaskDocument(), view));

        QCOMPARE(m_shown, QStringList{QStringLiteral("Error saving data to net  ")});
        const QByteArray log = LogText();
        const qsizetype at = log.indexOf("[ERROR] Error saving data to net  ");
        QVERIFY2(at >= 0, log.constData());
        const QByteArray line = log.mid(at, log.indexOf('\n', at) - at);
        QVERIFY2(line.contains(reason.toUtf8()), line.constData());
        // The local save happened all the same.
        QCOMPARE(ReadAll(GetTasksFilePath()), EncodeTaskLines(TaskList()));
        QVERIFY(!QFile::exists(RemoteFile(true)));
        QCOMPARE(view.calls, (QStringList{"show", "hide"}));
    }

    // A save or load asked for while one runs waits for it and then runs, whole: neither is
    // refused, and the two never overlap.
    void secondTransferWhileOneRunsWaits()
    {
        SetList({QStringLiteral("One")});
        QStringList journal;
        TRecordingView view, innerSave, innerLoad;
        view.name = QStringLiteral("first");
        innerSave.name = QStringLiteral("save");
        innerLoad.name = QStringLiteral("load");
        for (TRecordingView *v : {&view, &innerSave, &innerLoad})
            v->journal = &journal;
        std::optional<bool> savedAfter, loadedAfter;
        view.duringTransfer = [&] {
            QVERIFY(NetTransferRunning());
            TaskDocument().AddTask(NewTask(QStringLiteral("Typed meanwhile")));
            QVERIFY(StartNetSaveToFTP(Settings(true), TaskDocument(), innerSave, TNetRunOptions(),
                                      [&](bool ok) { savedAfter = ok; }));
            QVERIFY(StartNetLoadFromFTP(Settings(true), TaskDocument(), innerLoad, TNetRunOptions(),
                                        [&](bool ok) { loadedAfter = ok; }));
            QVERIFY(innerSave.calls.isEmpty() && innerLoad.calls.isEmpty());
        };
        QVERIFY(NetSaveToFTP(Settings(true), TaskDocument(), view));
        QTRY_VERIFY(savedAfter && loadedAfter);

        QVERIFY(*savedAfter);
        QVERIFY(*loadedAfter);
        QVERIFY(!NetTransferRunning());
        QCOMPARE(journal,
                 (QStringList{"first:show", "first:hide", "save:show", "save:hide", "load:show",
                              "load:hide"}));
        QCOMPARE(LogCount("[INFO] FTP save waits for the running FTP save"), 1);
        QCOMPARE(LogCount("[INFO] FTP load waits for the running FTP save"), 1);
        QCOMPARE(LogCount("[INFO] Data net-saved"), 2);
        QCOMPARE(LogCount("[INFO] Data loaded from net"), 1);
        QVERIFY(!LogText().contains("already running"));
        QVERIFY(m_shown.isEmpty());
        // The waiting save took what was typed during the first one up.
        QCOMPARE(SortedTitles(RemoteFile(true)), (QStringList{"One", "Typed meanwhile"}));
        QCOMPARE(WithoutLineage(ReadAll(RemoteFile(true))), EncodeTaskLines(TaskList()));
        QCOMPARE(SortedTitles(TaskList()), (QStringList{"One", "Typed meanwhile"}));
    }

    void failedTransferLeavesNothingForTheNext()
    {
        TFtpSettings stalled = Settings(true);
        stalled.User = QStringLiteral("stall");
        QStringList old;
        for (int i = 0; i < 2000; ++i)
            old << QStringLiteral("Old %1").arg(i);
        QVERIFY(WriteAll(RemoteFile(true), TaskLines(old)));
        SetList({QStringLiteral("Mine")});
        TRecordingView view;
        QVERIFY(!NetLoadFromFTP(stalled, TaskDocument(), view));
        QCOMPARE(Titles(TaskList()), QStringList{QStringLiteral("Mine")});

        // The next runs see the whole server file, not the half the stalled one got: without a
        // base both lists are joined, every task once.
        QVERIFY(NetSaveToFTP(Settings(true), TaskDocument(), view));
        QVERIFY(NetLoadFromFTP(Settings(true), TaskDocument(), view));
        const QStringList all = Sorted(old + QStringList{QStringLiteral("Mine")});
        QCOMPARE(SortedTitles(TaskList()), all);
        QCOMPARE(SortedTitles(RemoteFile(true)), all);
        QCOMPARE(m_shown, QStringList{QStringLiteral("Error loading data from net  ")});
    }

    void twoInstallationsShareOneList()
    {
        TempHome first, second;
        TRecordingView view;

        first.Enter();
        SetList({QStringLiteral("Hearing"), QStringLiteral("Brief"), QStringLiteral("Call")});
        QVERIFY(NetSaveToFTP(Settings(true), TaskDocument(), view));
        const QByteArray firstFile = ReadAll(GetTasksFilePath());

        second.Enter();
        SetList({QStringLiteral("Second's own")});
        QVERIFY(TaskDocument().StepColour(TaskList().At(0).InternalID)); // undoable
        SaveTasks(TaskList());
        // The first load has no base: the second's own task stays beside the shared ones, and
        // these keep the identities the first gave them.
        QVERIFY(NetLoadFromFTP(Settings(true), TaskDocument(), view));
        QCOMPARE(Titles(TaskList()), (QStringList{"Second's own", "Hearing", "Brief", "Call"}));
        const QStringList secondLines = CanonicalTaskLines(ReadAll(GetTasksFilePath()));
        for (const QString &line : CanonicalTaskLines(firstFile))
            QVERIFY2(secondLines.contains(line), qPrintable(line));
        QVERIFY(QFile::exists(first.dataFolder() + QStringLiteral("/tasks.tsv")));
        QVERIFY(GetTasksFilePath().startsWith(second.path()));
        // The load that brought the shared tasks in ended the history: undoing the colour step
        // would take them back out again.
        QCOMPARE(UndoStackDepth(), 0);

        // The second's save takes its task up, and the first's next load brings it there.
        QVERIFY(NetSaveToFTP(Settings(true), TaskDocument(), view));
        first.Enter();
        TTaskList firstList;
        QVERIFY(LoadTasks(firstList));
        TaskDocument().ResetForTesting(firstList);
        QVERIFY(NetLoadFromFTP(Settings(true), TaskDocument(), view));
        QCOMPARE(Sorted(CanonicalTaskLines(ReadAll(GetTasksFilePath()))), Sorted(secondLines));
        QVERIFY(view.asked.isEmpty());
        QVERIFY(m_shown.isEmpty());
        m_home->Enter();
    }

    // Home and office share one list with automatic load at start and save at quit. The shared
    // task comes from a file of this version (with its identity) or of an older one (without:
    // each installation gives it one of its own at its first load).
    void twoHomesWithAutomaticSyncLoseNothing_data()
    {
        QTest::addColumn<bool>("identities");
        QTest::newRow("server file with identities") << true;
        QTest::newRow("server file of an older version") << false;
    }

    void twoHomesWithAutomaticSyncLoseNothing()
    {
        QFETCH(bool, identities);
        TempHome office, home;
        TTaskList a, b;
        TTaskList shared;
        shared.Add(NewTask(QStringLiteral("Shared")));
        QVERIFY(WriteAll(RemoteFile(true),
                         identities ? EncodeTaskLines(shared) : TaskLines({"Shared"})));
        office.Enter();
        QVERIFY(Start(a));
        home.Enter();
        QVERIFY(Start(b));

        // Each adds a task between its start and its quit; the office quits first.
        office.Enter();
        AddTask(a, QStringLiteral("Office task"));
        home.Enter();
        AddTask(b, QStringLiteral("Home task"));
        office.Enter();
        QVERIFY(Quit(a));
        home.Enter();
        QVERIFY(Quit(b));
        const QStringList all{"Home task", "Office task", "Shared"};
        QCOMPARE(SortedTitles(RemoteFile(true)), all);
        office.Enter();
        QVERIFY(Start(a));
        home.Enter();
        QVERIFY(Start(b));
        QCOMPARE(SortedTitles(a), all);
        QCOMPARE(SortedTitles(b), all);

        // A deletion made at the office is gone from both after their next syncs.
        office.Enter();
        DeleteTitled(a, QStringLiteral("Shared"));
        QVERIFY(Quit(a));
        home.Enter();
        QVERIFY(Quit(b));
        QVERIFY(Start(b));
        office.Enter();
        QVERIFY(Start(a));
        const QStringList left{"Home task", "Office task"};
        QCOMPARE(SortedTitles(a), left);
        QCOMPARE(SortedTitles(b), left);
        QCOMPARE(SortedTitles(RemoteFile(true)), left);
        // The office's log: each of its starts and quits merged (the first without a base).
        QCOMPARE(LogCount("[INFO] Merged with the server: "), 5);
        QVERIFY(m_shown.isEmpty());
        m_home->Enter();
    }

    // A server file of an older version (no generation) is the agreed state of both
    // installations that loaded it; the first upload over it descends from it, so an edit the
    // other made meanwhile is merged against that state, not taken for a conflict.
    void editAfterAnOlderVersionsFileIsNoConflict()
    {
        TempHome office, home;
        TTaskList a, b, older;
        older.Add(NewTask(QStringLiteral("Hearing")));
        QVERIFY(WriteAll(RemoteFile(true), EncodeTaskLines(older)));
        office.Enter();
        QVERIFY(Start(a));
        home.Enter();
        QVERIFY(Start(b));
        office.Enter();
        AddTask(a, QStringLiteral("Office task"));
        QVERIFY(Quit(a));
        home.Enter();
        TTaskItem hearing = b.Item(0);
        hearing.Title = QStringLiteral("Hearing moved");
        b.SetItem(0, hearing);
        QVERIFY(Quit(b));
        m_home->Enter();
        // The office's upload descends from that copy (named by its bytes), so the home merges
        // the rename against it: one task, renamed.
        QCOMPARE(SortedTitles(RemoteFile(true)), (QStringList{"Hearing moved", "Office task"}));
    }

    // Two installations and the server, driven by seeded random use, deletions made as the user
    // makes them (tombstones) and agreed to when they are many. After every sync no task anyone
    // typed (and nobody deleted or edited since) is missing, and no task deleted on that side
    // came back; after a quiet round of syncs every such task is in both homes and on the
    // server, every deleted one is nowhere (a task deleted on one side and edited on the other
    // lives on as the edit, a line of its own), and both homes hold the server's list.
    void randomUseOfTwoHomesLosesNoEdit_data()
    {
        QTest::addColumn<int>("seed");
        for (int seed : {11, 12, 13, 14, 15})
            QTest::addRow("seed %d", seed) << seed;
    }

    void randomUseOfTwoHomesLosesNoEdit()
    {
        QFETCH(int, seed);
        QRandomGenerator rng{quint32(seed)};
        TempHome dirs[2];
        TTaskList lists[2];
        QSet<QString> alive;      // lines typed and neither deleted nor edited away since
        QSet<QString> deleted[2]; // lines each home deleted
        m_view.answers = QList<TSyncAnswer>(1000, TSyncAnswer::Yes);
        const auto restore = qScopeGuard([this] {
            m_view.answers.clear();
            m_view.asked.clear();
        });
        // Saved by this version (with identities): a file of an older version is
        // twoHomesWithAutomaticSyncLoseNothing's.
        TTaskList start;
        start.Add(NewTask(QStringLiteral("Start 1")));
        start.Add(NewTask(QStringLiteral("Start 2")));
        TSyncLineage saved;
        saved.Gen = QStringLiteral("00000000000000a1");
        QVERIFY(WriteAll(RemoteFile(false), WithSyncLineage(EncodeTaskLines(start), saved)));
        for (const QString &line : RemoteLines(false))
            alive.insert(line);
        for (int h = 0; h < 2; ++h) {
            dirs[h].Enter();
            QVERIFY(Start(lists[h], false));
        }
        int typed = 0;
        for (int step = 0; step < 36; ++step) {
            const int h = int(rng.bounded(2));
            TTaskList &list = lists[h];
            dirs[h].Enter();
            const QString
                where = QStringLiteral("seed %1 step %2 home %3").arg(seed).arg(step).arg(h);
            const int action = int(rng.bounded(6));
            if (action == 0 || (action <= 2 && list.IsEmpty())) {
                AddTask(list, QStringLiteral("Typed %1").arg(++typed));
                alive.insert(list.At(list.Count() - 1).ToLine().section(u'\t', 0, 4));
            } else if (action == 1) {
                const int i = int(rng.bounded(list.Count()));
                TTaskItem task = list.Item(i);
                alive.remove(task.ToLine().section(u'\t', 0, 4));
                task.Title = QStringLiteral("Edited %1").arg(++typed);
                list.SetItem(i, task);
                alive.insert(task.ToLine().section(u'\t', 0, 4));
            } else if (action == 2) {
                const int i = int(rng.bounded(list.Count()));
                const QString line = list.At(i).ToLine().section(u'\t', 0, 4);
                alive.remove(line);
                deleted[h].insert(line);
                DeleteAt(list, i);
            } else {
                QSet<QString> before;
                for (const QString &line : RemoteLines(false) + LinesOf(list))
                    if (alive.contains(line))
                        before.insert(line);
                if (action == 3) {
                    NetLoadFromFTP(Settings(false), list, m_view);
                } else if (action == 4) {
                    QVERIFY2(NetSaveToFTP(Settings(false), list, m_view), qPrintable(where));
                } else {
                    // A quit asks nothing: many deletions wait for the start, which asks.
                    const bool quit = Quit(list, false);
                    QVERIFY2(quit || SyncQuestionPending(), qPrintable(where));
                    QVERIFY2(Start(list, false) || RemoteLines(false).isEmpty(), qPrintable(where));
                    QVERIFY2(!SyncQuestionPending(), qPrintable(where));
                }
                const QStringList after = LinesOf(list);
                const QStringList remote = RemoteLines(false);
                for (const QString &line : std::as_const(before)) {
                    QVERIFY2(after.contains(line),
                             qPrintable(where + QStringLiteral(" lost here: ") + line));
                    if (action != 3)
                        QVERIFY2(remote.contains(line),
                                 qPrintable(where + QStringLiteral(" lost on the server: ")
                                            + line));
                }
                for (const QString &line : std::as_const(deleted[h])) {
                    QVERIFY2(!after.contains(line),
                             qPrintable(where + QStringLiteral(" back here: ") + line));
                    if (action != 3)
                        QVERIFY2(!remote.contains(line),
                                 qPrintable(where + QStringLiteral(" still on the server: ")
                                            + line));
                }
            }
        }
        // A quiet round: both save, then both load.
        dirs[0].Enter();
        QVERIFY(NetSaveToFTP(Settings(false), lists[0], m_view));
        dirs[1].Enter();
        QVERIFY(NetSaveToFTP(Settings(false), lists[1], m_view));
        const QStringList remote = RemoteLines(false);
        for (const QString &line : std::as_const(alive))
            QVERIFY2(remote.contains(line),
                     qPrintable(QStringLiteral("seed %1: lost %2").arg(seed).arg(line)));
        dirs[0].Enter();
        QVERIFY(NetLoadFromFTP(Settings(false), lists[0], m_view) || remote.isEmpty());
        dirs[1].Enter();
        QVERIFY(NetLoadFromFTP(Settings(false), lists[1], m_view) || remote.isEmpty());
        for (int h = 0; h < 2; ++h) {
            QCOMPARE(Sorted(LinesOf(lists[h])), Sorted(remote));
            for (const QString &line : std::as_const(alive))
                QVERIFY2(LinesOf(lists[h]).contains(line),
                         qPrintable(QStringLiteral("seed %1 home %2: lost %3")
                                        .arg(seed)
                                        .arg(h)
                                        .arg(line)));
            for (const QString &line : deleted[0] + deleted[1])
                QVERIFY2(!LinesOf(lists[h]).contains(line) && !remote.contains(line),
                         qPrintable(
                             QStringLiteral("seed %1: deleted, yet here: %2").arg(seed).arg(line)));
        }
        // Only the questions about many deletions came.
        for (const QString &question : std::as_const(m_view.asked))
            QVERIFY2(question.startsWith(Cat().sSyncDeleteLocal.section(u'%', 0, 0))
                         || question.startsWith(Cat().sSyncRemoveFromServer.section(u'%', 0, 0)),
                     qPrintable(question));
        m_home->Enter();
        m_shown.clear();
    }

    // A task edited differently on both sides arrives in both versions, and the user is told.
    void editOnBothSidesKeepsBothVersions()
    {
        SetList({QStringLiteral("Hearing"), QStringLiteral("Brief")});
        TRecordingView view;
        QVERIFY(NetSaveToFTP(Settings(true), TaskDocument(), view));
        // Another installation moved the hearing to the 9th (its save keeps the identity).
        QByteArray edited = ReadAll(RemoteFile(true));
        const qsizetype hearing = edited.indexOf("Hearing\t05/04/2026");
        QVERIFY(hearing >= 0);
        edited.replace(hearing, 18, "Hearing\t09/04/2026");
        QVERIFY(WriteAll(RemoteFile(true), edited));
        const qint64
            mine = TaskList().At(IndexOfTitle(TaskList(), QStringLiteral("Hearing"))).InternalID;
        TaskDocument().Redate(mine, TTaskDateField::Due, QDate(2026, 4, 12));
        const qint64
            briefID = TaskList().At(IndexOfTitle(TaskList(), QStringLiteral("Brief"))).InternalID;

        QVERIFY(NetLoadFromFTP(Settings(true), TaskDocument(), view));

        QCOMPARE(SortedTitles(TaskList()), (QStringList{"Brief", "Hearing", "Hearing"}));
        QStringList dues;
        for (int i = 0; i < TaskList().Count(); ++i)
            dues << TaskList().At(i).DueDate;
        QVERIFY(dues.contains(QStringLiteral("09/04/2026"))
                && dues.contains(QStringLiteral("12/04/2026")));
        // The untouched task keeps its identity, so the window's selection stays on it.
        QCOMPARE(TaskList().At(IndexOfTitle(TaskList(), QStringLiteral("Brief"))).InternalID,
                 briefID);
        QCOMPARE(m_shown, QStringList{Cat().sSyncTwoVersions + QStringLiteral("1")});
        QCOMPARE(LogCount("[INFO] Merged with the server: tasks from the server 1, removed by the "
                          "server 0, local changes kept 1, tasks in two versions 1\n"),
                 1);
        QCOMPARE(ReadAll(GetTasksFilePath()), EncodeTaskLines(TaskList()));
        QCOMPARE(UndoStackDepth(), 0);
        QCOMPARE(view.calls, (QStringList{"show", "hide", "show", "hide"}));
    }

    // An empty list beside a base that holds tasks (the local file lost or unreadable at start)
    // is not "everything deleted here": the load fills it from the server as without a base.
    void emptyListIsFilledNotMerged()
    {
        SetList({QStringLiteral("A"), QStringLiteral("B")});
        TRecordingView view;
        QVERIFY(NetSaveToFTP(Settings(false), TaskDocument(), view));
        QFile::remove(GetTasksFilePath());
        TaskDocument().ResetForTesting();
        QVERIFY(NetLoadFromFTP(Settings(false), TaskDocument(), view));
        QCOMPARE(SortedTitles(TaskList()), (QStringList{"A", "B"}));
        QVERIFY(NetSaveToFTP(Settings(false), TaskDocument(), view));
        QCOMPARE(SortedTitles(RemoteFile(false)), (QStringList{"A", "B"}));
    }

    // The base is named outside the backup pattern, and one from other settings is no base: an
    // edit made on the server since this list's save then cannot tell which side changed, and
    // both versions stay, as without any base.
    void baseOfOtherSettingsCountsAsNone_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("same settings: the server's edit") << "alice" << QStringList{"Theirs"};
        QTest::newRow("other user: both versions") << "noclobber" << QStringList{"Mine", "Theirs"};
    }

    void baseOfOtherSettingsCountsAsNone()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, titles);
        SetList({QStringLiteral("Mine")});
        TRecordingView view;
        QVERIFY(NetSaveToFTP(Settings(false), TaskDocument(), view));
        QVERIFY(QFile::exists(SyncBaseFilePath()));
        QVERIFY(!QFileInfo(SyncBaseFilePath()).fileName().startsWith(QStringLiteral("tasks_")));
        // Another installation renamed the task in a save of its own (same identity, a later
        // generation of this copy).
        QByteArray remote = ReadAll(RemoteFile(false));
        const TSyncLineage saved = ReadSyncLineage(remote);
        remote.replace("\tMine\t", "\tTheirs\t");
        QVERIFY(WriteAll(RemoteFile(false), WithSyncLineage(remote, TSyncLineage::After(saved))));
        TFtpSettings settings = Settings(false);
        settings.User = user;
        const int withoutBase = LogCount("Sync: no agreed state for this server copy's generation");
        QVERIFY(NetLoadFromFTP(settings, TaskDocument(), view));
        QVERIFY(view.asked.isEmpty());
        QCOMPARE(SortedTitles(TaskList()), titles);
        const bool none = titles.size() > 1;
        QCOMPARE(LogCount("Sync: no agreed state for this server copy's generation"),
                 withoutBase + (none ? 1 : 0));
        QCOMPARE(m_shown,
                 none ? QStringList{Cat().sSyncTwoVersions + QStringLiteral("1")} : QStringList());
        m_shown.clear();
    }

    // The new file takes the place of "tasks.tsv" by a rename, also where the server will not
    // rename onto an existing name.
    void saveRenamesOverTheServerFile_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("ordinary server") << "alice";
        QTest::newRow("server that will not rename onto a name") << "noclobber";
    }

    void saveRenamesOverTheServerFile()
    {
        QFETCH(QString, user);
        QVERIFY(WriteAll(RemoteFile(true), TaskLines({"Old"})));
        // A temporary file left by a cut transfer is simply overwritten.
        QVERIFY(WriteAll(RemoteFile(true) + QStringLiteral(".part"), "half a fi"));
        TFtpSettings settings = Settings(true);
        settings.User = user;
        SetList({QStringLiteral("New 1"), QStringLiteral("New 2")});
        TRecordingView view;
        QVERIFY(NetSaveToFTP(settings, TaskDocument(), view));
        // Without a base the old task stays beside the new ones.
        QCOMPARE(SortedTitles(TaskList()), (QStringList{"New 1", "New 2", "Old"}));
        QCOMPARE(WithoutLineage(ReadAll(RemoteFile(true))), EncodeTaskLines(TaskList()));
        QVERIFY(!QFile::exists(RemoteFile(true) + QStringLiteral(".part")));
        QVERIFY(m_shown.isEmpty());
    }

    // A server file that is no task file (too large, binary) holds nothing to merge, and a save
    // replaces it only when the user says so.
    void saveLeavesAServerFileThatIsNoTaskFile_data()
    {
        QTest::addColumn<QByteArray>("remote");
        QTest::newRow("50 MB") << QByteArray(50 * 1024 * 1024, 'x');
        QTest::newRow("binary") << QByteArray(4096, '\0');
    }

    void saveLeavesAServerFileThatIsNoTaskFile()
    {
        QFETCH(QByteArray, remote);
        SetList({QStringLiteral("Mine")});
        TRecordingView view;
        QVERIFY(NetSaveToFTP(Settings(false), TaskDocument(), view)); // the base
        QVERIFY(WriteAll(RemoteFile(false), remote));
        TaskDocument().AddTask(TTaskItem::FromLine(QStringLiteral("1\tMine too\t05/04/2026\t\t")));
        QVERIFY(!NetSaveToFTP(Settings(false), TaskDocument(), view));
        QCOMPARE(view.asked.size(), 1);
        QVERIFY(ReadAll(RemoteFile(false)) == remote);
        view.answers = {TSyncAnswer::Yes};
        QVERIFY(NetSaveToFTP(Settings(false), TaskDocument(), view));
        QCOMPARE(WithoutLineage(ReadAll(RemoteFile(false))), EncodeTaskLines(TaskList()));
        QVERIFY(m_shown.isEmpty());
    }

    void serverRefusingTheRenameFailsTheSave()
    {
        const QByteArray old = TaskLines({"Old"});
        QVERIFY(WriteAll(RemoteFile(true), old));
        TFtpSettings settings = Settings(true);
        settings.User = QStringLiteral("norename");
        SetList({QStringLiteral("Mine")});
        TRecordingView view;
        QVERIFY(!NetSaveToFTP(settings, TaskDocument(), view));
        QCOMPARE(m_shown, QStringList{QStringLiteral("Error saving data to net  ")});
        QVERIFY(LogText().contains("[ERROR] Error saving data to net  "));
        QCOMPARE(ReadAll(RemoteFile(true)), old);
        // The merge before the upload stands here: the server's task joined the list.
        QCOMPARE(ReadAll(GetTasksFilePath()), EncodeTaskLines(TaskList()));
        QCOMPARE(Titles(TaskList()), (QStringList{"Mine", "Old"}));
    }

    // Another installation saves between this one's download and its rename: merge again.
    void serverFileChangingUnderTheSaveIsMergedAgain_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("missing"); // no server file at the download
        QTest::newRow("changed once") << 1 << true << false;
        QTest::newRow("changes every time") << 10 << false << false;
        // Nothing was there to merge, so nothing of this list counts as deleted over there.
        QTest::newRow("written meanwhile where none was") << 1 << true << true;
    }

    void serverFileChangingUnderTheSaveIsMergedAgain()
    {
        QFETCH(int, changes);
        QFETCH(bool, saved);
        QFETCH(bool, missing);
        TFtpSettings settings = Settings(false);
        settings.User = QStringLiteral("racer");
        SetList({QStringLiteral("Mine")});
        TRecordingView view;
        QVERIFY(NetSaveToFTP(settings, TaskDocument(), view)); // the base
        TaskDocument().AddTask(TTaskItem::FromLine(QStringLiteral("1\tMine too\t05/04/2026\t\t")));
        if (missing)
            QVERIFY(QFile::remove(RemoteFile(false)));
        QVERIFY(WriteAll(m_plainRoot.filePath(m_dir + QStringLiteral("/race.count")),
                         QByteArray::number(changes)));
        // A server file gone while the base holds tasks deletes nothing: nothing is asked.
        QCOMPARE(NetSaveToFTP(settings, TaskDocument(), view), saved);
        QVERIFY(view.asked.isEmpty());
        if (saved) {
            QCOMPARE(SortedTitles(RemoteFile(false)), (QStringList{"Mine", "Mine too", "Racer 1"}));
            QCOMPARE(SortedTitles(TaskList()), (QStringList{"Mine", "Mine too", "Racer 1"}));
            QCOMPARE(LogCount("merging again"), 1);
            QVERIFY(m_shown.isEmpty());
        } else {
            QVERIFY(LogText().contains("keeps changing"));
            QCOMPARE(m_shown, QStringList{QStringLiteral("Error saving data to net  ")});
            // Whatever came in meanwhile is in the list and the local file.
            QVERIFY(SortedTitles(TaskList()).contains(QStringLiteral("Racer 9")));
            QCOMPARE(ReadAll(GetTasksFilePath()), EncodeTaskLines(TaskList()));
        }
    }

    // With TLS for the login but a refused PROT P, no file crosses in clear.
    void refusedDataProtectionStopsTheTransfer()
    {
        TFtpSettings settings = Settings(true);
        settings.Server = m_noProt.address();
        QVERIFY(WriteAll(RemoteFile(true), TaskLines({"Remote"})));
        SetList({QStringLiteral("Mine")});
        TRecordingView view;
        QVERIFY(!NetSaveToFTP(settings, TaskDocument(), view));
        QVERIFY(!NetLoadFromFTP(settings, TaskDocument(), view));
        QCOMPARE(LogCount("refuses to protect file data"), 2);
        QCOMPARE(ReadAll(RemoteFile(true)), TaskLines({"Remote"}));
        QVERIFY(!QFile::exists(RemoteFile(true) + QStringLiteral(".part")));
        QCOMPARE(Titles(TaskList()), QStringList{QStringLiteral("Mine")});
    }

    // A server that trickles a few bytes a second, or accepts and never answers, is ended by the
    // overall deadline; a cancel ends a transfer at once.
    void overallDeadlineEndsASlowTransfer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("trickling server") << "trickle";
        QTest::newRow("server that never answers") << "silent";
    }

    void overallDeadlineEndsASlowTransfer()
    {
        QFETCH(QString, server);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        TFtpSettings settings = Settings(false);
        QVERIFY(WriteAll(RemoteFile(false), TaskLines(QStringList(500, QStringLiteral("Remote")))));
        if (server == QLatin1String("trickle"))
            settings.User = server;
        else
            settings.Server = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
        SetList({QStringLiteral("Mine")});
        TRecordingView view;
        TNetRunOptions options;
        options.OverallTimeoutMs = 1200;
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!NetLoadFromFTP(settings, TaskDocument(), view, options));
        // The per-step limits (3 s) would end neither in time; the trickle not at all.
        QVERIFY2(elapsed.elapsed() < ScaledMs(2900),
                 qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY2(LogText().contains("timed out"), LogText().constData());
        QCOMPARE(Titles(TaskList()), QStringList{QStringLiteral("Mine")});

        // The default deadline of a transfer the user started, as tests may set it.
        SetUserTransferDeadlineForTesting(1200);
        elapsed.restart();
        QVERIFY(!NetSaveToFTP(settings, TaskDocument(), view));
        QVERIFY2(elapsed.elapsed() < ScaledMs(2900),
                 qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(m_shown,
                 (QStringList{"Error loading data from net  ", "Error saving data to net  "}));

        // A quit's run: the same failure, logged only.
        TNetRunOptions atQuit;
        atQuit.OverallTimeoutMs = 600;
        atQuit.ShowMessages = false;
        QVERIFY(!NetSaveToFTP(settings, TaskDocument(), view, atQuit));
        QCOMPARE(m_shown.size(), 2);
        QCOMPARE(LogCount("[ERROR] Error saving data to net  "), 2);
    }

    void cancelEndsTheTransferPromptly()
    {
        QVERIFY(WriteAll(RemoteFile(false), TaskLines(QStringList(500, QStringLiteral("Remote")))));
        TFtpSettings settings = Settings(false);
        settings.User = QStringLiteral("trickle");
        SetList({QStringLiteral("Mine")});
        TRecordingView view;
        QElapsedTimer elapsed;
        // From another thread, as a quit's watchdog might.
        view.duringTransfer = [] {
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                CancelNetTransfer();
            }).detach();
        };
        elapsed.start();
        QVERIFY(!NetLoadFromFTP(settings, TaskDocument(), view));
        QVERIFY2(elapsed.elapsed() < ScaledMs(2500),
                 qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(LogCount("[WARNING] FTP: transfer cancelled\n"), 1);
        QVERIFY(LogText().contains("[ERROR] Error loading data from net  cancelled"));
        QVERIFY(m_shown.isEmpty()); // a cancelled run's failure is only logged
        QCOMPARE(Titles(TaskList()), QStringList{QStringLiteral("Mine")});
        // Nothing is left over for the next transfer.
        CancelNetTransfer();
        QCOMPARE(LogCount("FTP: transfer cancelled"), 1);
        settings.User = QStringLiteral("alice");
        QVERIFY(NetSaveToFTP(settings, TaskDocument(), view));
    }

    // Other local files go up next to the task file in the same way; a failed one is logged and
    // leaves the task file's upload standing.
    void extraFilesGoUpAfterTheTaskFile()
    {
        const QString extra = GetDataFolder() + QStringLiteral("/calendar.ics");
        QVERIFY(WriteAll(extra, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
        TFtpSettings settings = Settings(true);
        settings.ExtraUploads = {extra, GetDataFolder() + QStringLiteral("/missing.ics")};
        SetList({QStringLiteral("Mine")});
        TRecordingView view;
        QVERIFY(NetSaveToFTP(settings, TaskDocument(), view));
        QCOMPARE(WithoutLineage(ReadAll(RemoteFile(true))), EncodeTaskLines(TaskList()));
        QCOMPARE(ReadAll(m_tlsRoot.filePath(m_dir + QStringLiteral("/calendar.ics"))),
                 ReadAll(extra));
        QCOMPARE(LogCount("[INFO] FTP: uploaded calendar.ics\n"), 1);
        QCOMPARE(LogCount("[ERROR] FTP: upload of missing.ics failed: "), 1);
        QVERIFY(m_shown.isEmpty());
    }

private:
    bool Start(TTaskList &list, bool tls = true)
    {
        list.Clear();
        if (QFile::exists(GetTasksFilePath()))
            LoadTasks(list);
        return NetLoadFromFTP(Settings(tls), list, m_view);
    }
    bool Quit(TTaskList &list, bool tls = true)
    {
        SaveTasks(list);
        TNetRunOptions atQuit;
        atQuit.SaveLocalFirst = false;
        atQuit.ShowMessages = false;
        return NetSaveToFTP(Settings(tls), list, m_view, atQuit);
    }
    // The five fields an older reader sees: the random test follows tasks by their content.
    static QStringList FiveFields(QStringList lines)
    {
        for (QString &line : lines)
            line = line.section(u'\t', 0, 4);
        return lines;
    }
    QStringList RemoteLines(bool tls) const
    {
        return FiveFields(CanonicalTaskLines(ReadAll(RemoteFile(tls))));
    }
    static void AddTask(TTaskList &list, const QString &title) { list.Add(NewTask(title)); }
    static int IndexOfTitle(const TTaskList &list, const QString &title)
    {
        return int(Titles(list).indexOf(title));
    }
    static QStringList Sorted(QStringList lines)
    {
        lines.sort();
        return lines;
    }
    static QStringList SortedTitles(const TTaskList &list) { return Sorted(Titles(list)); }
    static QStringList SortedTitles(const QString &file)
    {
        QStringList titles;
        for (const QString &line : CanonicalTaskLines(ReadAll(file)))
            titles << TTaskItem::FromLine(line).Title;
        return Sorted(titles);
    }
    static QStringList LinesOf(const TTaskList &list)
    {
        QStringList lines;
        for (int i = 0; i < list.Count(); ++i)
            lines << list.At(i).ToLine();
        return FiveFields(lines);
    }

    TRecordingView m_view;
    TFtpSettings Settings(bool tls) const
    {
        return TFtpSettings{(tls ? m_tls : m_plain).address(), m_dir, QStringLiteral("alice"),
                            QStringLiteral("secret")};
    }
    QString RemoteFile(bool tls) const
    {
        return (tls ? m_tlsRoot : m_plainRoot).filePath(m_dir + QStringLiteral("/tasks.tsv"));
    }

    TTestPki m_pki;
    QTemporaryDir m_plainRoot, m_tlsRoot;
    TPythonServer m_plain, m_tls, m_noProt;
    bool m_shownWhileRunning = false;
    std::unique_ptr<TempHome> m_home;
    QStringList m_shown;
    QString m_dir;
    int m_case = 0;
};

QTEST_GUILESS_MAIN(TestFtpSync)
#include "tst_FtpSync.moc"
