// The window's CalDAV sync against a local Radicale: the drawer's button, start-up and quit.
#include "tests/common/TestLists.h"
#include "tests/common/TestWidgets.h"
#include "tests/net/NetTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "net/CalDavClient.h"
#include "net/UpdateHelper.h"
#include "settings/LangHelper.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"
#include "ui/MessageBoxes.h"
#include "ui/NoticeArea.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

namespace {

} // namespace

// Runs the real window against a local CalDAV server and checks the outcome in the list, in the
// window's labels and notices, and on the server, which is read back through a separate client.
// One server process and one storage folder serve the whole class, while init gives each test
// function its own calendar address. A question is answered from a queue that has to be filled
// before the sync raises it, and the texts asked are collected afterwards. Syncs end some time
// after the click, so the tests wait for a visible effect before they look at the rest.
class TestMainCalDav : public QObject
{
    Q_OBJECT

private:
    TPythonServer m_server;
    QTemporaryDir m_storage;
    // The current test's calendar. Settings and Client read it when called, so a change to it must
    // come before them.
    QString m_url;

    // The user and password match those in Client, so the window and the checks see the same
    // calendar.
    QByteArray Settings(bool autoSync) const
    {
        return SettingsFile({QStringLiteral("CalDAVUrl=") + m_url,
                             QStringLiteral("CalDAVUser=alice"),
                             QStringLiteral("CalDAVPassword=secret"),
                             QStringLiteral("CalDAVAutoSync=") + (autoSync ? u'1' : u'0')});
    }

    // A new client for each call, so the checks share no connection or state with the window under
    // test.
    TCalDavClient Client() const { return TCalDavClient({m_url, "alice", "secret"}, {}); }

    // The titles on the server.
    QStringList ServerTitles() const
    {
        // Goes to the server twice: first for the addresses of the entries, then for their
        // contents. It waits for the replies, and inside a QTRY macro it does so again at each
        // attempt.
        TCalDavClient client = Client();
        QStringList hrefs;
        for (const TCalDavEntry &e : client.ListByPropfind().Entries)
            hrefs << e.Href;
        QStringList titles;
        for (const TCalDavResource &r : client.MultiGet(hrefs))
            titles << ReadVTodoTitle(r.Data);
        // Sorted because the server's order says nothing; the expected lists are written in sorted
        // order as well.
        titles.sort();
        return titles;
    }

