// A Secret Service that takes calls and never answers, as a keyring waiting on an unlock prompt
// nobody sees. The test brings its own session bus, on which it owns the service's name.
#include "tests/common/TestEnv.h"
#include "tests/common/TestTiming.h"
#include "tests/settings/SettingsTestSupport.h"

#include "model/FileHelper.h"
#include "platform/KeychainSecretStore.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"
#include "settings/SecretStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Keeps every call it receives and answers none.
class TSilentService final : public QDBusVirtualObject
{
public:
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        held.push_back(message);
        return true;
    }
    QString introspect(const QString &) const override { return {}; }
    std::vector<QDBusMessage> held;
};

} // namespace

class TestSettingsStalledStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void callsGiveUpAndLaterOnesFailAtOnce();
    void settingsNeverWaitForever();

private:
    QProcess m_bus;
    TSilentService m_service;
};

void TestSettingsStalledStore::initTestCase()
{
    LoadEnglishMessages();
    m_bus.setProgram(QStringLiteral("dbus-daemon"));
    m_bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
    m_bus.setProcessChannelMode(QProcess::SeparateChannels);
    m_bus.start();
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is missing");
    QVERIFY(m_bus.waitForReadyRead(10000));
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address),
                                                        QStringLiteral("silent-secrets"));
    QVERIFY(bus.isConnected());
    QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &m_service, QDBusConnection::SubPath));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));
}

void TestSettingsStalledStore::cleanupTestCase()
{
    SetSecretStore(nullptr);
    QDBusConnection::disconnectFromBus(QStringLiteral("silent-secrets"));
    m_bus.terminate();
    m_bus.waitForFinished(5000);
}

void TestSettingsStalledStore::callsGiveUpAndLaterOnesFailAtOnce()
{
    TKeychainSecretStore store;
    QElapsedTimer clock;
    clock.start();
    const TSecretResult first = AwaitStoreCall([&](TSecretDone d) {
        store.ReadSecret(SettingsPasswordSecretName(), 500ms, std::move(d));
    });
    QCOMPARE(first.status, TSecretStatus::Unavailable);
    QVERIFY2(first.error.contains(QStringLiteral("did not answer")), qPrintable(first.error));
    QVERIFY(clock.elapsed() >= 450);
    QVERIFY(!m_service.held.empty()); // it did reach the service

    // The first call still holds the store's queue: no second wait.
    clock.restart();
    const TSecretResult second = AwaitStoreCall([&](TSecretDone d) {
        store.WriteSecret(SettingsPasswordSecretName(), QStringLiteral("x"), 1h, std::move(d));
    });
    QVERIFY(clock.elapsed() < ScaledMs(2000));
    QCOMPARE(second.status, TSecretStatus::Unavailable);
    QVERIFY2(second.error.contains(QStringLiteral("not been answered")), qPrintable(second.error));
}

void TestSettingsStalledStore::settingsNeverWaitForever()
{
    TempHome home;
    ResetSettingsSessionForTesting();
    SetSecretStore(std::make_shared<TKeychainSecretStore>());

    // The save writes the file and returns at once; the store gives up on the password later.
    const TSettings sample = SampleSettings();
    bool saved = false;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(SaveSettings(sample, [&saved] { saved = true; }));
    QVERIFY(clock.elapsed() < ScaledMs(1000));
    QVERIFY(!saved);
    QVERIFY(ReadAll(GetSettingsFilePath()).contains("\nFTPPassword=\n"));
    QCOMPARE(LoadSettings(), sample); // this run has it while the store is silent
    QTRY_VERIFY_WITH_TIMEOUT(saved, 2 * int(SecretStoreTimeout.count()));
    QVERIFY(!ReadAll(GetSettingsFilePath()).contains(sample.FTPPassword.toUtf8()));
    QCOMPARE(LoadSettingsAwaited(), sample);
    QCOMPARE(LogEntries(home).filter(QStringLiteral("[WARNING] ")).size(), 1);
}

QTEST_GUILESS_MAIN(TestSettingsStalledStore)
#include "tst_SettingsStalledStore.moc"
