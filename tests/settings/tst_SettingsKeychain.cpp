// The password against the real Secret Service of the test session (scripts/in-test-session.sh
// starts gnome-keyring on a private D-Bus session bus).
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

namespace {

// The real store behind a plug: pulled out, it answers like a store that cannot be reached (a
// locked keyring at start that is unlocked later).
class TPluggedStore final : public ISecretStore
{
public:
    explicit TPluggedStore(std::shared_ptr<ISecretStore> real) : m_real(std::move(real)) {}
    bool plugged = true;

    TSecretResult ReadSecret(const QString &name, std::chrono::milliseconds t) override
    {
        return plugged ? m_real->ReadSecret(name, t) : Out();
    }
    TSecretResult WriteSecret(const QString &name, const QString &s,
                              std::chrono::milliseconds t) override
    {
        return plugged ? m_real->WriteSecret(name, s, t) : Out();
    }
    TSecretResult DeleteSecret(const QString &name, std::chrono::milliseconds t) override
    {
        return plugged ? m_real->DeleteSecret(name, t) : Out();
    }

private:
    static TSecretResult Out()
    {
        return {TSecretStatus::Unavailable, {}, QStringLiteral("locked")};
    }
    std::shared_ptr<ISecretStore> m_real;
};

} // namespace

class TestSettingsKeychain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void storeReadWriteDelete();
    void passwordLivesInTheStoreOnly();
    void clearPasswordMovesToTheStore();
    void emptyPasswordRemovesIt();
    void storeLockedAtStartLosesNothing();
    void calDavPasswordLivesInTheStoreOnly();

private:
    // What the desktop's store holds for the settings, read by a store of its own.
    static TSecretResult Stored()
    {
        return TKeychainSecretStore(QStringLiteral("Tidora"))
            .ReadSecret(QStringLiteral("Settings/FTPPassword"), 5s);
    }
    QStringList Warnings() const
    {
        return LogEntries(*m_home).filter(QStringLiteral("[WARNING] "));
    }

    std::shared_ptr<TKeychainSecretStore> m_keychain;
    std::unique_ptr<TempHome> m_home;
};

void TestSettingsKeychain::initTestCase()
{
    LoadEnglishMessages();
    m_keychain = std::make_shared<TKeychainSecretStore>();
    const TSecretResult probe = m_keychain->WriteSecret(QStringLiteral("Tests/Probe"),
                                                        QStringLiteral("x"), 10s);
    QVERIFY2(probe.status == TSecretStatus::Ok,
             qPrintable(QStringLiteral(
                            "no usable Secret Service (run inside scripts/in-test-session.sh): ")
                        + probe.error));
}

void TestSettingsKeychain::init()
{
    m_home = std::make_unique<TempHome>();
    ResetSettingsSessionForTesting();
    SetSecretStore(m_keychain);
    const TSecretResult r = m_keychain->DeleteSecret(SettingsPasswordSecretName(), 5s);
    QVERIFY(r.status != TSecretStatus::Unavailable);
}

void TestSettingsKeychain::cleanup()
{
    SetSecretStore(nullptr);
    m_home.reset();
}

void TestSettingsKeychain::storeReadWriteDelete()
{
    const QString name = QStringLiteral("Tests/RoundTrip");
    const QString secret = QStringLiteral("pä ss=🔑 \"x\"");
    QCOMPARE(m_keychain->WriteSecret(name, secret, 5s).status, TSecretStatus::Ok);
    const TSecretResult read = m_keychain->ReadSecret(name, 5s);
    QCOMPARE(read.status, TSecretStatus::Ok);
    QCOMPARE(read.value, secret);
    // Another service name is another entry.
    QCOMPARE(TKeychainSecretStore(QStringLiteral("Tidora.Other")).ReadSecret(name, 5s).status,
             TSecretStatus::NotFound);

    QCOMPARE(m_keychain->DeleteSecret(name, 5s).status, TSecretStatus::Ok);
    QCOMPARE(m_keychain->ReadSecret(name, 5s).status, TSecretStatus::NotFound);
    QVERIFY(m_keychain->DeleteSecret(name, 5s).status != TSecretStatus::Unavailable);
}

void TestSettingsKeychain::passwordLivesInTheStoreOnly()
{
    const TSettings sample = SampleSettings();
    SaveSettings(sample);

    const QByteArray file = ReadAll(GetSettingsFilePath());
    QVERIFY(file.contains("\nFTPPassword=\n"));
    QVERIFY(!file.contains(sample.FTPPassword.toUtf8()));
    const TSecretResult stored = Stored();
    QCOMPARE(stored.status, TSecretStatus::Ok);
    QCOMPARE(stored.value, sample.FTPPassword);

    ResetSettingsSessionForTesting(); // a later run
    QCOMPARE(LoadSettings(), sample);
    QVERIFY2(Warnings().isEmpty(), qPrintable(Warnings().join(u'\n')));
}

