// The calendar found from any address a user types, and nothing written to what is not a task
// calendar: against a real Radicale (Xandikos with TIDORA_CALDAV_SERVER=xandikos), a server of
// its own for each case.
#include "model/TaskDocument.h"
#include "net/CalDavClient.h"
#include "net/CalDavDiscovery.h"
#include "net/CalDavSync.h"
#include "settings/LangHelper.h"
#include "tests/common/TestEnv.h"
#include "tests/net/NetTestSupport.h"

#include <QProcess>
#include <QTest>

#include <memory>

namespace {

// The same account is written out in the script of Dav() and in the /alice/ paths; they have to
// change together.
const QString kUser = QStringLiteral("alice");
const QString kPassword = QStringLiteral("secret");

} // namespace

// Each case gets an empty server and a document with three tasks from init(). Collections are made
// through Dav() or a TCalDavClient, Sync() runs the code under test, and Tree() taken before and
// after shows what it changed on the server. TScriptedQuestions stands in for the user and also
// proves that no question came where none may.
class TestCalDavDiscovery : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<TPythonServer> m_server;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TTaskDocument> m_document;
    // Read once from the environment; it decides the server started, the path of the calendar home
    // and which collections a test can make.
    bool m_xandikos = false;

    // `path` begins with a slash. The port differs from server to server, so addresses are built
    // when needed and not kept.
    QString Url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->port()).arg(path);
    }
    // Where the account keeps its calendars.
    QString Home() const
    {
        // Ends in a slash because callers append a collection name directly: Home() + "tasks/" is
        // /alice/tasks/ on Radicale.
        return m_xandikos ? QStringLiteral("/alice/calendars/") : QStringLiteral("/alice/");
    }

    // A WebDAV request as another client makes it; its status.
    int Dav(const QString &method, const QString &path, const QString &body = QString())
    {
        // With -c the script's own arguments begin at sys.argv[1]: port, method, path, body. An
        // empty body is sent as none.
        static const char script[] = R"(import base64, http.client, sys
c = http.client.HTTPConnection('127.0.0.1', int(sys.argv[1]))
auth = base64.b64encode(b'alice:secret').decode()
headers = {'Authorization': 'Basic ' + auth, 'Content-Type': 'application/xml; charset=utf-8'}
c.request(sys.argv[2], sys.argv[3], sys.argv[4].encode() if sys.argv[4] else None, headers)
print(c.getresponse().status)
)";
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(script),
                      QString::number(m_server->port()), method, path, body});
        // 0 stands for no status. toInt() gives the same for empty output, as when the script
        // raised an exception, so neither passes for a success.
        if (!python.waitForFinished(30000))
            return 0;
        return python.readAllStandardOutput().trimmed().toInt();
    }

    // The name is both the last part of the path and what MakeCalendar() receives. The client
    // reports errors by exception; they become false here so that the caller's QVERIFY can fail in
    // the normal way.
    bool MakeTaskCalendar(const QString &name)
    {
        try {
            TCalDavClient client(TCalDavTarget{Url(Home() + name + u'/'), kUser, kPassword},
                                 TCalDavLimits());
            client.MakeCalendar(name);
            return true;
        } catch (const ECalDavError &e) {
            qWarning() << e.message();
            return false;
        }
    }

    // A collection of another kind in the home: "addressbook" or "events" (a calendar of events
    // only).
    bool MakeOther(const QString &kind)
    {
        // `kind` doubles as the name of the collection, and refusesWhatIsNoTaskCalendar() builds
        // the same path again. A kind other than "addressbook" makes a calendar limited to VEVENT,
        // which has no room for tasks.
        const QString path = Home() + kind + u'/';
        int status = 0;
        if (kind == QLatin1String("addressbook"))
            status = Dav(QStringLiteral("MKCOL"), path,
                         QStringLiteral("<?xml version=\"1.0\"?><D:mkcol xmlns:D=\"DAV:\" "
                                        "xmlns:A=\"urn:ietf:params:xml:ns:carddav\"><D:set><D:prop>"
                                        "<D:resourcetype><D:collection/><A:addressbook/>"
                                        "</D:resourcetype></D:prop></D:set></D:mkcol>"));
        else
            status = Dav(QStringLiteral("MKCALENDAR"), path,
                         QStringLiteral("<?xml version=\"1.0\"?><C:mkcalendar xmlns:D=\"DAV:\" "
                                        "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop>"
                                        "<C:supported-calendar-component-set><C:comp "
                                        "name=\"VEVENT\"/></C:supported-calendar-component-set>"
                                        "</D:prop></D:set></C:mkcalendar>"));
        // Accepts any 2xx status; the 0 of a failed Dav() counts as not made.
        return status >= 200 && status < 300;
    }

    // The home's members and each one's members, as the server lists them.
    QStringList Tree()
    {
        // Members of the home are listed with their types, the contents of each collection as bare
        // paths. A new collection, a changed type and a new item all show up as a difference
        // between two lists.
        QStringList tree;
        TCalDavClient client(TCalDavTarget{Url(Home()), kUser, kPassword}, TCalDavLimits());
        // Depth 1 returns the collection itself along with its members, so the home is among the
        // responses; it is not descended into, as that would list everything twice.
        for (const TDavResponse &member : client.Describe(Home(), 1).Responses) {
            const QString path = QUrl(member.Href).path();
            tree << path + u' ' + member.Types.join(u',');
            if (path == Home() || !member.Types.contains(QStringLiteral("collection")))
                continue;
            for (const TDavResponse &item : client.Describe(path, 1).Responses)
                tree << QUrl(item.Href).path();
        }
        // Sorted, so that the order in which the server answers does not matter to a comparison.
        tree.sort();
        return tree;
    }

    // Counts the items in the calendar but not the calendar itself: one without tasks gives 0.
    int Members(const QString &calendarPath)
    {
        TCalDavClient client(TCalDavTarget{Url(calendarPath), kUser, kPassword}, TCalDavLimits());
        return int(client.ListByPropfind().Entries.size());
    }

    // Starts a sync and waits for its end. False means a refused start, a failed sync or no end
    // within two minutes; `counts` is filled only when the sync reports its end.
    bool Sync(const QString &url, bool manual, TCalDavCounts *counts = nullptr)
    {
        TCalDavRunOptions options;
        options.Manual = manual;
        bool finished = false, result = false;
        if (!StartCalDavSync(TCalDavSettings{url, kUser, kPassword}, *m_document, options,
                             [&](bool ok, const TCalDavCounts &c) {
                                 finished = true;
                                 result = ok;
                                 if (counts)
                                     *counts = c;
                             }))
            return false;
        // qWaitFor keeps the event loop turning, which the sync needs for its network replies.
        if (!QTest::qWaitFor([&] { return finished; }, 120000))
            return false;
        return result;
    }

    int TaskCount() const { return m_document->Tasks().Count(); }

