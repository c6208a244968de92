// The CalDAV tab against real servers: Try the connection and Sync now, the status line under
// them, every failure in words with the error icon, and a failed automatic sync as a notice.
#include "tests/common/HeldPort.h"
#include "tests/common/TestWidgets.h"
#include "tests/net/NetTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include "net/CalDavClient.h"
#include "net/UpdateHelper.h"
#include "settings/LangHelper.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/NoticeArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

// Drives the CalDAV tab of the main window against servers that initTestCase starts once for the
// whole class. A test writes a settings file, starts a window fixture on it, queues answers for
// the message boxes it expects, clicks, and lets the event loop run until a label, field or notice
// changes. It then compares box texts, icons, labels and, after a sync, what the server itself
// holds. Answers and recorded boxes live outside the window, so an answer has to be queued before
// the click that needs it, and init drains the records. Collections on the server outlast a test,
// so alice and bob keep separate ones.
class TestMainCalDavSetup : public QObject
{
    Q_OBJECT

private:
    // Its port is known once Start has run, so addresses built from it belong in test and data
    // functions, not in static data.
    TPythonServer m_radicale;
    // A fresh folder for each run, so no calendar from an earlier run can turn up in the account
    // that tryThenSyncNow expects to hold just one.
    QTemporaryDir m_storage;
    THttpsServers m_https;
    // Holding the port keeps another process from listening on it, so a connection to it is
    // refused each time instead of reaching a stranger.
    THeldPort m_down;

    QString Radicale(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_radicale.port()).arg(path);
    }

    // The password is fixed to "secret", the one Make and ServerTitles send too. With autoSync
    // left out, CalDAVAutoSync is written as 0, and a test has to press a button to reach the
    // server.
    static QByteArray Settings(const QString &url, const QString &user, bool autoSync = false)
    {
        return SettingsFile({QStringLiteral("CalDAVUrl=") + url,
                             QStringLiteral("CalDAVUser=") + user,
                             QStringLiteral("CalDAVPassword=secret"),
                             QStringLiteral("CalDAVAutoSync=") + (autoSync ? u'1' : u'0')});
    }

    // A collection made as another client makes it: "MKCOL" an address book, "MKCALENDAR" a
    // task calendar.
    int Make(const QString &method, const QString &user, const QString &path, const QString &body)
    {
        // With "-c" as the program, sys.argv[1] is the port, followed by user, method, path and
        // body. An empty body is sent as None, meaning no body at all. The status is the sole
        // thing printed, so the output can be read as one number.
        static const char script[] = R"(import base64, http.client, sys
c = http.client.HTTPConnection('127.0.0.1', int(sys.argv[1]))
auth = base64.b64encode((sys.argv[2] + ':secret').encode()).decode()
headers = {'Authorization': 'Basic ' + auth, 'Content-Type': 'application/xml; charset=utf-8'}
c.request(sys.argv[3], sys.argv[4], sys.argv[5].encode() if sys.argv[5] else None, headers)
print(c.getresponse().status)
)";
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(script),
                      QString::number(m_radicale.port()), user, method, path, body});
        // False on a timeout and also when Python could not start. The 0 returned is no HTTP
        // status, so a caller that checks for 2xx fails.
        if (!python.waitForFinished(30000))
            return 0;
        // A Python exception goes to standard error and leaves this output empty, which toInt
        // turns into 0 as well.
        return python.readAllStandardOutput().trimmed().toInt();
    }

    // The search goes by object name through all levels below the form. The area belongs to the
    // window, so the pointer must not be used after the fixture's block ends.
    static TNoticeArea *Notices(TForm1 &form)
    {
        return form.findChild<TNoticeArea *>(QStringLiteral("NoticeArea"));
    }

    // Reads the calendar with a client of its own, so the result does not depend on what the
    // window claims: a PROPFIND lists the hrefs, a multiget fetches their data, and the SUMMARY
    // lines become titles. An empty calendar gives an empty list.
    static QStringList ServerTitles(const QString &url, const QString &user)
    {
        TCalDavClient client({url, user, QStringLiteral("secret")}, {});
        QStringList hrefs;
        for (const TCalDavEntry &e : client.ListByPropfind().Entries)
            hrefs << e.Href;
        QStringList titles;
        for (const TCalDavResource &r : client.MultiGet(hrefs)) {
            // iCalendar lines end in CRLF, so splitting at the line feed leaves a carriage return
            // that trimmed removes: "SUMMARY:Brief\r" loses its first 8 characters and becomes
            // "Brief". A summary folded over several lines would yield just its first part, so
            // test titles stay short.
            for (const QByteArray &line : r.Data.split('\n'))
                if (line.startsWith("SUMMARY:"))
                    titles << QString::fromUtf8(line.mid(8).trimmed());
        }
        // The server may list entries in any order; sorting lets callers compare with a fixed
        // list.
        titles.sort();
        return titles;
    }

    // Types into the tab's fields and presses a button; the box that came, answered with Ok.
    static void Press(TForm1 &form, const char *button, const QString &url, const QString &user,
                      const QString &password)
    {
        // The three fields are replaced whole, so nothing from the settings file mixes with the
        // values of the test.
        W<QLineEdit>(form, "edtCalDAVUrl")->setText(url);
        W<QLineEdit>(form, "edtCalDAVUser")->setText(user);
        W<QLineEdit>(form, "edtCalDAVPass")->setText(password);
        // No answer is queued here: the caller does that first. Qt ignores click on a disabled
        // button, so a previous attempt must be over.
        W<QAbstractButton>(form, button)->click();
    }

