// Faults of synchronisation that lost tasks or edits, each replayed against real servers (an FTP
// server and Radicale on 127.0.0.1) by installations of their own: a task is deleted only where a
// user deleted it, wherever the server's copy comes from.
#include "dates/Clock.h"
#include "model/FileHelper.h"
#include "model/SyncBase.h"
#include "model/SyncCoordinator.h"
#include "model/TaskDocument.h"
#include "model/TaskFileHelper.h"
#include "model/TaskMerge.h"
#include "model/TaskWriter.h"
#include "net/CalDavClient.h"
#include "net/CalDavSync.h"
#include "net/NetSync.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "tests/common/QuietSyncView.h"
#include "tests/common/TestEnv.h"
#include "tests/net/NetTestSupport.h"

#include <QAuthenticator>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

namespace {

const QString kPassword = QStringLiteral("secret");

// One installation: its home (data folder, bases, log) and its list.
struct THome {
    TempHome Home;
    TTaskDocument Document;

    void Enter() const { Home.Enter(); }

    int IndexOf(const QString &title) const
    {
        const TTaskList &list = Document.Tasks();
        for (int i = 0; i < list.Count(); ++i)
            if (list.At(i).Title == title)
                return i;
        return -1;
    }
    qint64 Id(const QString &title) const
    {
        const int i = IndexOf(title);
        return i < 0 ? -1 : Document.Tasks().At(i).InternalID;
    }
    const TTaskItem &Task(const QString &title) const
    {
        return Document.Tasks().At(IndexOf(title));
    }
    void Add(const QString &title, int day = 5)
    {
        Document.AddTask(TTaskItem::Create(1, title, QString(), QDate(2027, 4, day), QDate()));
    }
    void Retitle(const QString &title, const QString &newTitle)
    {
        TTaskEdit edit;
        edit.Title = newTitle;
        QVERIFY(Document.SavePopup(Id(title), edit, false, QString(), QString()));
    }
    QStringList Titles() const
    {
        QStringList titles;
        for (int i = 0; i < Document.Tasks().Count(); ++i)
            titles << Document.Tasks().At(i).Title;
        titles.sort();
        return titles;
    }
    // As after a restart: the list read back from its task file.
    void Restart()
    {
        Enter();
        TaskWriter().Flush();
        TTaskList list;
        QVERIFY(LoadTasks(list));
        Document.ResetForTesting(list);
    }
};

QStringList FileTitles(const QByteArray &bytes)
{
    const TTaskList list = TaskListOfFileBytes(bytes);
    QStringList titles;
    for (int i = 0; i < list.Count(); ++i)
        titles << list.At(i).Title;
    titles.sort();
    return titles;
}

} // namespace

