// CalDAV against a real Radicale on 127.0.0.1: the client's requests, and the two-way sync of
// installations and a phone (python3-caldav) on one collection.
#include "model/SyncMarks.h"
#include "model/TaskDocument.h"
#include "model/VTodoMapping.h"
#include "net/CalDavClient.h"
#include "net/CalDavSync.h"
#include "net/NetConfig.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "tests/common/TestEnv.h"
#include "tests/net/NetTestSupport.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

const QString kUser = QStringLiteral("alice");
const QString kPassword = QStringLiteral("secret");

// One installation: a home (data folder, CalDAV base) and a task document of its own.
struct TInstallation {
    QTemporaryDir Home;
    TTaskDocument Document;

    void Enter() const
    {
        qputenv("HOME", QFile::encodeName(Home.path()));
        ResetLogPathForTesting();
    }

    const TTaskItem *Find(const QString &title) const
    {
        const TTaskList &list = Document.Tasks();
        for (int i = 0; i < list.Count(); ++i) {
            if (list.At(i).Title == title)
                return &list.At(i);
        }
        return nullptr;
    }

    qint64 Id(const QString &title) const
    {
        const TTaskItem *task = Find(title);
        return task ? task->InternalID : -1;
    }

    void Add(const QString &title, const QDate &due, int colour = 1)
    {
        Document.AddTask(TTaskItem::Create(colour, title, QString(), due, QDate()));
    }
};

// A proxy in front of the server that answers listings (PROPFIND, REPORT) with the ETag left out
// of every member whose href holds the text Hide() set last (none at first), and passes
// everything else on as it is.
class TEtagHidingProxy
{
public:
    ~TEtagHidingProxy()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool Start(int upstream)
    {
        if (!m_dir.isValid() || !Hide(QString()))
            return false;
        static const char script[] = R"(import http.client, http.server, re, sys
upstream, control = int(sys.argv[1]), sys.argv[2]
etag = re.compile(r'<(\w+:)?getetag>[^<]*</(\w+:)?getetag>|<(\w+:)?getetag/>')
member = re.compile(r'<(\w+:)?response>.*?</(\w+:)?response>', re.S)
def hidden():
    with open(control, encoding='utf-8') as f:
        return f.read()
def cut(m, hide):
    return etag.sub('', m.group(0)) if hide and hide in m.group(0) else m.group(0)
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def relay(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length) if length else None
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in ('connection', 'expect', 'content-length')}
        connection = http.client.HTTPConnection('127.0.0.1', upstream)
        connection.request(self.command, self.path, body, headers)
        answer = connection.getresponse()
        data = answer.read()
        if self.command in ('PROPFIND', 'REPORT'):
            hide = hidden()
            data = member.sub(lambda m: cut(m, hide), data.decode('utf-8')).encode('utf-8')
        self.send_response(answer.status, answer.reason)
        for k, v in answer.getheaders():
            if k.lower() not in ('content-length', 'connection', 'transfer-encoding', 'date',
                                 'server'):
                self.send_header(k, v)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_MKCALENDAR = relay
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), QString::fromUtf8(script), QString::number(upstream),
                         ControlFile()});
        if (!m_process.waitForReadyRead(20000))
            return false;
        m_port = m_process.readLine().trimmed().toInt();
        return m_port > 0;
    }

    int port() const { return m_port; }

    bool Hide(const QString &text)
    {
        QFile file(ControlFile());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(text.toUtf8()) == text.toUtf8().size();
    }

private:
    QString ControlFile() const { return m_dir.filePath(QStringLiteral("hide")); }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

} // namespace

class TestCalDavSync : public QObject
{
    Q_OBJECT

private:
    TPythonServer m_server;
    QTemporaryDir m_storage;
    QString m_url;
    std::unique_ptr<TempHome> m_home;
    bool m_xandikos = false;

    TCalDavTarget Target(const QString &password = kPassword) const
    {
        return TCalDavTarget{m_url, kUser, password};
    }

    void MakeCollection()
    {
        TCalDavClient client(Target(), TCalDavLimits());
        client.MakeCalendar(QStringLiteral("Tidora"));
    }