private slots:
    // Runs once, before the data functions, so the ports they put into addresses and messages are
    // already known. The CalDAV server must be up before Make can talk to it.
    void initTestCase()
    {
        PinClockAndLocale();
        // The tests compare whole English sentences, so the messages are loaded before a window
        // exists.
        LoadEnglishMessages();
        // Several windows open and close in one process; by default Qt would ask the application
        // to quit when the last of them closes.
        QApplication::setQuitOnLastWindowClosed(false);
        // Sends any update check a window makes to a local port instead of the real site.
        SetUpdateVersionsUrlForTesting(QStringLiteral("https://127.0.0.1:1/versions/"));
        QVERIFY2(m_radicale.Start(QStringLiteral("caldav_server.py"), {m_storage.path()}),
                 qPrintable(m_radicale.errors()));
        QString error;
        QVERIFY2(m_https.Start(&error), qPrintable(error));
        QVERIFY(m_down.isHeld());
        // This address book serves the "address book" row. Its body asks for both the collection
        // and the addressbook type, since a plain collection would not be recognised as one.
        // Integer division accepts any success status: 201 / 100 is 2, while 403 gives 4 and
        // Make's own 0 stays 0.
        QVERIFY(Make(QStringLiteral("MKCOL"), QStringLiteral("alice"),
                     QStringLiteral("/alice/contacts/"),
                     QStringLiteral("<?xml version=\"1.0\"?><D:mkcol xmlns:D=\"DAV:\" "
                                    "xmlns:A=\"urn:ietf:params:xml:ns:carddav\"><D:set><D:prop>"
                                    "<D:resourcetype><D:collection/><A:addressbook/>"
                                    "</D:resourcetype></D:prop></D:set></D:mkcol>"))
                    / 100
                == 2);
    }

    void init()
    {
        // Taking the records also empties them, so boxes left by a test that stopped early are not
        // counted against the next one.
        TakeAnsweredMessageBoxTextsForTesting();
        TakeAnsweredMessageBoxIconsForTesting();
    }

    void cleanupTestCase() { SetUpdateVersionsUrlForTesting(QString()); }

    // What the user typed and what the server said, each a message in words with the error
    // icon, the same words in the status line, and nothing written.
    void tryNamesTheFailure_data()
    {
        // A row holds what is typed into the tab and the complete message expected for it; the
        // same text must appear in the box and at the end of the status line.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        const QString down = QStringLiteral("127.0.0.1:%1").arg(m_down.port());
        QTest::newRow("server down")
            << QStringLiteral("http://%1/alice/tasks/").arg(down) << "alice"
            << "secret"
            << QStringLiteral("The server %1 is not answering: it "
                              "refused the connection.")
                   .arg(down);
        // Same user as in the other rows; the password alone differs from "secret", so it is what
        // the server refuses.
        QTest::newRow("wrong password")
            << Radicale(QStringLiteral("/alice/")) << "alice"
            << "wrong" << QStringLiteral("Wrong user name or password: the server refused them.");
        // No test creates /bob/tasks/, yet alice must be told that she has no right there, not
        // that nothing was found: her access to bob's path is refused first.
        QTest::newRow("another user's calendar (403)")
            << Radicale(QStringLiteral("/bob/tasks/")) << "alice"
            << "secret"
            << QStringLiteral("The server gives this user no right to %1: is this the "
                              "calendar's address?")
                   .arg(Radicale(QStringLiteral("/bob/tasks/")));
        QTest::newRow("nothing there (404)")
            << Radicale(QStringLiteral("/alice/nothing-here/")) << "alice"
            << "secret"
            << QStringLiteral("Address not found: the server has nothing at %1.")
                   .arg(Radicale(QStringLiteral("/alice/nothing-here/")));
        QTest::newRow("address book")
            << Radicale(QStringLiteral("/alice/contacts/")) << "alice"
            << "secret"
            << QStringLiteral("%1 is not a task calendar: it is an address book.")
                   .arg(Radicale(QStringLiteral("/alice/contacts/")));
        // The trailing slash is part of the variable because the message quotes the address
        // exactly as typed.
        const QString page = QStringLiteral("http://%1/").arg(m_https.plain.address());
        QTest::newRow("web page")
            << page << "alice"
            << "secret" << QStringLiteral("%1 is not a task calendar: it is a web page.").arg(page);
        QTest::newRow("no scheme")
            << QStringLiteral("alice:secret@caldav.example.org/alice/") << "alice"
            << "secret"
            << QStringLiteral("\"caldav.example.org/alice/\" is not a web address: it must begin "
                              "with https://");
        QTest::newRow("plain http to another machine")
            << QStringLiteral("http://caldav.example.org/alice/") << "alice"
            << "secret"
            << QStringLiteral("http://caldav.example.org/alice/ must begin with https://: "
                              "otherwise the password would travel in clear.");
        // This class registers no CA file to trust, so even the server called good has to be
        // turned away here.
        QTest::newRow("untrusted certificate")
            << QStringLiteral("https://%1/alice/").arg(m_https.good.address()) << "alice"
            << "secret"
            << QStringLiteral("The certificate of %1 is not trusted: no connection was made.")
                   .arg(m_https.good.address());
    }
    void tryNamesTheFailure()
    {
        QFETCH(QString, url);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        // The window starts with no address and no user, so whatever the attempt uses was typed by
        // Press.
        TWindowFixture fx(QByteArrayLiteral(""), Settings(QString(), QString()));
        fx.Start();
        TForm1 &form = fx.form();
        QCOMPARE(W<QAbstractButton>(form, "btnCalDAVTry")->text(),
                 QStringLiteral("Try the connection"));
        QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
        Press(form, "btnCalDAVTry", url, user, password);
        // An enabled button is taken as the end of the attempt. The wait runs the event loop,
        // without which a network reply could not be delivered.
        QTRY_VERIFY_WITH_TIMEOUT(W<QAbstractButton>(form, "btnCalDAVTry")->isEnabled(), 30000);
        // Comparing the whole list also fails the test if a second box came up.
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList{expected});
        QCOMPARE(TakeAnsweredMessageBoxIconsForTesting(),
                 QList<QMessageBox::Icon>{QMessageBox::Critical});
        // The time in the brackets is not compared; just the opening words and the message at the
        // end are.
        const QString status = W<QLabel>(form, "lblCalDAVStatus")->text();
        QVERIFY2(status.startsWith(QStringLiteral("Last attempt (")) && status.endsWith(expected),
                 qPrintable(status));
        // This label stays empty after a failure; tryThenSyncNow shows that a successful sync
        // fills it.
        QCOMPARE(W<QLabel>(form, "lblCalDAVLastSync")->text(), QString());
    }

    // Try says what the address is; one calendar found from the account's address is offered
    // and taken; Sync now sends the tasks and the status line gives its time.
    void tryThenSyncNow()
    {
        const QString calendar = Radicale(QStringLiteral("/bob/work/"));
        // A temporary client makes the calendar before the window starts. It is the one calendar
        // in bob's account, which is why Try can offer it by name.
        TCalDavClient({calendar, QStringLiteral("bob"), QStringLiteral("secret")}, {})
            .MakeCalendar(QStringLiteral("Work"));
        // The settings name the account's address /bob/, not the calendar's, so the first Try has
        // something to find. The two tasks are what the sync must send.
        TWindowFixture fx(TaskLine(1, QStringLiteral("Brief"), TestToday().addDays(3))
                              + TaskLine(3, QStringLiteral("Hearing"), TestToday().addDays(5)),
                          Settings(Radicale(QStringLiteral("/bob/")), QStringLiteral("bob")));
        fx.Start();
        TForm1 &form = fx.form();
        QLabel *status = W<QLabel>(form, "lblCalDAVStatus");
        QCOMPARE(status->text(), QString());

        // Yes accepts the offer to use the calendar that was found.
        QueueMessageBoxAnswerForTesting(QMessageBox::Yes);
        W<QAbstractButton>(form, "btnCalDAVTry")->click();
        // The address in the field changes from /bob/ to /bob/work/ once the offer is taken, which
        // makes it the sign to wait for.
        QTRY_COMPARE_WITH_TIMEOUT(W<QLineEdit>(form, "edtCalDAVUrl")->text(), calendar, 30000);
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(),
                 QStringList{QStringLiteral("%1 is not a task calendar; the account has one: "
                                            "\"Work\" (%2). Use it?")
                                 .arg(Radicale(QStringLiteral("/bob/")), calendar)});
        // Trying a connection must write nothing: the local tasks are still absent from the server
        // here and after the second Try.
        QCOMPARE(ServerTitles(calendar, QStringLiteral("bob")), QStringList());

        // No answer is queued this time, because a working connection is reported in the status
        // line and not in a box.
        W<QAbstractButton>(form, "btnCalDAVTry")->click();
        QTRY_COMPARE_WITH_TIMEOUT(status->text(),
                                  QStringLiteral("The connection works: %1 is a task calendar.")
                                      .arg(calendar),
                                  30000);
        QCOMPARE(ServerTitles(calendar, QStringLiteral("bob")), QStringList());

        QCOMPARE(W<QAbstractButton>(form, "btnCalDAVSync")->text(), QStringLiteral("Sync now"));
        W<QAbstractButton>(form, "btnCalDAVSync")->click();
        // The time of the sync follows these words, so the wait looks at the beginning alone.
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("Last sync: ")), 30000);
        QCOMPARE(ServerTitles(calendar, QStringLiteral("bob")),
                 (QStringList{QStringLiteral("Brief"), QStringLiteral("Hearing")}));
        // After a success both labels carry the same text, unlike after a failure, where the last
        // one stays empty.
        QCOMPARE(W<QLabel>(form, "lblCalDAVLastSync")->text(), status->text());
        // The record was emptied after the offer, so this covers the second Try and the sync
        // together.
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
    }

    // A failed automatic sync at start-up is a notice with the error kind, never a box; its
    // button runs the sync by hand. A calendar that moved is named, and its button takes it.
    void failedAutomaticSyncIsANotice()
    {
        {
            const QString down = QStringLiteral("127.0.0.1:%1").arg(m_down.port());
            // The true turns the automatic sync on, so the failure comes from starting the window,
            // without a click.
            TWindowFixture fx(QByteArrayLiteral(""),
                              Settings(QStringLiteral("http://%1/alice/tasks/").arg(down),
                                       QStringLiteral("alice"), true));
            fx.Start();
            TForm1 &form = fx.form();
            TNoticeArea *notices = Notices(form);
            // The sync finishes some time after Start, so the test waits for the notice with this
            // key before it reads text or kind.
            QTRY_VERIFY_WITH_TIMEOUT(notices->Keys().contains(QStringLiteral("caldav")), 30000);
            const QString words = QStringLiteral("The server %1 is not answering: it refused the "
                                                 "connection.")
                                      .arg(down);
            QCOMPARE(notices->Text(QStringLiteral("caldav")),
                     QStringLiteral("The automatic sync with the calendar failed: ") + words);
            QCOMPARE(notices->Kind(QStringLiteral("caldav")), TNoticeArea::TKind::Error);
            QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
            // The record above holds answered boxes; this catches one that is still open and
            // waiting.
            QVERIFY(!QApplication::activeModalWidget());
            QVERIFY(W<QLabel>(form, "lblCalDAVStatus")->text().endsWith(words));
            QCOMPARE(W<QLabel>(form, "lblCalDAVLastSync")->text(), QString());

            // The notice's button: a sync by hand, whose failure is a box.
            QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
            auto *action = notices->findChild<QAbstractButton *>(QStringLiteral("btnNoticeAction"));
            QVERIFY(action);
            QCOMPARE(action->text(), QStringLiteral("Sync now"));
            action->click();
            QStringList shown;
            // Each look at the record empties it, so the texts are collected in shown. Testing the
            // taken list directly would lose the box in the very poll that found it.
            QTRY_VERIFY_WITH_TIMEOUT(!(shown << TakeAnsweredMessageBoxTextsForTesting()).isEmpty(),
                                     30000);
            QCOMPARE(shown, QStringList{words});
            QCOMPARE(TakeAnsweredMessageBoxIconsForTesting(),
                     QList<QMessageBox::Icon>{QMessageBox::Critical});
        }
        {
            // The well-known address answers with a redirect: an automatic sync never follows it.
            TWindowFixture fx(QByteArrayLiteral(""),
                              Settings(Radicale(QStringLiteral("/.well-known/caldav")),
                                       QStringLiteral("alice"), true));
            fx.Start();
            TForm1 &form = fx.form();
            TNoticeArea *notices = Notices(form);
            QTRY_VERIFY_WITH_TIMEOUT(notices->Keys().contains(QStringLiteral("caldav")), 30000);
            const QString text = notices->Text(QStringLiteral("caldav"));
            // The path the calendar moved to is left open: the test fixes the words on both sides
            // and the server's origin in front of it.
            QVERIFY2(text.startsWith(QStringLiteral("The automatic sync with the calendar failed: "
                                                    "The calendar has moved to ")
                                     + Radicale(QString()))
                         && text.endsWith(QStringLiteral(". Use this address?")),
                     qPrintable(text));
            QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
            auto *action = notices->findChild<QAbstractButton *>(QStringLiteral("btnNoticeAction"));
            QVERIFY(action);
            QCOMPARE(action->text(), QStringLiteral("Use this address"));
            const QString movedTo = text.section(QStringLiteral("moved to "), 1)
                                        .chopped(QStringLiteral(". Use this address?").size());
            // The sync by hand that follows finds no task calendar there: its offer to make one
            // is declined, and its failure shown.
            QueueMessageBoxAnswerForTesting(QMessageBox::Cancel);
            // Answers are used in the order they were queued: Cancel goes to the offer, Ok to the
            // failure that follows.
            QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
            action->click();
            // Checked without waiting: the click itself has to put the new address into the field,
            // before the sync answers.
            QCOMPARE(W<QLineEdit>(form, "edtCalDAVUrl")->text(), movedTo);
            QStringList shown;
            // The two boxes may arrive in different polls, so they are added up until both are
            // there.
            QTRY_VERIFY_WITH_TIMEOUT((shown << TakeAnsweredMessageBoxTextsForTesting()).size() == 2,
                                     30000);
            // The first text is the declined offer, the second the failure. The kind of thing
            // found at the address is not fixed here.
            QVERIFY2(shown.at(1).contains(QStringLiteral(" is not a task calendar: it is ")),
                     qPrintable(shown.join(u'|')));
        }
    }
};

// Makes the main function with a QApplication, which widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainCalDavSetup)
#include "tst_MainCalDavSetup.moc"
