// Two installations against a real FTP server that misbehaves: broken or foreign server files,
// files cut short, uploads that race, servers that refuse renames or deletes. Whatever happens,
// no task either installation held is lost from both, a task is deleted only where a user
// deleted it, and the user is asked before deletions go through in bulk or a list replaces a
// file on a guess.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include "model/FileHelper.h"
#include "model/SyncBase.h"
#include "model/SyncBaseKey.h"
#include "model/TaskDocument.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "model/TaskMerge.h"
#include "net/FtpClient.h"
#include "net/NetSync.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/UserMessage.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestLists.h"
#include "tests/net/NetTestSupport.h"

#include <functional>
#include <memory>
#include <thread>

namespace {

// The window's side: answers the questions from a queue (Later when it runs dry) and records
// them.
class TAnsweringView final : public INetSyncView, public ISyncQuestions
{
public:
    void ShowWaitAnimation() override
    {
        if (duringTransfer)
            std::exchange(duringTransfer, nullptr)();
    }
    void HideWaitAnimation() override {}
    void Ask(const TSyncQuestion &question, std::function<void(TSyncAnswer)> answer) override
    {
        asked << question.Text;
        answer(answers.isEmpty() ? TSyncAnswer::Later : answers.takeFirst());
    }

    QList<TSyncAnswer> answers;
    QStringList asked;
    std::function<void()> duringTransfer; // runs once as the next transfer starts
};

// A task as the program makes it: with its StableID.
void AddTask(TTaskList &list, const QString &title)
{
    list.Add(TTaskItem::Create(1, title, QString(), QDate(2026, 4, 5), QDate()));
}

QStringList FileTitles(const QString &path)
{
    QStringList titles;
    for (const QString &line : CanonicalTaskLines(ReadAll(path)))
        titles << TTaskItem::FromLine(line).Title;
    titles.sort();
    return titles;
}

QStringList Shared()
{
    QStringList titles;
    for (int i = 1; i <= 8; ++i)
        titles << QStringLiteral("Shared %1").arg(i);
    return titles;
}

// One installation: its home folder and its list.
struct THome {
    TempHome Home;
    TTaskList List;
};

// Runs `run` as that installation (in its home folder).
template <typename Run>
auto On(THome &home, Run run)
{
    home.Home.Enter();
    return run();
}

} // namespace

Q_DECLARE_METATYPE(TSyncAnswer)

class TestHostileSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
        QVERIFY(m_root.isValid());
        QVERIFY2(m_server.Start(QStringLiteral("ftp_server.py"), {m_root.path()}),
                 qPrintable(m_server.errors()));
    }

    void init()
    {
        m_a = std::make_unique<THome>();
        m_b = std::make_unique<THome>();
        SetUserMessagePresenter([this](const QString &text) { m_shown << text; });
        m_shown.clear();
        m_dir = QStringLiteral("case%1").arg(++m_case);
        QVERIFY(QDir(m_root.path()).mkpath(m_dir));
    }

    void cleanup()
    {
        SetUserMessagePresenter({});
        m_a.reset();
        m_b.reset();
    }

    // clang-format off
    void faultLosesNoTask_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("user");     // A's save goes through this account
        QTest::addColumn<bool>("saved");       // A's save went through
        QTest::addColumn<QString>("server");   // "bad": the injected file stays; "all": every task
                                               // of both homes; "B": every task of B's
        QTest::addColumn<QString>("question"); // what A's save asked, "" for none
        QTest::newRow("random bytes") << "random" << "alice" << false << "bad" << "replace";
        QTest::newRow("UTF-16 copy") << "utf16" << "alice" << false << "bad" << "replace";
        QTest::newRow("foreign TSV") << "foreign" << "alice" << false << "bad" << "replace";
        QTest::newRow("cut mid-line") << "midline" << "alice" << false << "bad" << "replace";
        QTest::newRow("cut at a line end, most tasks lost") << "lineend" << "alice" << true << "all" << "";
        QTest::newRow("empty file") << "empty" << "alice" << true << "all" << "";
        QTest::newRow("throttled upload, B saves meanwhile") << "throttled" << "slowup" << true << "all" << "";
        QTest::newRow("A's rename held until B's save ended") << "waiter" << "waiter" << true << "all" << "";
        QTest::newRow("RNTO refused onto a name, no DELE") << "" << "keeper" << true << "all" << "";
        QTest::newRow("temporary file may not be renamed") << "" << "stuckpart" << false << "B" << "";
        QTest::newRow("RNTO refused") << "" << "nornto" << false << "B" << "";
        QTest::newRow("DELE refused") << "" << "nodelete" << true << "all" << "";
    }
    // clang-format on

    // Both homes share eight tasks and each adds one; then the fault, A's save (answering No to
    // any question), B's save and A's load. Every row checks its end state and that no task
    // either home had is gone from both. A server file that lost tasks records no deletion: it
    // deletes nothing, asks nothing, and gets the tasks again.
    void faultLosesNoTask()
    {
        QFETCH(QString, fault);
        QFETCH(QString, user);
        QFETCH(bool, saved);
        QFETCH(QString, server);
        QFETCH(QString, question);
        TFtpSettings settings = Settings();
        settings.User = user;
        ShareEightTasks(Settings());
        // A synchronised through its own account before.
        On(*m_a, [&] {
            const std::optional<TSyncBase> base = ReadSyncBase();
            QVERIFY(base);
            const TFtpSettings own = Settings();
            QVERIFY(
                WriteSyncBase(TSyncBase{FtpBaseKey(own.Server, own.Dir, user), base->Generations}));
        });
        On(*m_a, [&] { AddTask(m_a->List, QStringLiteral("Office")); });
        On(*m_b, [&] { AddTask(m_b->List, QStringLiteral("Home")); });
        QSet<QString> before;
        for (const THome *home : {m_a.get(), m_b.get()})
            for (const QString &title : SortedTitles(home->List))
                before.insert(title);

        const QByteArray injected = Inject(fault);
        TAnsweringView view;
        view.answers = {TSyncAnswer::No};
        if (fault == QLatin1String("throttled")) {
            // A's list is large enough to trickle for a few seconds; B's save lands meanwhile.
            for (int i = 0; i < 400; ++i)
                AddTask(m_a->List, QStringLiteral("Bulk %1 ").arg(i) + QString(60, u'x'));
            for (int i = 0; i < 400; ++i)
                before.insert(QStringLiteral("Bulk %1 ").arg(i) + QString(60, u'x'));
        }
        std::thread other;
        if (fault == QLatin1String("throttled") || fault == QLatin1String("waiter")) {
            // B's upload, as another machine makes it, while A's own upload is under way.
            const QByteArray theirs = On(*m_b, [&] { return EncodeTaskLines(m_b->List); });
            const QString folder = m_root.filePath(m_dir);
            view.duringTransfer = [&other, theirs, folder, this] {
                other = std::thread([theirs, folder, this] { OtherUpload(theirs, folder); });
            };
        }
        const bool ok = On(*m_a, [&] { return NetSaveToFTP(settings, m_a->List, view); });
        if (other.joinable())
            other.join();
        QCOMPARE(ok, saved);
        if (question == QLatin1String("replace"))
            QVERIFY(view.asked.value(0).startsWith(
                Cat().sSyncReplaceBadServerFile.section(u'(', 0, 0)));
        else
            QCOMPARE(view.asked, QStringList());

        TAnsweringView quiet;
        quiet.answers = {TSyncAnswer::No};
        On(*m_b, [&] { NetSaveToFTP(Settings(), m_b->List, quiet); });
        m_shown.clear();
        On(*m_a, [&] { NetLoadFromFTP(settings, m_a->List, quiet); });

        const QStringList a = SortedTitles(m_a->List), b = SortedTitles(m_b->List);
        for (const QString &title : before)
            QVERIFY2(a.contains(title) || b.contains(title), qPrintable(title));
        if (server == QLatin1String("bad")) {
            QCOMPARE(ReadAll(RemoteFile()), injected);
            // The load said what it found and where the copy is; the copy is that file.
            QCOMPARE(m_shown.size(), 1);
            QVERIFY(m_shown.first().contains(QStringLiteral("server-copy_")));
            On(*m_a, [&] {
                const QStringList copies = QDir(GetDataFolder())
                                               .entryList({ServerCopyPattern()}, QDir::Files);
                QCOMPARE(copies.size(), 1);
                QCOMPARE(ReadAll(GetDataFolder() + u'/' + copies.first()), injected);
                QVERIFY(!copies.first().startsWith(QStringLiteral("tasks_")));
            });
            QCOMPARE(a, SortedTitles(TaskListOf(Shared() + QStringList{"Office"})));
        } else {
            QStringList expected = server == QLatin1String("all") ? QStringList(before.values())
                                                                  : b;
            expected.sort();
            QCOMPARE(a, SortedTitles(TaskListOf(QStringList(before.values()))));
            if (server == QLatin1String("all"))
                QCOMPARE(b, expected);
            QCOMPARE(FileTitles(RemoteFile()), expected);
            QVERIFY(m_shown.isEmpty());
        }
    }

    // No base and tasks on both sides: the two lists are joined, nothing asked. "Common" is held
    // twice here and once there: joined, it stays twice.
    void firstSyncOfTwoListsJoinsThem_data()
    {
        QTest::addColumn<bool>("load");
        QTest::newRow("save") << false;
        QTest::newRow("load") << true;
    }

    void firstSyncOfTwoListsJoinsThem()
    {
        QFETCH(bool, load);
        QVERIFY(WriteAll(RemoteFile(), "1\tCommon\t05/04/2026\t\t\n1\tTheirs\t05/04/2026\t\t\n"));
        m_a->Home.Enter();
        m_a->List = TaskListOf({"Common", "Common", "Mine"});
        SaveTasks(m_a->List);
        TAnsweringView view;
        QVERIFY(load ? NetLoadFromFTP(Settings(), m_a->List, view)
                     : NetSaveToFTP(Settings(), m_a->List, view));
        QVERIFY(view.asked.isEmpty());
        const QStringList joined{"Common", "Common", "Mine", "Theirs"};
        QCOMPARE(SortedTitles(m_a->List), joined);
        QCOMPARE(FileTitles(RemoteFile()), load ? (QStringList{"Common", "Theirs"}) : joined);
        QCOMPARE(FileTitles(GetTasksFilePath()), joined);
        QVERIFY(QFile::exists(SyncBaseFilePath()));
    }

    // Deletions of most tasks ask before they go through: those the other home made, as they
    // arrive, and those made here, as they leave. Yes deletes them everywhere; No keeps them
    // under new StableIDs, here and on the server (so the other home gets them back).
    void bulkDeletionAsks_data()
    {
        QTest::addColumn<bool>("fromServer"); // the other home deleted them, or this one did
        QTest::addColumn<TSyncAnswer>("answer");
        QTest::newRow("server deleted, yes") << true << TSyncAnswer::Yes;
        QTest::newRow("server deleted, no") << true << TSyncAnswer::No;
        QTest::newRow("deleted here, yes") << false << TSyncAnswer::Yes;
        QTest::newRow("deleted here, no") << false << TSyncAnswer::No;
    }

    void bulkDeletionAsks()
    {
        QFETCH(bool, fromServer);
        QFETCH(TSyncAnswer, answer);
        ShareEightTasks(Settings());
        const QStringList doomed = Shared().mid(2);
        const QSet<QString> oldIDs = StableIDs(m_a->List, doomed);
        // One home deletes six of the eight; the other home's deletions reach the server through
        // its own save, which asks about them as they leave.
        THome &deleter = fromServer ? *m_b : *m_a;
        On(deleter, [&] { DeleteThroughDocument(deleter.List, doomed); });
        if (fromServer) {
            TAnsweringView theirs;
            theirs.answers = {TSyncAnswer::Yes};
            QVERIFY(On(*m_b, [&] { return NetSaveToFTP(Settings(), m_b->List, theirs); }));
            QCOMPARE(theirs.asked, QStringList{Cat().sSyncRemoveFromServer.arg(6).arg(8)});
            QCOMPARE(FileTitles(RemoteFile()), (QStringList{"Shared 1", "Shared 2"}));
        }
        TAnsweringView view;
        view.answers = {answer};
        QVERIFY(On(*m_a, [&] { return NetSaveToFTP(Settings(), m_a->List, view); }));
        QCOMPARE(view.asked,
                 QStringList{fromServer ? Cat().sSyncDeleteLocal.arg(6).arg(8)
                                        : Cat().sSyncRemoveFromServer.arg(6).arg(8)});
        const QStringList kept = answer == TSyncAnswer::Yes ? QStringList{"Shared 1", "Shared 2"}
                                                            : Shared();
        QCOMPARE(SortedTitles(m_a->List), kept);
        QCOMPARE(FileTitles(RemoteFile()), kept);
        // What No kept goes on under new StableIDs, here and on the server.
        if (answer == TSyncAnswer::No) {
            const QSet<QString> here = StableIDs(m_a->List, doomed);
            QCOMPARE(here.size(), doomed.size());
            QVERIFY(!here.intersects(oldIDs));
            TTaskList remote;
            for (const QString &line : CanonicalTaskLines(ReadAll(RemoteFile())))
                remote.Add(TTaskItem::FromLine(line));
            QCOMPARE(StableIDs(remote, doomed), here);
        }
        // The base moved on: the next save asks nothing and changes nothing.
        TAnsweringView again;
        QVERIFY(On(*m_a, [&] { return NetSaveToFTP(Settings(), m_a->List, again); }));
        QCOMPARE(again.asked, QStringList());
        QCOMPARE(FileTitles(RemoteFile()), kept);
        // The other home's load ends on the same list. Deletions made here reach it as its own
        // question (answered alike); after a No here there is nothing left to ask about, since
        // every task they named is back under a new StableID.
        TAnsweringView other;
        other.answers = {answer};
        QVERIFY(On(*m_b, [&] { return NetLoadFromFTP(Settings(), m_b->List, other); }));
        const bool othersAsked = !fromServer && answer == TSyncAnswer::Yes;
        QCOMPARE(other.asked,
                 othersAsked ? QStringList{Cat().sSyncDeleteLocal.arg(6).arg(8)} : QStringList());
        QCOMPARE(SortedTitles(m_b->List), kept);
    }

    // The quit never asks: where a question is due it keeps the list, uploads nothing and leaves
    // the question to the next start, whose load asks it and then synchronises. Two lists
    // without a base are joined, which needs no question, so that quit's save goes through.
    void quitNeverAsks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no base, both lists hold tasks") << "nobase";
        QTest::newRow("most tasks deleted on the server") << "bulk";
        QTest::newRow("every task deleted on the server") << "emptied";
        QTest::newRow("server file is no task file") << "bad";
    }

    void quitNeverAsks()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("nobase")) {
            QVERIFY(WriteAll(RemoteFile(), "2\tTheirs\t05/04/2026\t\t\n"));
            On(*m_a, [&] { m_a->List = TaskListOf({"Mine"}); });
        } else {
            ShareEightTasks(Settings());
            if (kind == QLatin1String("bad")) {
                QVERIFY(WriteAll(RemoteFile(), QByteArray("\xff\xfe\0garbage", 10)));
            } else {
                // The other home deletes all but the first task (or every task) and saves.
                On(*m_b, [&] {
                    DeleteThroughDocument(m_b->List,
                                          Shared().mid(kind == QLatin1String("bulk") ? 1 : 0));
                    TAnsweringView theirs;
                    theirs.answers = {TSyncAnswer::Yes};
                    QVERIFY(NetSaveToFTP(Settings(), m_b->List, theirs));
                    QCOMPARE(theirs.asked.size(), 1);
                });
            }
        }
        const QByteArray remote = ReadAll(RemoteFile());
        const QStringList before = SortedTitles(m_a->List);
        const bool deferred = kind != QLatin1String("nobase");
        TAnsweringView view;
        view.answers = {TSyncAnswer::Yes, TSyncAnswer::No};
        TNetRunOptions atQuit;
        atQuit.ShowMessages = false;
        atQuit.SaveLocalFirst = false;
        On(*m_a, [&] {
            SaveTasks(m_a->List);
            QCOMPARE(NetSaveToFTP(Settings(), m_a->List, view, atQuit), !deferred);
            QCOMPARE(view.asked, QStringList());
            QCOMPARE(SyncQuestionPending(), deferred && kind != QLatin1String("bad"));
            if (!deferred)
                return;
            QCOMPARE(SortedTitles(m_a->List), before);
            QCOMPARE(ReadAll(RemoteFile()), remote);
            QVERIFY(LogCount("Sync: ") > 0);
        });
        if (!deferred) {
            const QStringList joined{"Mine", "Theirs"};
            QCOMPARE(SortedTitles(m_a->List), joined);
            QCOMPARE(FileTitles(RemoteFile()), joined);
            return;
        }
        if (kind == QLatin1String("bad"))
            return;
        // The next start: its load asks once, and No keeps the tasks here and on the server.
        On(*m_a, [&] {
            TTaskList list;
            QVERIFY(LoadTasks(list));
            m_a->List = list;
            view.answers = {TSyncAnswer::No};
            QVERIFY(NetLoadFromFTP(Settings(), m_a->List, view));
            const int removed = kind == QLatin1String("bulk") ? 7 : 8;
            QCOMPARE(view.asked, QStringList{Cat().sSyncDeleteLocal.arg(removed).arg(8)});
            QVERIFY(!SyncQuestionPending());
        });
        QCOMPARE(SortedTitles(m_a->List), Shared());
        QCOMPARE(FileTitles(RemoteFile()), Shared());
    }

    // A manual save may replace a server file that is no task file, after a question naming the
    // kept copy; Yes replaces it, and the copy stays.
    void manualSaveReplacesABadFileOnYes()
    {
        ShareEightTasks(Settings());
        const QByteArray bad = "Name\tQuantity\tPrice\nApples\t3\t1.20\n";
        QVERIFY(WriteAll(RemoteFile(), bad));
        TAnsweringView view;
        view.answers = {TSyncAnswer::Yes};
        QVERIFY(On(*m_a, [&] { return NetSaveToFTP(Settings(), m_a->List, view); }));
        QCOMPARE(view.asked.size(), 1);
        On(*m_a, [&] {
            const QStringList copies = QDir(GetDataFolder())
                                           .entryList({ServerCopyPattern()}, QDir::Files);
            QCOMPARE(copies.size(), 1);
            QVERIFY(view.asked.first().contains(copies.first()));
            QCOMPARE(ReadAll(GetDataFolder() + u'/' + copies.first()), bad);
        });
        QCOMPARE(FileTitles(RemoteFile()), Shared());
        QVERIFY(m_shown.isEmpty());
    }

    // One home advances a task's colour, the other postpones the same task; after both syncs
    // each home and the server hold one task with both changes.
    void editsOfOneTaskOnTwoHomesJoin()
    {
        ShareEightTasks(Settings());
        On(*m_a, [&] {
            TTaskItem task = m_a->List.Item(0);
            task.ImageIndex = 3;
            m_a->List.SetItem(0, task);
        });
        const QString title = m_a->List.At(0).Title;
        On(*m_b, [&] {
            TTaskItem task = m_b->List.Item(IndexOfTitle(m_b->List, title));
            task.DueDate = QStringLiteral("12/04/2026");
            m_b->List.SetItem(IndexOfTitle(m_b->List, title), task);
        });
        TAnsweringView view;
        QVERIFY(On(*m_a, [&] { return NetSaveToFTP(Settings(), m_a->List, view); }));
        QVERIFY(On(*m_b, [&] { return NetSaveToFTP(Settings(), m_b->List, view); }));
        QVERIFY(On(*m_a, [&] { return NetLoadFromFTP(Settings(), m_a->List, view); }));
        QCOMPARE(view.asked, QStringList());
        // The postponement made on B is named where it arrives.
        QCOMPARE(On(*m_a, [&] { return LogCount("Sync: \"" + title.toUtf8() + "\": due date "); }),
                 1);
        TTaskList remote;
        for (const QString &line : CanonicalTaskLines(ReadAll(RemoteFile())))
            remote.Add(TTaskItem::FromLine(line));
        for (const TTaskList *list : {&m_a->List, &m_b->List, &remote}) {
            QCOMPARE(list->Count(), 8);
            const TTaskItem &task = list->At(IndexOfTitle(*list, title));
            QCOMPARE(task.ImageIndex, 3);
            QCOMPARE(task.DueDate, QStringLiteral("12/04/2026"));
        }
        QVERIFY(m_shown.isEmpty());
    }