    // Takes the first SUMMARY line. Calendar lines end in CR LF and the split is at LF, so
    // trimmed() removes the CR: "SUMMARY:Brief\r" gives "Brief". Folded lines and escapes are not
    // undone, which the short plain titles here do not need.
    static QString ReadVTodoTitle(const QByteArray &ics)
    {
        for (const QByteArray &line : ics.split('\n')) {
            if (line.startsWith("SUMMARY:"))
                return QString::fromUtf8(line.mid(8).trimmed());
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
        // The tests close their windows through the quit button; with Qt's default, closing the
        // last one would also ask the application to quit while later tests still need its event
        // loop.
        QApplication::setQuitOnLastWindowClosed(false);
        // Points the update check at this machine, so that starting a window contacts no outside
        // server.
        SetUpdateVersionsUrlForTesting(QStringLiteral("https://127.0.0.1:1/versions/"));
        QVERIFY2(m_server.Start(QStringLiteral("caldav_server.py"), {m_storage.path()}),
                 qPrintable(m_server.errors()));
    }

    void init()
    {
        // The function's name in lower case is the calendar's name, startupandquitsync for
        // example, so tasks from one test do not turn up in another. The port is known once
        // initTestCase has started the server.
        m_url = QStringLiteral("http://127.0.0.1:%1/alice/%2/")
                    .arg(m_server.port())
                    .arg(QString::fromLatin1(QTest::currentTestFunction()).toLower());
        // Drops texts left by a test that ended early, so that each test counts its own questions.
        TakeAnsweredMessageBoxTextsForTesting();
    }

    void cleanupTestCase() { SetUpdateVersionsUrlForTesting(QString()); }

    // The drawer's button: a missing calendar is created after a question naming it, and the
    // list goes up; the drawer shows when, in the next run too (for that calendar only). A quit
    // while the sync runs waits for it.
    void drawerSyncCreatesTheCalendarOnceAsked()
    {
        // These two outlive the blocks below. Each block has a fixture of its own, and the saved
        // file is copied from the first into the next ones to stand for a later run.
        QByteArray lastSync;
        QString shown;
        {
            TWindowFixture fx(TaskLine(1, QStringLiteral("Brief"), TestToday().addDays(3))
                                  + TaskLine(3, QStringLiteral("Hearing"), TestToday().addDays(5)),
                              Settings(false));
            fx.Start();
            TForm1 &form = fx.form();
            QCOMPARE(W<QLabel>(form, "lblCalDAVLastSync")->text(), QString());
            QCOMPARE(W<QAbstractButton>(form, "btnCalDAVSyncDrawer")->text(),
                     QStringLiteral("Sync with the calendar server"));
            // Must be queued before the click, since the question comes up in the course of the
            // sync.
            QueueMessageBoxAnswerForTesting(QMessageBox::Yes);
            W<QAbstractButton>(form, "btnHamburger")->click();
            W<QAbstractButton>(form, "btnCalDAVSyncDrawer")->click();
            // The label was empty until now, so any text in it shows that the sync has finished.
            QTRY_VERIFY_WITH_TIMEOUT(!W<QLabel>(form, "lblCalDAVLastSync")->text().isEmpty(),
                                     30000);
            shown = W<QLabel>(form, "lblCalDAVLastSync")->text();
            QCOMPARE(shown,
                     QStringLiteral("Last sync: ") + DateToText(TestToday()) + u' '
                         + Now().toLocalTime().time().toString(QStringLiteral("HH:mm")));
            const QStringList asked = TakeAnsweredMessageBoxTextsForTesting();
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked.at(0).contains(m_url), qPrintable(asked.at(0)));
            QCOMPARE(ServerTitles(), (QStringList{"Brief", "Hearing"}));
            lastSync = ReadAll(fx.dataFile(QStringLiteral("tidora-caldav.last")));
            QVERIFY(!lastSync.isEmpty());
        }
        {
            TWindowFixture next(QByteArrayLiteral(""), Settings(false));
            // Written before Start, because the label is checked straight after start-up, with no
            // sync in between.
            WriteAll(next.dataFile(QStringLiteral("tidora-caldav.last")), lastSync);
            next.Start();
            TForm1 &form = next.form();
            QCOMPARE(W<QLabel>(form, "lblCalDAVLastSync")->text(), shown);

            W<QAbstractButton>(form, "btnHamburger")->click();
            W<QAbstractButton>(form, "btnCalDAVSyncDrawer")->click();
            // Follows the sync click with no wait, so the quit arrives while the sync is still
            // running.
            W<QAbstractButton>(form, "btnQuit")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 30000);
            QCOMPARE(next.CountLog(QStringLiteral("Main: quit waits for the running CalDAV sync")),
                     1);
            QCOMPARE(next.CountLog(QStringLiteral("Main: quit waits for the running FTP transfer")),
                     0);
            // This window started with an empty list, so both titles can only have come from the
            // sync the quit waited for.
            QCOMPARE(SortedTitles(), (QStringList{"Brief", "Hearing"}));
        }
        {
            // Changed before Settings is called, so this window is set up for another calendar
            // while it holds the first one's record; the label has to stay empty.
            m_url += QStringLiteral("other/");
            TWindowFixture elsewhere(QByteArrayLiteral(""), Settings(false));
            WriteAll(elsewhere.dataFile(QStringLiteral("tidora-caldav.last")), lastSync);
            elsewhere.Start();
            QCOMPARE(W<QLabel>(elsewhere.form(), "lblCalDAVLastSync")->text(), QString());
        }
    }

    // A task the server refuses goes on the list's notice by name and carries the mark on its
    // row; the other task goes up. The next sync that sends it clears both.
    void refusedTaskIsNamedAndMarked()
    {
        TWindowFixture fx(TaskLine(1, QStringLiteral("Brief"), TestToday().addDays(3))
                              + TaskLine(3, QStringLiteral("Hearing"), TestToday().addDays(5)),
                          Settings(false));
        fx.Start();
        TForm1 &form = fx.form();
        const QString refuse = m_storage.filePath(QStringLiteral("refuse-puts"));
        // Tells the test server what to refuse: the 400 comes back in the row's tooltip below, and
        // the rest picks out Hearing by its title line, so Brief still goes through.
        QVERIFY(WriteAll(refuse, "400 SUMMARY:Hearing"));
        // Removes the file if a check ends the test early; the server is shared, and the refusal
        // would otherwise carry over into later tests.
        auto lift = qScopeGuard([&] { QFile::remove(refuse); });
        auto *notices = W<TNoticeArea>(form, "NoticeArea");
        // Looks the row up by title on each call, as a sync may rebuild or reorder the rows. A
        // missing row gives a text of its own, so it cannot pass for a row without a tooltip.
        const auto hearingTip = [&form] {
            const TTaskRowModel *rows = W<TTaskListView>(form, "ListView1")->Rows();
            for (int r = 0; r < rows->rowCount(); ++r) {
                if (rows->Row(r).Title == QLatin1String("Hearing"))
                    return rows->data(rows->index(r), Qt::ToolTipRole).toString();
            }
            return QStringLiteral("<no row>");
        };
        QueueMessageBoxAnswerForTesting(QMessageBox::Yes); // create the calendar
        W<QAbstractButton>(form, "btnHamburger")->click();
        const auto syncNow = [&form] { W<QAbstractButton>(form, "btnCalDAVSyncDrawer")->click(); };
        syncNow();
        QTRY_COMPARE_WITH_TIMEOUT(notices->Text(QStringLiteral("caldav-not-synced")),
                                  QStringLiteral("Tasks not synchronised (1): Hearing"), 30000);
        QCOMPARE(notices->Kind(QStringLiteral("caldav-not-synced")), TNoticeArea::TKind::Warning);
        QCOMPARE(hearingTip(),
                 QStringLiteral("not synchronised: the server refused the change (HTTP 400)"));
        QCOMPARE(ServerTitles(), QStringList{QStringLiteral("Brief")});

        // The file is removed by hand from here on, so the guard is no longer needed.
        lift.dismiss();
        QFile::remove(refuse);
        syncNow();
        QTRY_COMPARE_WITH_TIMEOUT(ServerTitles(), (QStringList{"Brief", "Hearing"}), 30000);
        // Waited for separately: the task can be on the server before the window has dealt with
        // the reply and cleared its notice.
        QTRY_COMPARE_WITH_TIMEOUT(notices->Text(QStringLiteral("caldav-not-synced")), QString(),
                                  30000);
        QCOMPARE(hearingTip(), QString());
    }

    // The completed tasks deleted here are most of the calendar's: the sync asks before it
    // deletes them there; No puts them back here, Yes deletes them on the server.
    void deletingMostTasksHereAsksFirst()
    {
        // The calendar is made beforehand, so the first sync has nothing to ask and the check for
        // no questions holds.
        Client().MakeCalendar(QStringLiteral("Tidora"));
        QByteArray tasks = TaskLine(1, QStringLiteral("Open"), TestToday().addDays(3));
        for (int i = 0; i < 5; ++i)
            tasks += TaskLine(0, QStringLiteral("Done %1").arg(i), TestToday().addDays(-i));
        TWindowFixture fx(tasks, Settings(false));
        fx.Start();
        TForm1 &form = fx.form();
        const auto syncFromTheDrawer = [&form] {
            // Cleared first, because the text of an earlier sync would end the wait below at once.
            W<QLabel>(form, "lblCalDAVLastSync")->clear();
            W<QAbstractButton>(form, "btnHamburger")->click();
            W<QAbstractButton>(form, "btnCalDAVSyncDrawer")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!W<QLabel>(form, "lblCalDAVLastSync")->text().isEmpty(),
                                     30000);
        };
        syncFromTheDrawer();
        QCOMPARE(ServerTitles().size(), 6);
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());

        TMainWindowTesting(form).Click(QStringLiteral("btnDeleteCompletedDrawer"));
        QCOMPARE(TaskList().Count(), 1);
        QueueMessageBoxAnswerForTesting(QMessageBox::No);
        syncFromTheDrawer();
        // Five of the six tasks are gone from the list, so the question has to name 5 and 6.
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(),
                 QStringList{Cat().sSyncRemoveFromServer.arg(5).arg(6)});
        // After No the list is back from 1 task to 6 and the server still has its 6, so the second
        // round starts from the same state as the first.
        QCOMPARE(TaskList().Count(), 6);
        QCOMPARE(ServerTitles().size(), 6);

        TMainWindowTesting(form).Click(QStringLiteral("btnDeleteCompletedDrawer"));
        QueueMessageBoxAnswerForTesting(QMessageBox::Yes);
        syncFromTheDrawer();
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting().size(), 1);
        QCOMPARE(ServerTitles(), QStringList{"Open"});
        QCOMPARE(SortedTitles(), QStringList{"Open"});
    }

    // With automatic sync the start-up brings the server's tasks in and the quit takes a task
    // made since up, before the window closes.
    void startUpAndQuitSync()
    {
        Client().MakeCalendar(QStringLiteral("Tidora"));
        {
            // This window serves to put a task on the server by its automatic sync alone. It is
            // destroyed at the end of the block, before the second one is built with its own list.
            TWindowFixture other(TaskLine(1, QStringLiteral("From elsewhere"),
                                          TestToday().addDays(2)),
                                 Settings(true));
            other.Start();
            W<QAbstractButton>(other.form(), "btnQuit")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!other.form().isVisible(), 30000);
        }
        QCOMPARE(ServerTitles(), QStringList{"From elsewhere"});

        TWindowFixture fx(TaskLine(2, QStringLiteral("Mine"), TestToday().addDays(4)),
                          Settings(true));
        fx.Start();
        TForm1 &form = fx.form();
        // Both titles together show that the start-up sync has merged the server's task into the
        // list and kept the local one.
        QTRY_COMPARE_WITH_TIMEOUT(SortedTitles(), (QStringList{"From elsewhere", "Mine"}), 30000);
        // Added after that sync and straight into the document; the drawer's button is not used,
        // so the task depends on the automatic sync to reach the server before the window closes.
        TaskDocument().AddTask(TTaskItem::Create(4, QStringLiteral("Late task"), QString(),
                                                 TestToday().addDays(1), QDate()));
        W<QAbstractButton>(form, "btnQuit")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 30000);
        QCOMPARE(ServerTitles(), (QStringList{"From elsewhere", "Late task", "Mine"}));
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
    }
};

QTEST_MAIN(TestMainCalDav)
#include "tst_MainCalDav.moc"
