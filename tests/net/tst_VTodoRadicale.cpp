// Every VTODO the mapping writes for the cases of tests/model/VTodoWriteCases.h, stored on a real
// Radicale on 127.0.0.1: the server takes each one.
#include "model/VTodoMapping.h"
#include "tests/model/VTodoWriteCases.h"
#include "tests/net/NetTestSupport.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

// Each object goes through two requests, MKCALENDAR and then PUT, and the HTTP status is the
// verdict. Locale and time zone belong to the whole process, so they are set once before the first
// case.
class TestVTodoRadicale : public QObject
{
    Q_OBJECT

    // The status of one request, 0 when none came back.
    int Send(const QByteArray &verb, const QString &path, const QByteArray &body = {})
    {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.port()).arg(path)));
        // Sent with the first request, so the server has no need to answer 401 and ask for the
        // login.
        request.setRawHeader("Authorization", "Basic " + QByteArray("alice:secret").toBase64());
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("text/calendar; charset=utf-8"));
        const std::unique_ptr<QNetworkReply> reply(
            m_network.sendCustomRequest(request, verb, body));
        // qWaitFor keeps the event loop turning, without which the reply could not finish. After
        // 30 seconds the request counts as unanswered.
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 30000))
            return 0;
        // Kept for the failure message in writtenObjectsAccepted, where the server's text explains
        // a refusal.
        m_lastBody = reply->readAll();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // A PUT of a new resource into a calendar of its own (the cases share UIDs).
    int PutInNewCalendar(const QString &name, const QByteArray &ics)
    {
        const QString calendar = QStringLiteral("/alice/%1/").arg(name);
        const int made = Send("MKCALENDAR", calendar);
        // Whole-number division leaves the status class: 201 / 100 is 2. Any other class is
        // returned as it is, and no PUT is tried.
        if (made / 100 != 2)
            return made;
        return Send("PUT", calendar + QStringLiteral("task.ics"), ics);
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        m_oldTz = qgetenv("TZ");
        // qgetenv gives the same empty value for an unset variable and an empty one, so this flag
        // is what lets cleanupTestCase choose between restoring and unsetting.
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Rome"); // the cases' times of day are Rome's
        // Makes the C library read TZ again; changing the variable alone may leave the old zone in
        // use.
        tzset();
        QVERIFY2(m_server.Start(QStringLiteral("caldav_server.py"), {m_storage.path()}),
                 qPrintable(m_server.errors()));
    }

    void cleanupTestCase()
    {
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }

    // The server checks what this test relies on: it refuses DUE beside DURATION.
    void serverRefusesDueWithDuration()
    {
        // Nine o'clock plus two hours ends at 11:00 while DUE says 12:00, and iCalendar forbids
        // having both properties in any case. A 4xx is required, so neither a time-out (0) nor a
        // server error passes.
        const QByteArray broken = PhoneCopy(
            QStringLiteral("SUMMARY:A|DTSTART:20261226T090000|DURATION:PT2H|DUE:20261226T120000"));
        const int status = PutInNewCalendar(QStringLiteral("refused"), broken);
        QVERIFY2(status >= 400 && status < 500, qPrintable(QString::number(status)));
    }

    void writtenObjectsAccepted_data()
    {
        // Only the index travels in the row. The test builds the list again and picks by position.
        QTest::addColumn<int>("index");
        const QVector<TVTodoWriteCase> cases = VTodoWriteCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases.at(i).Name) << i;
    }

    void writtenObjectsAccepted()
    {
        QFETCH(int, index);
        const TVTodoWriteCase c = VTodoWriteCases().at(index);
        // A case without a server text is written as a new object; otherwise the task is merged
        // into the text the server already holds.
        const QByteArray ics = c.Server.isEmpty() ? NewVTodo(c.Task, VTodoWriteNow())
                                                  : UpdateVTodo(c.Server, c.Task, VTodoWriteNow());
        QVERIFY(!ics.isEmpty());
        const int status = PutInNewCalendar(QStringLiteral("case%1").arg(index), ics);
        // The two texts go in through one arg call, so a "%3" inside the server's answer is not
        // taken for a placeholder.
        QVERIFY2(status / 100 == 2,
                 qPrintable(QStringLiteral("%1 %2\n%3")
                                .arg(status)
                                .arg(QString::fromUtf8(m_lastBody), QString::fromUtf8(ics))));
    }

private:
    // Declared before the server that works in it, so it is removed after the server object is
    // gone.
    QTemporaryDir m_storage;
    TPythonServer m_server;
    QNetworkAccessManager m_network;
    QByteArray m_lastBody;
    QByteArray m_oldTz;
    bool m_hadTz = false;
};

QTEST_GUILESS_MAIN(TestVTodoRadicale)
#include "tst_VTodoRadicale.moc"