void TestSettingsKeychain::clearPasswordMovesToTheStore()
{
    QCOMPARE(m_keychain->WriteSecret(SettingsPasswordSecretName(), QStringLiteral("older"), 5s)
                 .status,
             TSecretStatus::Ok);
    const QString path = GetSettingsFilePath();
    QVERIFY(WriteAll(path, "[Settings]\nFTPPassword=legacy pw\nTimeout=900\n"));

    TSettings loaded = LoadSettings();
    QCOMPARE(loaded.FTPPassword, QStringLiteral("legacy pw")); // the file's clear value wins
    SaveSettings(loaded);

    const QByteArray file = ReadAll(path);
    QVERIFY(file.startsWith("[Settings]\nFTPPassword=\nTimeout=900\n"));
    QVERIFY(!file.contains("legacy"));
    QCOMPARE(Stored().value, QStringLiteral("legacy pw"));

    ResetSettingsSessionForTesting();
    QCOMPARE(LoadSettings(), loaded);
}

void TestSettingsKeychain::emptyPasswordRemovesIt()
{
    SaveSettings(SampleSettings());
    TSettings s = LoadSettings();
    SaveSettings(s); // written back as read: no change
    QCOMPARE(Stored().value, SampleSettings().FTPPassword);

    s.FTPPassword.clear();
    SaveSettings(s);
    QCOMPARE(Stored().status, TSecretStatus::NotFound);
    ResetSettingsSessionForTesting();
    QCOMPARE(LoadSettings(), s);
}

void TestSettingsKeychain::storeLockedAtStartLosesNothing()
{
    const TSettings sample = SampleSettings();
    SaveSettings(sample);

    // Next run: the keyring cannot be read at start and opens later.
    ResetSettingsSessionForTesting();
    auto plugged = std::make_shared<TPluggedStore>(m_keychain);
    SetSecretStore(plugged);
    plugged->plugged = false;
    TSettings loaded = LoadSettings();
    QCOMPARE(loaded.FTPPassword, QString());
    QCOMPARE(Warnings().size(), 1);

    // Saving the unknown (empty) password must not delete the stored one, also after a read that
    // reached the store in between (the window reads the file again at quit).
    plugged->plugged = true;
    QCOMPARE(LoadSettings().FTPPassword, sample.FTPPassword);
    SaveSettings(loaded);
    QCOMPARE(Stored().value, sample.FTPPassword);

    // A new password the store cannot take waits in memory and reaches the store later.
    plugged->plugged = false;
    loaded.FTPPassword = QStringLiteral("new one");
    SaveSettings(loaded);
    QVERIFY(!ReadAll(GetSettingsFilePath()).contains("new one"));
    QCOMPARE(Stored().value, sample.FTPPassword);
    const TSettings again = LoadSettings();
    QCOMPARE(again.FTPPassword, QStringLiteral("new one"));
    plugged->plugged = true;
    SaveSettings(again);
    QCOMPARE(Stored().value, QStringLiteral("new one"));
}


// The CalDAV password goes the FTP password's way, under a name of its own; a clear one of a
// hand-edited file moves into the store.
void TestSettingsKeychain::calDavPasswordLivesInTheStoreOnly()
{
    QVERIFY(m_keychain->DeleteSecret(CalDavPasswordSecretName(), 5s).status
            != TSecretStatus::Unavailable);
    TSettings sample = SampleSettings();
    sample.CalDAVUrl = QStringLiteral("https://cloud.example.org/dav/calendars/anna/tidora/");
    sample.CalDAVUser = QStringLiteral("anna");
    sample.CalDAVPassword = QStringLiteral("cal-pw");
    sample.CalDAVAutoSync = true;
    SaveSettings(sample);
    const QByteArray ini = ReadAll(m_home->dataFolder() + QStringLiteral("/tidora.ini"));
    QVERIFY(!ini.contains("cal-pw"));
    QVERIFY(ini.contains("CalDAVPassword="));
    QCOMPARE(m_keychain->ReadSecret(CalDavPasswordSecretName(), 5s).value,
             QStringLiteral("cal-pw"));
    QCOMPARE(Stored().value, sample.FTPPassword);
    const TSettings loaded = LoadSettings();
    QCOMPARE(loaded.CalDAVUrl, sample.CalDAVUrl);
    QCOMPARE(loaded.CalDAVUser, sample.CalDAVUser);
    QCOMPARE(loaded.CalDAVPassword, QStringLiteral("cal-pw"));
    QVERIFY(loaded.CalDAVAutoSync);

    QByteArray edited = ini;
    edited.replace("CalDAVPassword=", "CalDAVPassword=typed");
    QVERIFY(WriteAll(m_home->dataFolder() + QStringLiteral("/tidora.ini"), edited));
    SaveSettings(LoadSettings());
    QVERIFY(!ReadAll(m_home->dataFolder() + QStringLiteral("/tidora.ini")).contains("typed"));
    QCOMPARE(m_keychain->ReadSecret(CalDavPasswordSecretName(), 5s).value,
             QStringLiteral("typed"));
}

QTEST_GUILESS_MAIN(TestSettingsKeychain)
#include "tst_SettingsKeychain.moc"