private:
    static TTaskList TaskListOf(const QStringList &titles)
    {
        TTaskList list;
        for (const QString &title : titles)
            AddTask(list, title);
        return list;
    }

    static int IndexOfTitle(const TTaskList &list, const QString &title)
    {
        for (int i = 0; i < list.Count(); ++i)
            if (list.At(i).Title == title)
                return i;
        return -1;
    }

    // The StableIDs of the tasks with these titles.
    static QSet<QString> StableIDs(const TTaskList &list, const QStringList &titles)
    {
        QSet<QString> ids;
        for (int i = 0; i < list.Count(); ++i)
            if (titles.contains(list.At(i).Title))
                ids.insert(list.At(i).StableID);
        return ids;
    }

    // The user deletes the tasks with these titles, one by one, as the window does.
    static void DeleteThroughDocument(TTaskList &list, const QStringList &titles)
    {
        TTaskDocument document;
        document.ResetForTesting(list);
        for (const QString &title : titles)
            QVERIFY(document.DeleteTask(
                document.Tasks().At(IndexOfTitle(document.Tasks(), title)).InternalID));
        list = document.Tasks();
        QCOMPARE(list.Tombstones().Count(), titles.size());
    }

    // A saves eight tasks to an empty server, B loads them: both have a base.
    void ShareEightTasks(const TFtpSettings &forA)
    {
        TAnsweringView view;
        On(*m_a, [&] {
            m_a->List = TaskListOf(Shared());
            QVERIFY(NetSaveToFTP(forA, m_a->List, view));
        });
        On(*m_b, [&] { QVERIFY(NetLoadFromFTP(Settings(), m_b->List, view)); });
        QCOMPARE(SortedTitles(m_b->List), Shared());
        QCOMPARE(view.asked, QStringList());
    }

    // Puts the row's server file in place; returns its bytes ("" for rows about the server).
    QByteArray Inject(const QString &fault)
    {
        const QByteArray good = ReadAll(RemoteFile());
        QByteArray bytes;
        if (fault == QLatin1String("random")) {
            QRandomGenerator rng(22);
            bytes.resize(4096);
            for (char &c : bytes)
                c = char(rng.bounded(256));
        } else if (fault == QLatin1String("utf16")) {
            QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
            bytes = toUtf16(QString::fromUtf8(good));
        } else if (fault == QLatin1String("foreign")) {
            bytes = "Name\tQuantity\tPrice\nApples\t3\t1.20\nPears\t2\t0.90\n";
        } else if (fault == QLatin1String("midline")) {
            bytes = good.left(good.size() / 2);
            if (bytes.endsWith('\n'))
                bytes.chop(3);
        } else if (fault == QLatin1String("lineend")) {
            // The header and the first task.
            bytes = good.left(good.indexOf('\n', good.indexOf('\n') + 1) + 1);
        } else if (fault == QLatin1String("empty")) {
            bytes = "";
        } else if (fault == QLatin1String("waiter")) {
            WriteAll(m_root.filePath(m_dir + QStringLiteral("/wait.hold")), "");
            return QByteArray();
        } else {
            return QByteArray();
        }
        WriteAll(RemoteFile(), bytes);
        return bytes;
    }

    // Another installation's save of `bytes` while A's upload runs: for the waiter, once A's
    // rename is held (then it lets A go on); else once A's temporary file is growing.
    void OtherUpload(const QByteArray &bytes, const QString &folder)
    {
        const bool held = QFile::exists(folder + QStringLiteral("/wait.hold"));
        for (int i = 0; i < 600; ++i) {
            if (held ? QFile::exists(folder + QStringLiteral("/wait.held"))
                     : !QDir(folder).entryList({QStringLiteral("tasks.tsv.*")}).isEmpty())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const TFtpTarget target{m_server.address(), m_dir, QStringLiteral("alice"),
                                QStringLiteral("secret")};
        try {
            FtpUploadReplacing(target, RemoteTasksFileName(), bytes, TFtpOptions());
        } catch (const std::exception &e) {
            qWarning("other upload: %s", e.what());
        }
        if (held)
            WriteAll(folder + QStringLiteral("/wait.go"), "");
    }

    TFtpSettings Settings() const
    {
        return TFtpSettings{m_server.address(), m_dir, QStringLiteral("alice"),
                            QStringLiteral("secret")};
    }
    QString RemoteFile() const { return m_root.filePath(m_dir + QStringLiteral("/tasks.tsv")); }

    QTemporaryDir m_root;
    TPythonServer m_server;
    std::unique_ptr<THome> m_a, m_b;
    QStringList m_shown;
    QString m_dir;
    int m_case = 0;
};

QTEST_GUILESS_MAIN(TestHostileSync)
#include "tst_HostileSync.moc"