private slots:
    void initTestCase()
    {
        // refusesWhatIsNoTaskCalendar() looks for an English message in the log.
        LoadEnglishMessages();
        m_xandikos = qEnvironmentVariable("TIDORA_CALDAV_SERVER") == QLatin1String("xandikos");
    }

    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_storage = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<TPythonServer>();
        // The first argument is the folder where the server stores its collections; a new one for
        // each case means that no calendar is left from the case before.
        QStringList args{m_storage->path()};
        if (m_xandikos)
            args << QStringLiteral("--xandikos");
        QVERIFY2(m_server->Start(QStringLiteral("caldav_server.py"), args),
                 qPrintable(m_server->errors()));
        m_document = std::make_unique<TTaskDocument>();
        // These three tasks are the 3 that the tests expect as sent, as kept in the document and
        // as members of the calendar.
        for (const char *title : {"Tax return", "Dentist", "Renew passport"})
            m_document->AddTask(TTaskItem::Create(1, QString::fromLatin1(title), QString(),
                                                  QDate(2026, 5, 4), QDate()));
        // The account's principal exists once it was asked for.
        Dav(QStringLiteral("PROPFIND"), QStringLiteral("/alice/"));
    }

    void cleanup()
    {
        // The document goes before the server, and the server process is stopped before its
        // storage folder is deleted.
        m_document.reset();
        m_server.reset();
        m_storage.reset();
        m_home.reset();
    }

    // Every address of the account leads a manual sync to its one task calendar, which replaces
    // the address; the calendars of other kinds beside it are left alone.
    void findsTheTaskCalendar_data()
    {
        QTest::addColumn<QString>("path"); // "@home", "@calendar": the home, the calendar
        QTest::newRow("server root") << QStringLiteral("/");
        QTest::newRow("well-known") << QStringLiteral("/.well-known/caldav");
        QTest::newRow("account") << QStringLiteral("/alice/");
        QTest::newRow("account without slash") << QStringLiteral("/alice");
        QTest::newRow("calendar home") << QStringLiteral("@home");
        QTest::newRow("calendar") << QStringLiteral("@calendar");
    }
    void findsTheTaskCalendar()
    {
        QFETCH(QString, path);
        const QString calendar = Home() + QStringLiteral("tasks/");
        QVERIFY(MakeTaskCalendar(QStringLiteral("tasks")));
        // Xandikos takes every component in every calendar, and makes no address books here.
        if (!m_xandikos) {
            QVERIFY(MakeOther(QStringLiteral("events")));
            QVERIFY(MakeOther(QStringLiteral("addressbook")));
        }
        // The two markers stand for paths that depend on the server in use; the other rows are
        // used as they are.
        if (path == QLatin1String("@home"))
            path = Home();
        else if (path == QLatin1String("@calendar"))
            path = calendar;
        // Taken once the collections exist and before the sync, so that a difference later comes
        // from the sync alone.
        const QStringList before = Tree();
        TScriptedQuestions questions;
        // With a single task calendar there is nothing to choose, so even a manual sync must not
        // ask. This stays in force for the automatic sync at the end.
        questions.forbidden = true;

        TCalDavCounts counts;
        QVERIFY(Sync(Url(path), true, &counts));
        QCOMPARE(counts.Sent, 3);
        QCOMPARE(counts.Deleted, 0);
        // An address that already is the calendar needs no replacement and gives an empty text;
        // "/" gives the full address of the tasks calendar.
        QCOMPARE(counts.ResolvedUrl, path == calendar ? QString() : Url(calendar));
        QCOMPARE(TaskCount(), 3);
        QCOMPARE(Members(calendar), 3);
        // No collection was made, and nothing but the calendar's three tasks was written.
        QStringList after = Tree();
        // Takes out just the .ics items inside the tasks calendar. An item written to the events
        // calendar or a new collection stays in the list and makes the comparison fail.
        after.removeIf([&](const QString &line) {
            return line.startsWith(calendar) && line.endsWith(QStringLiteral(".ics"));
        });
        QCOMPARE(after, before);

        // The automatic sync at the address found goes on without asking anything.
        QVERIFY(Sync(Url(calendar), false, &counts));
        // The second run must recognise the three tasks it finds: no deletion, no duplicates on
        // either side and no new address.
        QCOMPARE(counts.Deleted, 0);
        QCOMPARE(counts.ResolvedUrl, QString());
        QCOMPARE(TaskCount(), 3);
        QCOMPARE(Members(calendar), 3);
    }

    // What is no task calendar is never written to: an automatic sync says what it is and stops;
    // a manual one finds no task calendar in the account and offers to create one (here No).
    void refusesWhatIsNoTaskCalendar_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("manual");
        QTest::newRow("address book, automatic") << QStringLiteral("addressbook") << false;
        QTest::newRow("address book, manual") << QStringLiteral("addressbook") << true;
        QTest::newRow("event calendar, automatic") << QStringLiteral("events") << false;
        QTest::newRow("account, automatic") << QStringLiteral("account") << false;
        QTest::newRow("server root (a plain collection), automatic")
            << QStringLiteral("root") << false;
    }
    void refusesWhatIsNoTaskCalendar()
    {
        QFETCH(QString, kind);
        QFETCH(bool, manual);
        // The account and the root exist on a new server; the other kinds get a collection of
        // their own and replace this path.
        QString path = kind == QLatin1String("root") ? QStringLiteral("/")
                                                     : QStringLiteral("/alice/");
        if (kind != QLatin1String("account") && kind != QLatin1String("root")) {
            // An events calendar would accept tasks there, so there would be nothing to refuse.
            if (m_xandikos && kind == QLatin1String("events"))
                QSKIP("Xandikos takes every component in every calendar");
            if (!MakeOther(kind))
                QSKIP("this server does not make such a collection");
            path = Home() + kind + u'/';
        }
        const QStringList before = Tree();
        TScriptedQuestions questions;
        // An automatic sync that asks anything ends the test program. The queued No is therefore
        // used by the manual row alone.
        questions.forbidden = !manual;
        questions.answers << TSyncAnswer::No;

        TCalDavCounts counts;
        // The sync counts as failed in both modes, also when the user has declined the offer.
        QVERIFY(!Sync(Url(path), manual, &counts));
        QCOMPARE(counts.Sent, 0);
        QCOMPARE(counts.ResolvedUrl, QString());
        QCOMPARE(Tree(), before);
        QCOMPARE(TaskCount(), 3);
        QVERIFY(LogCount("not a task calendar: ") > 0);
        // Exactly one question, and not ChooseCalendar: an address book must not be offered as a
        // calendar to choose.
        if (manual)
            QCOMPARE(questions.kinds, QList<TSyncQuestionKind>{TSyncQuestionKind::CreateCalendar});
    }

    // Two task calendars: the user chooses, and the one chosen is used.
    void asksWhichCalendar()
    {
        QVERIFY(MakeTaskCalendar(QStringLiteral("work")));
        QVERIFY(MakeTaskCalendar(QStringLiteral("private")));
        TScriptedQuestions questions;
        questions.answers << TSyncAnswer::Yes;
        // Index 1 and not 0, because TScriptedQuestions falls back to 0 when no choice is queued;
        // a choice that was ignored would go unnoticed with 0.
        questions.choices << 1;

        TCalDavCounts counts;
        QVERIFY(Sync(Url(QStringLiteral("/alice/")), true, &counts));
        QCOMPARE(questions.kinds, QList<TSyncQuestionKind>{TSyncQuestionKind::ChooseCalendar});
        QCOMPARE(questions.offered.size(), 1);
        const QVector<TSyncChoice> offered = questions.offered.first();
        QCOMPARE(offered.size(), 2);
        // The order in which the server lists the calendars is left open: names are compared
        // sorted, and the chosen calendar is read from the offered list by its index.
        QStringList names;
        for (const TSyncChoice &choice : offered)
            names << choice.Name;
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("private"), QStringLiteral("work")}));
        const QString chosen = offered.at(1).Address;
        QCOMPARE(counts.ResolvedUrl, chosen);
        QCOMPARE(Members(QUrl(chosen).path()), 3);
        // The calendar that was not chosen must stay empty.
        QCOMPARE(Members(QUrl(offered.at(0).Address).path()), 0);
        QCOMPARE(TaskCount(), 3);

        // No choice: nothing is written anywhere.
        const QStringList before = Tree();
        // As the next answer is not Yes, Ask() makes no choice before it answers Later, and the
        // sync has to end as failed.
        questions.answers << TSyncAnswer::Later;
        QVERIFY(!Sync(Url(QStringLiteral("/")), true, &counts));
        // The same object recorded the question of the first sync, so one more makes two.
        QCOMPARE(questions.kinds.size(), 2);
        QCOMPARE(Tree(), before);
    }

    // No task calendar in the account: "Tidora" is made in the calendar home when the user wants.
    void createsTheCalendarWhenNone()
    {
        TScriptedQuestions questions;
        // init() makes no calendar, so the offer to create one is the question this answers.
        questions.answers << TSyncAnswer::Yes;
        TCalDavCounts counts;
        QVERIFY(Sync(Url(QStringLiteral("/")), true, &counts));
        QCOMPARE(questions.kinds, QList<TSyncQuestionKind>{TSyncQuestionKind::CreateCalendar});
        // The path is in lower case although the calendar is called "Tidora".
        const QString made = Home() + QStringLiteral("tidora/");
        QCOMPARE(counts.ResolvedUrl, Url(made));
        QCOMPARE(Members(made), 3);
        TCalDavClient client(TCalDavTarget{Url(made), kUser, kPassword}, TCalDavLimits());
        // Depth 0 asks for the calendar itself without its members, so the first response
        // describes it. The check below makes sure that the new calendar accepts tasks and would
        // be found by a later search.
        const TCalDavDescription d = client.Describe(QString(), 0);
        QVERIFY(!d.Responses.isEmpty() && CalDavTakesTasks(d.Responses.first()));
    }
};

// Runs on a QCoreApplication: the syncs get their event loop without needing a display.
QTEST_GUILESS_MAIN(TestCalDavDiscovery)
#include "tst_CalDavDiscovery.moc"
