// The reminder's presenter against a real session bus, with a notification server of our own.
#include "platform/DBusNotificationPresenter.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "tests/common/TestEnv.h"
#include "tests/platform/FakeNotificationServer.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QtTest>

#include <stdexcept>

namespace {

// Passed to every Present call, though the tests expect the application name sent to the server to
// be "Tidora".
const QString kName = QStringLiteral("Tidora... tasks");

// A query with no arguments that shows and closes nothing, so Settle can send it at any time
// without disturbing the lists the tests check.
QDBusMessage CapabilitiesCall()
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("GetCapabilities"));
}

} // namespace

// Each test builds its own fake server and then its presenter. Locals are destroyed in reverse
// order, so the presenter goes first, while its server still exists. Checks on what the server
// received come after Settle, because Present and ClearAll can return before their bus calls are
// handled.
class TstNotifications : public QObject
{
    Q_OBJECT

private:
    // Waits until the presenter has nothing left to send and the server has handled all of it:
    // one bus connection delivers its messages in order, so the answer to a later call on the
    // presenter's connection comes after the server has seen everything sent before it.
    bool Settle(const TDBusNotificationPresenter &presenter)
    {
        // Idleness comes first: a message the presenter sent after the barrier would not be
        // covered by the barrier's answer. The wait runs the event loop and gives up with false
        // after its default timeout.
        if (!QTest::qWaitFor([&] { return presenter.IsIdle(); }))
            return false;
        QDBusPendingCall barrier = QDBusConnection::sessionBus().asyncCall(CapabilitiesCall());
        // An error reply also counts as finished. Only the order of the answer matters here, not
        // its content.
        return QTest::qWaitFor([&] { return barrier.isFinished(); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        LoadEnglishMessages();
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "needs a D-Bus session bus: run inside scripts/in-test-session.sh");
    }

    void presentSendsTheReminder()
    {
        TFakeNotificationServer server;
        QVERIFY(server.IsRegistered());
        TDBusNotificationPresenter presenter;

        presenter.Present(kName, QStringLiteral("2 tasks"),
                          QStringLiteral("🟥 05/04/2026 - Deposit <brief> & exhibits\r\n"
                                         "🟦 05/04/2026 - Call client\r\n"),
                          2);
        QVERIFY(Settle(presenter));

        // Checked before first() is called, which must not be used on an empty list.
        QCOMPARE(server.notifies.size(), 1);
        const auto &n = server.notifies.first();
        QCOMPARE(n.appName, QStringLiteral("Tidora"));
        // In the notification protocol 0 means a new notification; any other value names the one
        // to replace.
        QCOMPARE(n.replacesId, 0u);
        QCOMPARE(n.summary, QStringLiteral("2 tasks"));
        // Servers read the body as markup: the title's own characters must survive as text.
        QCOMPARE(n.body,
                 QStringLiteral("🟥 05/04/2026 - Deposit &lt;brief&gt; &amp; exhibits\n"
                                "🟦 05/04/2026 - Call client\n"));
        QVERIFY(n.actions.isEmpty());
        // -1 leaves the time on screen to the server's own settings.
        QCOMPARE(n.expireTimeout, -1);
        QCOMPARE(n.hints.value(QStringLiteral("x-tidora-count")).toInt(), 2);
        QCOMPARE(n.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("org.example.Tidora"));
        QVERIFY(presenter.CurrentId() != 0);
        QCOMPARE(server.open, QSet<uint>{presenter.CurrentId()});
    }

    void laterReminderReplacesTheShownOne()
    {
        TFakeNotificationServer server;
        TDBusNotificationPresenter presenter;
        presenter.Present(kName, QStringLiteral("1 tasks"), QStringLiteral("a\r\n"), 1);
        // The first id has to be back from the server before it can be read and compared with the
        // second call's replacesId.
        QVERIFY(Settle(presenter));
        const uint first = presenter.CurrentId();

        presenter.Present(kName, QStringLiteral("2 tasks"), QStringLiteral("a\r\nb\r\n"), 2);
        QVERIFY(Settle(presenter));
        QCOMPARE(server.notifies.size(), 2);
        QCOMPARE(server.notifies.last().replacesId, first);
        // The replacement keeps its id, so one notification stays open, not two.
        QCOMPARE(server.open, QSet<uint>{first});
    }

    // Each letter is one call made without returning to the event loop in between, as a list
    // refresh does: P presents "<n> tasks" (n counting the P's), C clears, W lets the bus settle.
    void callSequences_data()
    {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("lastSummary");
        QTest::newRow("present") << "P" << 1 << "1 tasks";
        QTest::newRow("burst of presents keeps one, the newest") << "PPP" << 1 << "3 tasks";
        // No W between the letters, so ClearAll runs before the server's reply with the id can be
        // processed. The notification must still end up closed.
        QTest::newRow("clear before the id is known") << "PC" << 0 << "";
        QTest::newRow("clear after it is shown") << "PWC" << 0 << "";
        QTest::newRow("refresh twice in a row") << "CPCP" << 1 << "2 tasks";
        // Each W lets an id arrive, so each later C clears a notification already shown. The third
        // P is the last call, which leaves "3 tasks" open.
        QTest::newRow("refreshes across settling") << "PWCPWCP" << 1 << "3 tasks";
        QTest::newRow("clear with nothing shown") << "C" << 0 << "";
    }

    // Plays the letters of one row, settles once more and compares the final state. How many calls
    // reached the server is left open, so a burst may be merged.
    void callSequences()
    {
        QFETCH(QString, calls);
        QFETCH(int, shown);
        QFETCH(QString, lastSummary);
        TFakeNotificationServer server;
        TDBusNotificationPresenter presenter;

        int presented = 0;
        for (const QChar c : calls) {
            if (c == QLatin1Char('P')) {
                ++presented;
                presenter.Present(kName, QString::number(presented) + QStringLiteral(" tasks"),
                                  QStringLiteral("line\r\n"), presented);
            } else if (c == QLatin1Char('C')) {
                presenter.ClearAll();
            } else {
                QVERIFY(Settle(presenter));
            }
        }
        QVERIFY(Settle(presenter));

        QCOMPARE(server.open.size(), shown);
        // An empty summary marks the rows that end with nothing shown. For "C" the server may have
        // received no notification at all, so last() must not be reached.
        if (lastSummary.isEmpty())
            return;
        QCOMPARE(server.notifies.last().summary, lastSummary);
        QCOMPARE(server.open, QSet<uint>{presenter.CurrentId()});
    }

    void noServiceThrows()
    {
        const QStringList activatable = QDBusConnection::sessionBus()
                                            .interface()
                                            ->activatableServiceNames()
                                            .value();
        // A bus that can start a server by itself would let Present succeed, and the expected
        // exception would not come.
        if (activatable.contains(QStringLiteral("org.freedesktop.Notifications")))
            QSKIP("this bus starts a notification server on demand");

        TDBusNotificationPresenter presenter;
        try {
            presenter.Present(kName, QStringLiteral("1 tasks"), QStringLiteral("a\r\n"), 1);
            QFAIL("Present succeeded without a notification server");
        } catch (const std::runtime_error &e) {
            // The message has to name the missing service, not merely report a failure.
            QVERIFY2(QString::fromUtf8(e.what()).contains(
                         QStringLiteral("org.freedesktop.Notifications")),
                     e.what());
        }
        presenter.ClearAll(); // nothing shown, nothing to fail

        // A connection looked up by a name that was never opened is a disconnected one, so this
        // covers having no bus, as opposed to a bus without a server.
        TDBusNotificationPresenter unconnected(
            QDBusConnection(QStringLiteral("no-such-connection")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 unconnected.Present(kName, QStringLiteral("1 tasks"), QString(),
                                                     1));
    }

    void refusalByTheServerIsLogged()
    {
        // Set up before anything is logged, since the count of exactly one below needs a log free
        // of earlier entries.
        TempHome home;
        TFakeNotificationServer server;
        // Must be set before Present, so that the first call is already refused.
        server.refuseNotify = true;
        TDBusNotificationPresenter presenter;

        presenter.Present(kName, QStringLiteral("1 tasks"), QStringLiteral("a\r\n"), 1);
        QVERIFY(Settle(presenter));

        const QString log = QString::fromUtf8(ReadAll(CurrentLogFilePath()));
        const QString expected = QStringLiteral(
            "[INFO] Error creating notifications, need to grant authorization\n"
            "notifications are turned off");
        QCOMPARE(log.count(expected), 1);
        // A refused notification leaves no id, which is why the ClearAll that follows must not ask
        // the server to close anything.
        QCOMPARE(presenter.CurrentId(), 0u);
        presenter.ClearAll();
        QVERIFY(Settle(presenter));
        QVERIFY(server.closed.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstNotifications)
#include "tst_Notifications.moc"