    // The phone's command; its output.
    QString Phone(const QStringList &args)
    {
        QProcess phone;
        phone.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{QStringLiteral(TIDORA_TEST_SERVERS_DIR "/caldav_phone.py"), m_url,
                                kUser, kPassword}
                        + args);
        if (!phone.waitForFinished(60000) || phone.exitCode() != 0) {
            qWarning() << "phone" << args << phone.readAllStandardError();
            return QStringLiteral("<failed>");
        }
        return QString::fromUtf8(phone.readAllStandardOutput());
    }

    // The phone running a few lines of Python with `calendar` (python3-caldav) open on the
    // collection.
    bool PhoneScript(const QString &lines)
    {
        const QString script = QStringLiteral("import sys, caldav\n"
                                              "client = caldav.DAVClient(url=sys.argv[1], "
                                              "username=sys.argv[2], password=sys.argv[3])\n"
                                              "calendar = client.calendar(url=sys.argv[1])\n")
            + lines;
        QProcess phone;
        phone.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), script, m_url, kUser, kPassword});
        if (!phone.waitForFinished(60000) || phone.exitCode() != 0) {
            qWarning() << "phone script" << phone.readAllStandardError();
            return false;
        }
        return true;
    }

    // A whole sync of that installation, the event loop turning meanwhile.
    bool Sync(TInstallation &at, TCalDavRunOptions options = TCalDavRunOptions(),
              TCalDavCounts *counts = nullptr)
    {
        at.Enter();
        bool finished = false, result = false;
        if (!StartCalDavSync(TCalDavSettings{m_url, kUser, kPassword}, at.Document, options,
                             [&](bool ok, const TCalDavCounts &c) {
                                 finished = true;
                                 result = ok;
                                 if (counts)
                                     *counts = c;
                             }))
            return false;
        if (!QTest::qWaitFor([&] { return finished; }, 120000))
            return false;
        return result;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages(); // the questions' texts are compared
        // A second run of this test (tst_net_caldav_xandikos) has the main cases against Xandikos.
        m_xandikos = qEnvironmentVariable("TIDORA_CALDAV_SERVER") == QLatin1String("xandikos");
        QStringList args{m_storage.path()};
        if (m_xandikos)
            args << QStringLiteral("--xandikos");
        QVERIFY2(m_server.Start(QStringLiteral("caldav_server.py"), args),
                 qPrintable(m_server.errors()));
    }

    void init()
    {
        SetSyncMarks({}); // the marks of the last test's syncs
        m_home = std::make_unique<TempHome>();
        // A collection of its own for each test and each row of a table.
        QString name = QString::fromLatin1(QTest::currentTestFunction()).toLower();
        if (QTest::currentDataTag())
            name += u'-' + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        m_url = QStringLiteral("http://127.0.0.1:%1/alice/%2/").arg(m_server.port()).arg(name);
    }

    void cleanup()
    {
        SetCalDavBeforeWriteHookForTesting({});
        TCalDavClient::HideSyncCollectionForTesting(false);
        SetTrustedCaFileForTesting(QString());
        m_home.reset();
    }

    // The requests one by one: conditions, listings with and without a token, batches.
    void clientRequests()
    {
        if (m_xandikos)
            QSKIP("Xandikos has no login of its own; the requests are Radicale's case");
        QVERIFY_THROWS_EXCEPTION(ECalDavError,
                                 TCalDavClient::CheckTarget(
                                     {"http://cloud.example.org/dav/", "a", "b"}));
        TCalDavClient::CheckTarget({"https://cloud.example.org/dav/", "a", "b"});
        try {
            TCalDavClient::CheckTarget({"https://anna:hunter2@/dav/", "a", "b"});
            QFAIL("an address without a host went through");
        } catch (const ECalDavError &e) {
            QVERIFY2(!e.message().contains(QStringLiteral("hunter2")), qPrintable(e.message()));
        }
        TCalDavClient::CheckTarget({"http://localhost:1/dav/", "a", "b"});

        TCalDavClient wrong(Target(QStringLiteral("wrong")), TCalDavLimits());
        try {
            wrong.CollectionExists();
            QFAIL("a wrong password went through");
        } catch (const ECalDavError &e) {
            QCOMPARE(e.status(), 401L);
            QVERIFY(!e.message().contains(QStringLiteral("wrong")));
        }

        TCalDavClient client(Target(), TCalDavLimits());
        QVERIFY(!client.CollectionExists());
        QVERIFY_THROWS_EXCEPTION(ECalDavMissing, client.ListByPropfind());
        client.MakeCalendar(QStringLiteral("Tidora"));
        QVERIFY(client.CollectionExists());

        const QString a = client.CollectionPath() + QStringLiteral("a.ics");
        TTaskItem task = TTaskItem::Create(1, QStringLiteral("A"), QString(), QDate(2026, 4, 5),
                                           QDate());
        const QByteArray ics = NewVTodo(task, QDateTime::currentDateTimeUtc());
        const TCalDavPut first = client.Put(a, ics, QString());
        QCOMPARE(int(first.Result), int(TCalDavWriteResult::Done));
        QVERIFY(!first.ETag.isEmpty());
        QCOMPARE(int(client.Put(a, ics, QString()).Result),
                 int(TCalDavWriteResult::PreconditionFailed));
        QCOMPARE(int(client.Put(a, ics, QStringLiteral("\"stale\"")).Result),
                 int(TCalDavWriteResult::PreconditionFailed));

        bool expired = false;
        const std::optional<TCalDavListing> all = client.SyncCollection(QString(), &expired);
        QVERIFY(all && all->Full && !all->SyncToken.isEmpty());
        QCOMPARE(all->Entries.size(), 1);
        QCOMPARE(all->Entries.at(0).ETag, first.ETag);

        task.Title = QStringLiteral("A2");
        const TCalDavPut second = client.Put(a,
                                             UpdateVTodo(ics, task,
                                                         QDateTime::currentDateTimeUtc()),
                                             first.ETag);
        QCOMPARE(int(second.Result), int(TCalDavWriteResult::Done));
        QVERIFY(second.ETag != first.ETag);

        // 150 resources: the fetch takes two requests.
        QStringList hrefs{a};
        for (int i = 0; i < 149; ++i) {
            TTaskItem t = TTaskItem::Create(1, QStringLiteral("T%1").arg(i), QString(),
                                            QDate(2026, 4, 5), QDate());
            const QString href = client.CollectionPath() + t.StableID + QStringLiteral(".ics");
            QCOMPARE(int(client.Put(href, NewVTodo(t, QDateTime::currentDateTimeUtc()), QString())
                             .Result),
                     int(TCalDavWriteResult::Done));
            hrefs << href;
        }
        const std::optional<TCalDavListing> delta = client.SyncCollection(all->SyncToken, &expired);
        QVERIFY(delta && !delta->Full);
        QCOMPARE(delta->Entries.size(), 150);
        QCOMPARE(client.ListByPropfind().Entries.size(), 150);
        const int before = client.RequestCount();
        const QVector<TCalDavResource> fetched = client.MultiGet(hrefs);
        QCOMPARE(client.RequestCount() - before, 2);
        QCOMPARE(fetched.size(), 150);
        QVERIFY(ReadVTodo(fetched.at(0).Data).Kind == TVTodoKind::Task);

        QCOMPARE(int(client.Delete(a, first.ETag)), int(TCalDavWriteResult::PreconditionFailed));
        QCOMPARE(int(client.Delete(a, second.ETag)), int(TCalDavWriteResult::Done));
        QCOMPARE(int(client.Delete(a, second.ETag)), int(TCalDavWriteResult::Gone));
        const std::optional<TCalDavListing> gone = client.SyncCollection(delta->SyncToken,
                                                                         &expired);
        QVERIFY(gone && gone->Entries.size() == 1 && gone->Entries.at(0).Removed);

        QVERIFY(!client.SyncCollection(QStringLiteral("http://radicale.org/ns/sync/nonsense"),
                                       &expired));
        QVERIFY(expired);
    }

    // Over HTTPS the server's certificate is checked: one from an authority this machine does
    // not trust is refused before anything is sent; with the right authority the sync runs.
    void httpsChecksTheCertificate()
    {
        if (m_xandikos)
            QSKIP("the TLS case is Radicale's");
        TTestPki pki;
        QVERIFY2(pki.Generate(), qPrintable(pki.error()));
        QTemporaryDir storage;
        TPythonServer tls;
        QVERIFY2(tls.Start(QStringLiteral("caldav_server.py"),
                           {storage.path(), QStringLiteral("--tls"), pki.certFile("server"),
                            pki.keyFile("server")}),
                 qPrintable(tls.errors()));
        m_url = QStringLiteral("https://127.0.0.1:%1/alice/tls/").arg(tls.port());

        SetTrustedCaFileForTesting(pki.otherCaFile());
        TInstallation a;
        a.Add(QStringLiteral("Brief"), QDate(2026, 4, 5));
        TCalDavRunOptions manual;
        manual.Manual = true;
        TScriptedQuestions questions;
        questions.answers = {TSyncAnswer::Yes};
        QVERIFY(!Sync(a, manual));
        QVERIFY2(LogText().contains("certificate"), LogText().constData());
        QVERIFY(!LogText().contains("secret"));

        SetTrustedCaFileForTesting(pki.caFile());
        QVERIFY(!TCalDavClient(Target(), TCalDavLimits()).CollectionExists()); // nothing made
        TCalDavCounts counts;
        QVERIFY(Sync(a, manual, &counts));
        QCOMPARE(counts.Sent, 1);

        // Basic authentication over HTTPS: the password is checked, a wrong one stops the sync.
        TInstallation b;
        b.Enter();
        bool finished = false;
        QVERIFY(StartCalDavSync(TCalDavSettings{m_url, kUser, QStringLiteral("wrong")}, b.Document,
                                {}, [&](bool ok, const TCalDavCounts &c) {
                                    finished = true;
                                    QVERIFY(!ok);
                                    counts = c;
                                }));
        QVERIFY(QTest::qWaitFor([&] { return finished; }, 120000));
        QCOMPARE(int(counts.Problem.Kind), int(TCalDavProblemKind::BadLogin));
        QCOMPARE(b.Document.Tasks().Count(), 0);

        // A certificate from the trusted authority for another host name is refused, with the
        // reason in the log and the server named to the user.
        QTemporaryDir otherStorage;
        TPythonServer wrongName;
        QVERIFY2(wrongName.Start(QStringLiteral("caldav_server.py"),
                                 {otherStorage.path(), QStringLiteral("--tls"),
                                  pki.certFile(QStringLiteral("wrongname")),
                                  pki.keyFile(QStringLiteral("wrongname"))}),
                 qPrintable(wrongName.errors()));
        m_url = QStringLiteral("https://127.0.0.1:%1/alice/tls/").arg(wrongName.port());
        TInstallation c;
        c.Add(QStringLiteral("Brief"), QDate(2026, 4, 5));
        QVERIFY(!Sync(c, manual, &counts));
        QCOMPARE(int(counts.Problem.Kind), int(TCalDavProblemKind::Untrusted));
        QCOMPARE(counts.Problem.Detail, wrongName.address());
        QVERIFY2(LogText().contains("does not match target host name")
                     || LogText().contains("no alternative certificate subject name"),
                 LogText().constData());
        QCOMPARE(counts.Sent, 0);
    }

    // A phone adds, completes, retitles and gives an alarm and a zoned due time; the installation
    // shows each, and its colour edit keeps the alarm and the zone.
    void phoneEdits()
    {
        MakeCollection();
        TInstallation a;
        a.Add(QStringLiteral("Brief"), QDate(2026, 4, 5));
        a.Add(QStringLiteral("Hearing"), QDate(2026, 4, 10), 3);
        a.Add(QStringLiteral("Appeal"), QDate(2026, 4, 12));
        TCalDavCounts counts;
        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(counts.Sent, 3);

        QVERIFY(!Phone({"add", "Call the clerk", "2026-04-20"}).isEmpty());
        Phone({"complete", "Hearing"});
        Phone({"retitle", "Appeal", "Appeal filed"});
        Phone({"alarm-zone", "Brief"});
        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(counts.Received, 4); // the due time of day is shown here; the alarm is not
        QCOMPARE(counts.Sent, 0);
        QCOMPARE(a.Document.Tasks().Count(), 4);
        QVERIFY(a.Find(QStringLiteral("Call the clerk")));
        QCOMPARE(a.Find(QStringLiteral("Call the clerk"))->DueDate, QStringLiteral("20/04/2026"));
        QCOMPARE(a.Find(QStringLiteral("Call the clerk"))->ImageIndex, 1);
        QCOMPARE(a.Find(QStringLiteral("Hearing"))->ImageIndex, 0);
        QVERIFY(a.Find(QStringLiteral("Appeal filed")) && !a.Find(QStringLiteral("Appeal")));
        QCOMPARE(a.Find(QStringLiteral("Brief"))->DueDate, QStringLiteral("05/04/2026 09:00"));

        QVERIFY(a.Document.StepColour(a.Id(QStringLiteral("Brief"))));
        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(counts.Sent, 1);
        const QString brief = Phone({"show", "Brief"});
        QVERIFY2(brief.contains(QStringLiteral("BEGIN:VALARM")), qPrintable(brief));
        QVERIFY2(brief.contains(QStringLiteral("DUE;TZID=Europe/Rome:20260405T090000")),
                 qPrintable(brief));
        QVERIFY2(brief.contains(QStringLiteral("X-TIDORA-COLOUR:2")), qPrintable(brief));
        QVERIFY2(brief.contains(QStringLiteral("STATUS:IN-PROCESS")), qPrintable(brief));

        // A due date moved here keeps the phone's time of day and zone.
        QVERIFY(a.Document.Redate(a.Id(QStringLiteral("Brief")), TTaskDateField::Due,
                                  QDate(2026, 4, 7)));
        QCOMPARE(a.Find(QStringLiteral("Brief"))->DueDate, QStringLiteral("07/04/2026 09:00"));
        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(counts.Sent, 1);
        const QString moved = Phone({"show", "Brief"});
        QVERIFY2(moved.contains(QStringLiteral("DUE;TZID=Europe/Rome:20260407T090000")),
                 qPrintable(moved));
        QVERIFY2(moved.contains(QStringLiteral("BEGIN:VALARM")), qPrintable(moved));

        // Nothing changed anywhere: nothing to write.
        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(counts.Sent + counts.Received + counts.Deleted + counts.Conflicts, 0);
        QVERIFY(counts.Requests <= 2);
    }

    // Two installations and the phone edit different fields of one task: one task with all edits.
    void editsOfOneTaskMeet()
    {
        MakeCollection();
        TInstallation a, b;
        a.Add(QStringLiteral("Brief"), QDate(2026, 4, 5));
        QVERIFY(Sync(a));
        QVERIFY(Sync(b));
        QCOMPARE(b.Document.Tasks().Count(), 1);

        QVERIFY(a.Document.Redate(a.Id(QStringLiteral("Brief")), TTaskDateField::Due,
                                  QDate(2026, 4, 7)));
        QVERIFY(b.Document.StepColour(b.Id(QStringLiteral("Brief"))));
        Phone({"retitle", "Brief", "Brief v2"});
        QVERIFY(Sync(a));
        QVERIFY(Sync(b));
        QVERIFY(Sync(a));
        for (TInstallation *at : {&a, &b}) {
            QCOMPARE(at->Document.Tasks().Count(), 1);
            const TTaskItem &t = at->Document.Tasks().At(0);
            QCOMPARE(t.Title, QStringLiteral("Brief v2"));
            QCOMPARE(t.DueDate, QStringLiteral("07/04/2026"));
            QCOMPARE(t.ImageIndex, 2);
        }
    }

    // The phone writes between this sync's listing and its PUT: 412, a merge, both edits.
    void changeBeforeTheWrite()
    {
        MakeCollection();
        TInstallation a;
        a.Add(QStringLiteral("Brief"), QDate(2026, 4, 5));
        QVERIFY(Sync(a));
        QVERIFY(a.Document.StepColour(a.Id(QStringLiteral("Brief"))));
        std::atomic_bool once{false};
        SetCalDavBeforeWriteHookForTesting([&] {
            if (!once.exchange(true))
                Phone({"retitle", "Brief", "Brief (phone)"});
        });
        TCalDavCounts counts;
        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(counts.Conflicts, 1);
        QCOMPARE(a.Document.Tasks().Count(), 1);
        QCOMPARE(a.Document.Tasks().At(0).Title, QStringLiteral("Brief (phone)"));
        QCOMPARE(a.Document.Tasks().At(0).ImageIndex, 2);
        const QString shown = Phone({"show", "Brief (phone)"});
        QVERIFY2(shown.contains(QStringLiteral("X-TIDORA-COLOUR:2")), qPrintable(shown));
    }

    // Without sync-collection the listing is a PROPFIND; additions and deletions still travel.
    void listingByPropfind()
    {
        TCalDavClient::HideSyncCollectionForTesting(true);
        MakeCollection();
        TInstallation a, b;
        a.Add(QStringLiteral("One"), QDate(2026, 4, 5));
        a.Add(QStringLiteral("Two"), QDate(2026, 4, 6));
        QVERIFY(Sync(a));
        Phone({"add", "Three", "2026-04-07"});
        QVERIFY(Sync(a));
        QCOMPARE(a.Document.Tasks().Count(), 3);
        QVERIFY(a.Document.DeleteTask(a.Id(QStringLiteral("One"))));
        QVERIFY(Sync(a));
        QVERIFY(Sync(b));
        QCOMPARE(b.Document.Tasks().Count(), 2);
        QVERIFY(!b.Find(QStringLiteral("One")) && b.Find(QStringLiteral("Three")));
    }

    // A missing collection: an automatic sync fails; a manual one creates it once asked.
    void missingCollection()
    {
        TInstallation a;
        a.Add(QStringLiteral("One"), QDate(2026, 4, 5));
        QVERIFY(!Sync(a));
        TCalDavRunOptions manual;
        manual.Manual = true;
        TScriptedQuestions questions;
        questions.answers = {TSyncAnswer::Yes};
        TCalDavCounts counts;
        QVERIFY(Sync(a, manual, &counts));
        QCOMPARE(questions.asked, QStringList{Cat().sCalDAVCreate + m_url});
        QCOMPARE(counts.Sent, 1);
    }

    // The server lost most tasks: asked first; No (and a quit) keeps them.
    // What the program cannot show is left alone: a task the phone emptied of its title stays
    // here as it was and on the server as the phone left it, also when it is edited here; an
    // event beside the tasks is neither shown nor deleted, and not fetched again.
    void whatCannotBeShownIsLeftAlone()
    {
        MakeCollection();
        TInstallation a;
        a.Add(QStringLiteral("Brief"), QDate(2026, 4, 5));
        a.Add(QStringLiteral("Hearing"), QDate(2026, 4, 10));
        QVERIFY(Sync(a));
        TCalDavClient client(Target(), TCalDavLimits());
        const QByteArray event =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\n"
            "UID:meeting-1@example.org\r\nDTSTAMP:20260401T080000Z\r\n"
            "DTSTART:20260402T090000Z\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        QCOMPARE(int(client
                         .Put(client.CollectionPath() + QStringLiteral("meeting.ics"), event,
                              QString())
                         .Result),
                 int(TCalDavWriteResult::Done));
        Phone({"retitle", "Brief", ""});

        TCalDavCounts counts;
        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(counts.Deleted, 0);
        QCOMPARE(a.Document.Tasks().Count(), 2);
        QVERIFY(a.Find(QStringLiteral("Brief")));
        QVERIFY(!a.Find(QStringLiteral("Meeting")));
        QCOMPARE(client.ListByPropfind().Entries.size(), 3);

        QVERIFY(a.Document.StepColour(a.Id(QStringLiteral("Brief"))));
        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(counts.Sent + counts.Deleted, 0);
        QCOMPARE(client.ListByPropfind().Entries.size(), 3);
        QVERIFY(Phone({"show", "Meeting"}).startsWith(QStringLiteral("<failed>"))); // not a task
        QVERIFY(Sync(a, {}, &counts));
        QVERIFY(counts.Requests <= 2);
    }

    // A copy the sync cannot read (the server's answer garbled, or a 500 for that one resource,
    // while the phone's edit is fetched) is not taken as the server's state: the task here is
    // marked, its edit is not written over the copy, and the next sync reads it again, bringing
    // the phone's edit in, sending the one made here and clearing the mark.
    void unreadableCopyIsReadAgain_data()
    {
        QTest::addColumn<QString>("fault"); // the test server's fault file
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::newRow("garbled copy")
            << "garble-fetches" << int(TSyncMarkKind::Unreadable) << QString();
        QTest::newRow("500 for the copy")
            << "fail-fetches" << int(TSyncMarkKind::NotFetched) << QStringLiteral("HTTP 500");
    }

    void unreadableCopyIsReadAgain()
    {
        QFETCH(QString, fault);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        if (m_xandikos)
            QSKIP("only the Radicale server garbles its answers");
        MakeCollection();
        TInstallation a;
        a.Add(QStringLiteral("Brief"), QDate(2026, 4, 5));
        a.Add(QStringLiteral("Hearing"), QDate(2026, 4, 10));
        QVERIFY(Sync(a));
        const QString id = a.Find(QStringLiteral("Brief"))->StableID;
        Phone({"retitle", "Brief", "Brief (phone)"});
        QVERIFY(a.Document.StepColour(a.Id(QStringLiteral("Brief"))));
        TCalDavClient client(Target(), TCalDavLimits());
        const auto etags = [&client] {
            QStringList all;
            for (const TCalDavEntry &e : client.ListByPropfind().Entries)
                all << e.Href + u' ' + e.ETag;
            all.sort();
            return all;
        };
        const QStringList before = etags();

        const QString garble = m_storage.filePath(fault);
        QVERIFY(WriteAll(garble, id.toUtf8())); // the resource's name holds the task's StableID
        auto repair = qScopeGuard([&] { QFile::remove(garble); });
        TCalDavCounts counts;
        for (int i = 0; i < 2; ++i) { // and again: not fetched once and then forgotten
            QVERIFY2(Sync(a, {}, &counts), LogText().constData());
            QCOMPARE(counts.Sent, 0);
            QCOMPARE(counts.NotSynced, QStringList{QStringLiteral("Brief")});
            QVERIFY(SyncMarks().contains(id));
            QCOMPARE(int(SyncMarks().value(id).Kind), kind);
            if (!detail.isEmpty())
                QCOMPARE(SyncMarks().value(id).Detail, detail);
            QCOMPARE(SyncMarks().size(), 1);
            QCOMPARE(etags(), before); // nothing written
        }
        QVERIFY2(SyncMarkText(SyncMarks().value(id))
                     .startsWith(QStringLiteral("not synchronised: ")),
                 qPrintable(SyncMarkText(SyncMarks().value(id))));

        repair.dismiss();
        QFile::remove(garble);
        QVERIFY(Sync(a, {}, &counts));
        QVERIFY(SyncMarks().isEmpty());
        QVERIFY(counts.NotSynced.isEmpty());
        const TTaskItem *brief = a.Find(QStringLiteral("Brief (phone)"));
        QVERIFY(brief);
        QCOMPARE(brief->ImageIndex, 2);
        QCOMPARE(counts.Sent, 1);
        const QString shown = Phone({"show", "Brief (phone)"});
        QVERIFY2(shown.contains(QStringLiteral("X-TIDORA-COLOUR:2")), qPrintable(shown));
    }

    // A write the server refuses for that resource alone leaves the others going: the task is
    // marked and named, and sent again at the next sync. No answer, 401 and 403 end the sync at
    // that write.
    void refusedWrite_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<int>("problem");
        QTest::newRow("400 on one") << 400 << true << int(TCalDavProblemKind::None);
        QTest::newRow("500 on one") << 500 << true << int(TCalDavProblemKind::None);
        QTest::newRow("401 on one") << 401 << false << int(TCalDavProblemKind::BadLogin);
        QTest::newRow("403 on one") << 403 << false << int(TCalDavProblemKind::NoRight);
    }

    void refusedWrite()
    {
        QFETCH(int, status);
        QFETCH(bool, goesOn);
        QFETCH(int, problem);
        if (m_xandikos)
            QSKIP("only the Radicale server refuses writes on request");
        MakeCollection();
        TInstallation a;
        for (int i = 0; i < 8; ++i)
            a.Add(QStringLiteral("T%1").arg(i), QDate(2026, 4, 5 + i));
        QVERIFY(Sync(a));
        for (int i = 0; i < 8; ++i)
            QVERIFY(a.Document.StepColour(a.Id(QStringLiteral("T%1").arg(i))));
        // The first write of the sync is refused.
        const TTaskItem first = a.Document.Tasks().At(0);
        const QString refuse = m_storage.filePath(QStringLiteral("refuse-puts"));
        QVERIFY(WriteAll(refuse, QStringLiteral("%1 %2").arg(status).arg(first.StableID).toUtf8()));
        auto lift = qScopeGuard([&] { QFile::remove(refuse); });

        TCalDavCounts counts;
        QCOMPARE(Sync(a, {}, &counts), goesOn);
        QCOMPARE(int(counts.Problem.Kind), problem);
        if (goesOn) {
            QCOMPARE(counts.Sent, 7);
            QCOMPARE(counts.NotSynced, QStringList{first.Title});
            QCOMPARE(int(SyncMarks().value(first.StableID).Kind), int(TSyncMarkKind::Refused));
            QCOMPARE(SyncMarks().value(first.StableID).Detail,
                     QStringLiteral("HTTP %1").arg(status));
            QCOMPARE(LogCount(QStringLiteral("refused: HTTP %1").arg(status).toUtf8()), 1);
        } else {
            QCOMPARE(counts.Sent, 0);
            QVERIFY(SyncMarks().isEmpty());
        }

        lift.dismiss();
        QFile::remove(refuse);
        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(counts.Sent, goesOn ? 1 : 8);
        QVERIFY(SyncMarks().isEmpty());
        const QString shown = Phone({QStringLiteral("show"), first.Title});
        QVERIFY2(shown.contains(QStringLiteral("X-TIDORA-COLOUR:2")), qPrintable(shown));
    }

    // A first upload cut short by its time limit goes on at the next sync: every task once.
    void uploadCutShortGoesOn()
    {
        if (m_xandikos)
            QSKIP("Only the Radicale server can hold writes back");
        MakeCollection();
        TInstallation a;
        for (int i = 0; i < 120; ++i)
            a.Add(QStringLiteral("T%1").arg(i), QDate(2026, 4, 1).addDays(i));
        // The server holds every write after the tenth until the file is gone, so the time
        // runs out while a write is under way, however fast the machine.
        const QString stall = m_storage.filePath(QStringLiteral("stall-writes-after"));
        QVERIFY(WriteAll(stall, "10"));
        const auto release = qScopeGuard([&] { QFile::remove(stall); });
        TCalDavRunOptions hurried;
        hurried.OverallTimeoutMs = 1000;
        TCalDavCounts counts;
        QVERIFY(!Sync(a, hurried, &counts)); // ends early
        TCalDavClient client(Target(), TCalDavLimits());
        const qsizetype first = client.ListByPropfind().Entries.size();
        QVERIFY2(first <= 10, qPrintable(QString::number(first)));
        // A write the time ran out on may have reached the server unanswered (not the held one).
        QVERIFY(first - counts.Sent <= 1);
        QFile::remove(stall); // the held write may land now

        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(client.ListByPropfind().Entries.size(), 120);
        QCOMPARE(a.Document.Tasks().Count(), 120);
    }

    // Most of the server's tasks deleted here (a list emptied by mistake, or a task file that did
    // not load): deleted there only once the user says so, never at quit; No puts them back here.
    // A few go without a question.
    void deletingMostTasksHereAsks()
    {
        MakeCollection();
        TInstallation a;
        for (int i = 0; i < 6; ++i)
            a.Add(QStringLiteral("T%1").arg(i), QDate(2026, 4, 5 + i));
        QVERIFY(Sync(a));
        const auto serverCount = [this] {
            return TCalDavClient(Target(), TCalDavLimits()).ListByPropfind().Entries.size();
        };
        const auto deleteHere = [&a](int from, int to) {
            for (int i = from; i < to; ++i)
                QVERIFY(a.Document.DeleteTask(a.Id(QStringLiteral("T%1").arg(i))));
        };

        deleteHere(0, 5);
        TCalDavRunOptions atQuit;
        atQuit.AtQuit = true;
        TScriptedQuestions questions;
        questions.forbidden = true;
        QVERIFY(!Sync(a, atQuit)); // deferred to a sync that may ask
        QCOMPARE(serverCount(), 6);
        QCOMPARE(a.Document.Tasks().Count(), 1);

        // No puts them back here, under new identities, and they stay on the server.
        questions.forbidden = false;
        questions.answers = {TSyncAnswer::No};
        QVERIFY(Sync(a));
        QCOMPARE(questions.asked, QStringList{Cat().sSyncRemoveFromServer.arg(5).arg(6)});
        QCOMPARE(a.Document.Tasks().Count(), 6);
        QVERIFY(a.Find(QStringLiteral("T0")));
        QCOMPARE(serverCount(), 6);

        deleteHere(0, 5);
        questions.answers = {TSyncAnswer::Yes};
        QVERIFY(Sync(a));
        QCOMPARE(serverCount(), 1);
        QCOMPARE(a.Document.Tasks().Count(), 1);

        // A few deletions go without a question.
        for (int i = 0; i < 5; ++i)
            a.Add(QStringLiteral("U%1").arg(i), QDate(2026, 5, 5 + i));
        QVERIFY(Sync(a));
        QVERIFY(a.Document.DeleteTask(a.Id(QStringLiteral("U0"))));
        QVERIFY(a.Document.DeleteTask(a.Id(QStringLiteral("U1"))));
        questions.forbidden = true;
        QVERIFY(Sync(a));
        QCOMPARE(serverCount(), 4);
    }

    void bulkDeletionAsks()
    {
        MakeCollection();
        TInstallation a;
        for (int i = 0; i < 6; ++i)
            a.Add(QStringLiteral("T%1").arg(i), QDate(2026, 4, 5 + i));
        QVERIFY(Sync(a));
        TCalDavClient client(Target(), TCalDavLimits());
        const TCalDavListing listing = client.ListByPropfind();
        for (int i = 0; i < 5; ++i)
            client.Delete(listing.Entries.at(i).Href, listing.Entries.at(i).ETag);

        TCalDavRunOptions atQuit;
        atQuit.AtQuit = true;
        TScriptedQuestions questions;
        questions.forbidden = true;
        QVERIFY(!Sync(a, atQuit)); // deferred to a sync that may ask
        QCOMPARE(a.Document.Tasks().Count(), 6);

        // No keeps them here, under new identities, and sends them back.
        questions.forbidden = false;
        questions.answers = {TSyncAnswer::No};
        QVERIFY(Sync(a));
        QCOMPARE(questions.asked, QStringList{Cat().sSyncDeleteLocal.arg(5).arg(6)});
        QCOMPARE(a.Document.Tasks().Count(), 6);
        QCOMPARE(client.ListByPropfind().Entries.size(), 6);

        const TCalDavListing again = client.ListByPropfind();
        for (int i = 0; i < 5; ++i)
            client.Delete(again.Entries.at(i).Href, again.Entries.at(i).ETag);
        questions.answers = {TSyncAnswer::Yes};
        QVERIFY(Sync(a));
        QCOMPARE(a.Document.Tasks().Count(), 1);
    }

    // The phone deleting every task is a deletion like any other, so one of every task of the
    // list (from two) asks first; No keeps them here and sends them back, Yes deletes them. A
    // list's only task goes without a question.
    void phoneDeletingEveryTask_data()
    {
        QTest::addColumn<int>("tasks");
        QTest::newRow("the only task") << 1;
        QTest::newRow("both tasks") << 2;
    }

    void phoneDeletingEveryTask()
    {
        QFETCH(int, tasks);
        MakeCollection();
        TInstallation a;
        for (int i = 0; i < tasks; ++i)
            a.Add(QStringLiteral("T%1").arg(i), QDate(2026, 4, 5 + i));
        QVERIFY(Sync(a));
        const QString deleteAll = QStringLiteral(
            "for todo in calendar.todos(include_completed=True):\n    todo.delete()\n");
        const auto serverCount = [this] {
            return TCalDavClient(Target(), TCalDavLimits()).ListByPropfind().Entries.size();
        };
        QVERIFY(PhoneScript(deleteAll));
        QCOMPARE(serverCount(), 0);

        TScriptedQuestions questions;
        TCalDavCounts counts;
        if (tasks >= 2) {
            questions.answers = {TSyncAnswer::No};
            QVERIFY(Sync(a, {}, &counts));
            QCOMPARE(questions.asked, QStringList{Cat().sSyncDeleteLocal.arg(tasks).arg(tasks)});
            QCOMPARE(questions.kinds,
                     QList<TSyncQuestionKind>{TSyncQuestionKind::DeleteLocalTasks});
            QCOMPARE(a.Document.Tasks().Count(), tasks);
            QCOMPARE(counts.Deleted, 0);
            QCOMPARE(serverCount(), tasks);
            QVERIFY(PhoneScript(deleteAll));
            questions.answers = {TSyncAnswer::Yes};
        } else {
            questions.forbidden = true;
        }
        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(a.Document.Tasks().Count(), 0);
        QCOMPARE(counts.Deleted, tasks);
        QCOMPARE(serverCount(), 0);
    }

    // A member the listing gives without an ETag is unknown, not gone: its task stays here and
    // on the server, and once listed properly again nothing has changed.
    void memberWithoutETagDeletesNothing()
    {
        if (m_xandikos)
            QSKIP("the listing's shape is the proxy's; once is enough");
        TCalDavClient::HideSyncCollectionForTesting(true); // every listing whole
        TEtagHidingProxy proxy;
        QVERIFY(proxy.Start(m_server.port()));
        m_url.replace(QStringLiteral(":%1/").arg(m_server.port()),
                      QStringLiteral(":%1/").arg(proxy.port()));
        MakeCollection();
        TInstallation a;
        a.Add(QStringLiteral("One"), QDate(2026, 4, 5));
        a.Add(QStringLiteral("Two"), QDate(2026, 4, 6));
        QVERIFY(Sync(a));

        QVERIFY(proxy.Hide(a.Find(QStringLiteral("One"))->StableID));
        const TCalDavListing listing = TCalDavClient(Target(), TCalDavLimits()).ListByPropfind();
        QCOMPARE(listing.WithoutETag.size(), 1); // the proxy does hide it
        QCOMPARE(listing.Entries.size(), 1);
        TScriptedQuestions questions;
        questions.forbidden = true;
        TCalDavCounts counts;
        QVERIFY2(Sync(a, {}, &counts), LogText().constData());
        QCOMPARE(counts.Deleted + counts.Sent, 0);
        QCOMPARE(a.Document.Tasks().Count(), 2);
        QVERIFY(a.Find(QStringLiteral("One")));
        QVERIFY(a.Document.Tasks().Tombstones().IsEmpty());

        QVERIFY(proxy.Hide(QString()));
        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(counts.Deleted + counts.Sent + counts.Received, 0);
        QCOMPARE(TCalDavClient(Target(), TCalDavLimits()).ListByPropfind().Entries.size(), 2);
    }

    // The calendar deleted on the server: a sync fails and deletes nothing. Made again at the same
    // address (the old sync token refused, none of the known resources in it), it is a new
    // calendar: every task here goes to it, the phone's new one comes here, nothing is deleted.
    void calendarMadeAgain()
    {
        MakeCollection();
        TInstallation a;
        for (int i = 0; i < 3; ++i)
            a.Add(QStringLiteral("T%1").arg(i), QDate(2026, 4, 5 + i));
        QVERIFY(Sync(a));
        QVERIFY(PhoneScript(QStringLiteral("calendar.delete()\n")));

        TScriptedQuestions questions;
        questions.forbidden = true;
        QVERIFY(!Sync(a));
        QCOMPARE(a.Document.Tasks().Count(), 3);

        MakeCollection();
        QVERIFY(!Phone({"add", "Fresh", "2026-04-20"}).startsWith(QStringLiteral("<failed>")));
        questions.forbidden = false; // Later to any question, and the sync stops before its merge
        TCalDavCounts counts;
        const bool synced = Sync(a, {}, &counts);
        // (Xandikos answers a sync token it does not know with a 500: refused all the same.)
        QCOMPARE(questions.asked, QStringList());
        QVERIFY(synced);
        QCOMPARE(counts.Deleted, 0);
        QCOMPARE(counts.Sent, 3);
        QCOMPARE(counts.Received, 1);
        QCOMPARE(a.Document.Tasks().Count(), 4);
        QVERIFY(a.Find(QStringLiteral("Fresh")));
        QVERIFY(a.Document.Tasks().Tombstones().IsEmpty());
        QCOMPARE(TCalDavClient(Target(), TCalDavLimits()).ListByPropfind().Entries.size(), 4);

        QVERIFY(Sync(a, {}, &counts));
        QCOMPARE(counts.Deleted + counts.Sent + counts.Received, 0);
    }
};

QTEST_GUILESS_MAIN(TestCalDavSync)
#include "tst_CalDavSync.moc"