class TestSyncFaults : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    TPythonServer m_ftp;
    QTemporaryDir m_storage;
    TPythonServer m_caldav;
    QString m_dir;
    QString m_url;
    TQuietView m_view;

    TFtpSettings Ftp(const QString &dir = QString()) const
    {
        return TFtpSettings{m_ftp.address(), dir.isEmpty() ? m_dir : dir, QStringLiteral("alice"),
                            kPassword};
    }
    QString ServerFile() const { return m_root.filePath(m_dir + QStringLiteral("/tasks.tsv")); }

    bool Save(THome &home, const TFtpSettings &settings)
    {
        home.Enter();
        return NetSaveToFTP(settings, home.Document, m_view);
    }
    bool Save(THome &home) { return Save(home, Ftp()); }
    // The automatic save at quit: nothing may be asked.
    bool SaveAtQuit(THome &home)
    {
        home.Enter();
        TNetRunOptions quit;
        quit.ShowMessages = false;
        return NetSaveToFTP(Ftp(), home.Document, m_view, quit);
    }
    bool Load(THome &home)
    {
        home.Enter();
        return NetLoadFromFTP(Ftp(), home.Document, m_view);
    }

    bool Sync(THome &home, bool manual = false)
    {
        home.Enter();
        TCalDavRunOptions options;
        options.Manual = manual;
        bool finished = false, result = false;
        StartCalDavSync(TCalDavSettings{m_url, QStringLiteral("alice"), kPassword}, home.Document,
                        options, [&](bool ok, const TCalDavCounts &) {
                            finished = true;
                            result = ok;
                        });
        return QTest::qWaitFor([&] { return finished; }, 120000) && result;
    }

    // Removes the calendar collection from the server (as another client can).
    bool DeleteCollection()
    {
        QNetworkAccessManager manager;
        connect(&manager, &QNetworkAccessManager::authenticationRequired, this,
                [](QNetworkReply *, QAuthenticator *auth) {
                    auth->setUser(QStringLiteral("alice"));
                    auth->setPassword(kPassword);
                });
        QNetworkReply *reply = manager.deleteResource(QNetworkRequest(QUrl(m_url)));
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status >= 200 && status < 300;
    }

    // 1. A shared list written without identities (an earlier version): the first edit after
    // the upgrade is uploaded at quit without a question, and two homes that edit different
    // fields of one of its tasks end with one task holding both edits.
    void UpgradedListTakesTheFirstEdit()
    {
        QVERIFY(WriteAll(ServerFile(), "1\tHearing\t05/04/2027\t\t\n1\tBrief\t06/04/2027\t\t\n"));
        THome a, b;
        QVERIFY(Load(a));
        QVERIFY(Load(b));
        QVERIFY(a.Document.StepColour(a.Id(QStringLiteral("Hearing"))));
        TScriptedQuestions questions;
        questions.forbidden = true;
        QVERIFY(SaveAtQuit(a));
        QVERIFY(b.Document.Redate(b.Id(QStringLiteral("Hearing")), TTaskDateField::Due,
                                  QDate(2027, 4, 9)));
        QVERIFY(Save(b));
        QVERIFY(Load(a));
        for (const THome *home : {&a, &b}) {
            QCOMPARE(home->Titles(), (QStringList{"Brief", "Hearing"}));
            QCOMPARE(home->Task(QStringLiteral("Hearing")).ImageIndex, 2);
            QCOMPARE(home->Task(QStringLiteral("Hearing")).DueDate, QStringLiteral("09/04/2027"));
        }
        QCOMPARE(FileTitles(ReadAll(ServerFile())), (QStringList{"Brief", "Hearing"}));
    }

    // 2. The server serves an older copy (a restore, a stale cache): what it lacks is missing,
    // not deleted, and its older values are not taken for edits made there.
    void StaleServerCopyDeletesNothing()
    {
        THome a;
        for (int i = 0; i < 6; ++i)
            a.Add(QStringLiteral("Task %1").arg(i), i + 1);
        QVERIFY(Save(a));
        const QByteArray stale = ReadAll(ServerFile());
        for (int i = 6; i < 10; ++i)
            a.Add(QStringLiteral("Task %1").arg(i), i + 1);
        a.Retitle(QStringLiteral("Task 0"), QStringLiteral("Task 0 renamed"));
        QVERIFY(Save(a));
        QVERIFY(WriteAll(ServerFile(), stale));
        TScriptedQuestions questions;
        questions.forbidden = true;
        QVERIFY(Save(a));
        QCOMPARE(a.Document.Tasks().Count(), 10);
        QVERIFY(a.IndexOf(QStringLiteral("Task 0 renamed")) >= 0);
        QCOMPARE(FileTitles(ReadAll(ServerFile())), a.Titles());
    }

    // 3. A stop between the task file and the base (a crash, a kill): the task file already
    // holds the merge's result, and the next session loses none of the other home's tasks.
    void StopBeforeTheBaseLosesNothing()
    {
        THome a, b;
        a.Add(QStringLiteral("Shared"));
        QVERIFY(Save(a));
        QVERIFY(Load(b));
        b.Add(QStringLiteral("From B"));
        QVERIFY(Save(b));
        a.Enter();
        bool stopped = false, fileHeldIt = false;
        SetBeforeSyncBaseWriteHookForTesting([&]() -> bool {
            stopped = true;
            // The task file holds the result before any base says the server has it.
            fileHeldIt = ReadAll(GetTasksFilePath()).contains("From B");
            return false;
        });
        QVERIFY(Load(a));
        SetBeforeSyncBaseWriteHookForTesting({});
        QVERIFY(stopped);
        QVERIFY(fileHeldIt);
        a.Restart();
        QVERIFY(Save(a));
        QCOMPARE(a.Titles(), (QStringList{"From B", "Shared"}));
        QCOMPARE(FileTitles(ReadAll(ServerFile())), (QStringList{"From B", "Shared"}));
    }

    // 4. Another home's save lands inside this one's check-then-rename window and is then
    // replaced: its task is not on the server, but it is not deleted anywhere.
    void OverwrittenSaveIsUploadedAgain()
    {
        THome a, b;
        a.Add(QStringLiteral("Shared"));
        QVERIFY(Save(a));
        QVERIFY(Load(b));
        const QByteArray common = ReadAll(ServerFile());
        a.Add(QStringLiteral("From A"));
        QVERIFY(Save(a));
        const QByteArray fromA = ReadAll(ServerFile()); // merged from `common`
        QVERIFY(WriteAll(ServerFile(), common));
        b.Add(QStringLiteral("From B"));
        QVERIFY(Save(b));
        QVERIFY(WriteAll(ServerFile(), fromA)); // A's rename lands over B's save
        QVERIFY(Save(b));
        QVERIFY(Load(a));
        const QStringList all{"From A", "From B", "Shared"};
        QCOMPARE(b.Titles(), all);
        QCOMPARE(a.Titles(), all);
        QCOMPARE(FileTitles(ReadAll(ServerFile())), all);
    }

    // 5. No base (a copied task file, a folder typed another way): the same task changed on the
    // two sides is held in both versions, never taken from one side; a folder typed with a
    // trailing slash keeps its base.
    void NoBaseNeverOverwrites()
    {
        THome a, c;
        a.Add(QStringLiteral("Brief"));
        QVERIFY(Save(a));
        // The task file copied to another computer, where the brief is renamed.
        a.Enter();
        TaskWriter().Flush();
        const QByteArray copied = ReadAll(GetTasksFilePath());
        c.Enter();
        QVERIFY(WriteAll(GetTasksFilePath(), copied));
        c.Restart();
        c.Retitle(QStringLiteral("Brief"), QStringLiteral("Brief, final"));
        QVERIFY(Save(c));
        QCOMPARE(c.Titles(), (QStringList{"Brief", "Brief, final"}));
        QCOMPARE(FileTitles(ReadAll(ServerFile())), (QStringList{"Brief", "Brief, final"}));

        // The folder retyped with a slash: the same base, so an edit there and one here join.
        a.Enter();
        const int withoutBase = LogCount("no agreed state for this server copy");
        QVERIFY(a.Document.StepColour(a.Id(QStringLiteral("Brief"))));
        QVERIFY(Save(a, Ftp(m_dir + u'/')));
        a.Enter();
        QCOMPARE(LogCount("no agreed state for this server copy"), withoutBase);
        QCOMPARE(a.Titles(), (QStringList{"Brief", "Brief, final"}));
    }

    // 6. CalDAV deletes only on evidence, and asks before most of the list goes: the phone
    // deleting every task asks, a calendar made anew at the same address is filled from here.
    void CalendarDeletionsNeedEvidence()
    {
        THome a;
        for (const char *title : {"Hearing", "Brief", "Call"})
            a.Add(QString::fromLatin1(title));
        TCalDavClient(TCalDavTarget{m_url, QStringLiteral("alice"), kPassword}, TCalDavLimits())
            .MakeCalendar(QStringLiteral("Tidora"));
        QVERIFY(Sync(a));
        TCalDavClient client(TCalDavTarget{m_url, QStringLiteral("alice"), kPassword},
                             TCalDavLimits());
        for (const TCalDavEntry &entry : client.ListByPropfind().Entries)
            QCOMPARE(client.Delete(entry.Href, entry.ETag), TCalDavWriteResult::Done);
        TScriptedQuestions questions;
        questions.answers = {TSyncAnswer::No};
        QVERIFY(Sync(a));
        QCOMPARE(questions.asked, QStringList{Cat().sSyncDeleteLocal.arg(3).arg(3)});
        QCOMPARE(a.Titles(), (QStringList{"Brief", "Call", "Hearing"}));
        QCOMPARE(client.ListByPropfind().Entries.size(), 3);

        // The calendar removed and made again: nothing to delete here, everything sent.
        for (int i = 0; i < 3; ++i)
            a.Add(QStringLiteral("More %1").arg(i));
        QVERIFY(Sync(a));
        QVERIFY(DeleteCollection());
        client.MakeCalendar(QStringLiteral("Tidora"));
        questions.forbidden = true;
        QVERIFY(Sync(a, true));
        QCOMPARE(a.Document.Tasks().Count(), 6);
        QCOMPARE(client.ListByPropfind().Entries.size(), 6);
    }

    // 7. A question stops the run without a nested event loop: Ask returns at once, nothing of
    // the run goes on until the answer, and the answer resumes it.
    void QuestionsNeverNest()
    {
        THome a, b;
        for (int i = 0; i < 6; ++i)
            a.Add(QStringLiteral("Task %1").arg(i), i + 1);
        QVERIFY(Save(a));
        QVERIFY(Load(b));
        for (int i = 0; i < 5; ++i)
            QVERIFY(b.Document.DeleteTask(b.Id(QStringLiteral("Task %1").arg(i))));
        {
            TScriptedQuestions yes;
            yes.answers = {TSyncAnswer::Yes};
            QVERIFY(Save(b));
            QCOMPARE(yes.asked, QStringList{Cat().sSyncRemoveFromServer.arg(5).arg(6)});
        }

        class THeldQuestions final : public ISyncQuestions
        {
        public:
            void Ask(const TSyncQuestion &question,
                     std::function<void(TSyncAnswer)> answer) override
            {
                asked << question.Text;
                levels << QThread::currentThread()->loopLevel();
                held = std::move(answer);
            }
            QStringList asked;
            QList<int> levels;
            std::function<void(TSyncAnswer)> held;
        } questions;
        SyncCoordinator().SetQuestions(&questions);
        const auto unset = qScopeGuard([] { SyncCoordinator().SetQuestions(nullptr); });
        a.Enter();
        bool finished = false, result = false;
        const int level = QThread::currentThread()->loopLevel();
        QVERIFY(StartNetLoadFromFTP(Ftp(), a.Document, m_view, TNetRunOptions(), [&](bool ok) {
            finished = true;
            result = ok;
        }));
        QTRY_COMPARE(questions.asked.size(), 1);
        // Asked from a step of the event loop this test turns, never from a loop of its own.
        QCOMPARE(questions.levels.first(), level);
        QTest::qWait(200);
        QVERIFY(!finished);
        QCOMPARE(a.Document.Tasks().Count(), 6);
        QVERIFY(SyncCoordinator().Busy());
        questions.held(TSyncAnswer::Yes);
        QTRY_VERIFY(finished);
        QVERIFY(result);
        QCOMPARE(a.Titles(), QStringList{QStringLiteral("Task 5")});
        QCOMPARE(questions.asked, QStringList{Cat().sSyncDeleteLocal.arg(5).arg(6)});
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
        QVERIFY2(m_ftp.Start(QStringLiteral("ftp_server.py"), {m_root.path()}),
                 qPrintable(m_ftp.errors()));
        QVERIFY2(m_caldav.Start(QStringLiteral("caldav_server.py"), {m_storage.path()}),
                 qPrintable(m_caldav.errors()));
    }

    void init()
    {
        static int run = 0;
        ++run;
        m_dir = QStringLiteral("faults%1").arg(run);
        QVERIFY(QDir(m_root.path()).mkpath(m_dir));
        m_url = QStringLiteral("http://127.0.0.1:%1/alice/faults%2/").arg(m_caldav.port()).arg(run);
    }

    void cleanup()
    {
        SetBeforeSyncBaseWriteHookForTesting({});
        SyncCoordinator().SetQuestions(nullptr);
    }

    void faultLosesNothing_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("1 a list without identities takes the first edit") << 1;
        QTest::newRow("2 a stale server copy deletes nothing") << 2;
        QTest::newRow("3 a stop before the base loses nothing") << 3;
        QTest::newRow("4 a save overwritten in the rename window is uploaded again") << 4;
        QTest::newRow("5 no base never overwrites") << 5;
        QTest::newRow("6 the calendar deletes on evidence only") << 6;
        QTest::newRow("7 questions never nest") << 7;
    }

    void faultLosesNothing()
    {
        QFETCH(int, fault);
        const std::function<void(TestSyncFaults *)> faults[] = {
            &TestSyncFaults::UpgradedListTakesTheFirstEdit,
            &TestSyncFaults::StaleServerCopyDeletesNothing,
            &TestSyncFaults::StopBeforeTheBaseLosesNothing,
            &TestSyncFaults::OverwrittenSaveIsUploadedAgain,
            &TestSyncFaults::NoBaseNeverOverwrites,
            &TestSyncFaults::CalendarDeletionsNeedEvidence,
            &TestSyncFaults::QuestionsNeverNest,
        };
        faults[fault - 1](this);
    }
};

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_SyncFaults.moc"
