// The password with no Secret Service at all: the test runs with a session bus address that
// leads nowhere.
#include "tests/common/TestEnv.h"
#include "tests/settings/SettingsTestSupport.h"

#include "model/FileHelper.h"
#include "platform/KeychainSecretStore.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"
#include "settings/SecretStore.h"

#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

class TestSettingsNoStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LoadEnglishMessages();
        SetSecretStore(std::make_shared<TKeychainSecretStore>());
    }
    void init()
    {
        m_home = std::make_unique<TempHome>();
        ResetSettingsSessionForTesting();
    }
    void cleanup() { m_home.reset(); }

    void storeCallsFailAsUnreachable();
    void newPasswordKeptForThisRunOnly();
    void clearValueStaysUntilTheStoreTakesIt();

private:
    QStringList Warnings() const
    {
        return LogEntries(*m_home).filter(QStringLiteral("[WARNING] "));
    }
    std::unique_ptr<TempHome> m_home;
};

void TestSettingsNoStore::storeCallsFailAsUnreachable()
{
    // "Not found" here would read as "no password stored" and lose it.
    TKeychainSecretStore store;
    const QString name = SettingsPasswordSecretName();
    for (const TSecretResult &r :
         {AwaitStoreCall([&](TSecretDone d) { store.ReadSecret(name, 5s, std::move(d)); }),
          AwaitStoreCall([&](TSecretDone d) {
              store.WriteSecret(name, QStringLiteral("x"), 5s, std::move(d));
          }),
          AwaitStoreCall([&](TSecretDone d) { store.DeleteSecret(name, 5s, std::move(d)); })}) {
        QCOMPARE(r.status, TSecretStatus::Unavailable);
        QVERIFY(!r.error.isEmpty());
        QVERIFY2(!r.error.contains(QStringLiteral("answered")), qPrintable(r.error));
    }
}

void TestSettingsNoStore::newPasswordKeptForThisRunOnly()
{
    const TSettings sample = SampleSettings();
    SaveSettingsAwaited(sample);

    const QByteArray file = ReadAll(GetSettingsFilePath());
    QVERIFY(file.contains("\nFTPPassword=\n"));
    QVERIFY(!file.contains(sample.FTPPassword.toUtf8()));
    QCOMPARE(Warnings().size(), 1);
    QVERIFY(LogEntries(*m_home).contains(QStringLiteral("[INFO] Settings saved on file: ")
                                         + GetSettingsFilePath()));

    // The rest of this run still has it (the tutorial loads and saves the record whole).
    QCOMPARE(LoadSettings(), sample);
    QCOMPARE(LoadSettingsAwaited(), sample);
    SaveSettingsAwaited(LoadSettings());
    QCOMPARE(LoadSettingsAwaited(), sample);

    ResetSettingsSessionForTesting(); // the next run
    TSettings expected = sample;
    expected.FTPPassword.clear();
    QCOMPARE(LoadSettingsAwaited(), expected);
    QVERIFY(Warnings().last().contains(QStringLiteral("credential store")));
}

void TestSettingsNoStore::clearValueStaysUntilTheStoreTakesIt()
{
    const QString path = GetSettingsFilePath();
    QVERIFY(WriteAll(path, "[Settings]\nFTPUser=u\nFTPPassword=legacy pw\nX=1\n"));

    // The load offers it to the store at once; the store is away, so the file keeps it.
    TSettings loaded = LoadSettingsAwaited();
    QCOMPARE(loaded.FTPPassword, QStringLiteral("legacy pw"));
    QCOMPARE(Warnings().size(), 1);
    QVERIFY(CredentialStoreUnreachable());

    SaveSettingsAwaited(loaded);
    QVERIFY(ReadAll(path).startsWith("[Settings]\nFTPUser=u\nFTPPassword=legacy pw\nX=1\n"));
    QCOMPARE(Warnings().size(), 2);

    // A changed password is never written in clear, and the old clear value, no longer the
    // password, goes.
    loaded.FTPPassword = QStringLiteral("new one");
    SaveSettingsAwaited(loaded);
    const QByteArray file = ReadAll(path);
    QVERIFY(file.contains("\nFTPPassword=\n"));
    QVERIFY(!file.contains("new one") && !file.contains("legacy"));
    QCOMPARE(LoadSettings().FTPPassword, QStringLiteral("new one"));

    ResetSettingsSessionForTesting();
    QCOMPARE(LoadSettingsAwaited().FTPPassword, QString());
}

QTEST_GUILESS_MAIN(TestSettingsNoStore)
#include "tst_SettingsNoStore.moc"
