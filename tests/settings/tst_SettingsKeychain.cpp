// The password against the real Secret Service of the test session (scripts/in-test-session.sh
// starts gnome-keyring on a private D-Bus session bus).
#include "tests/common/TestEnv.h"
#include "tests/settings/SettingsTestSupport.h"

#include "model/CalDavBase.h"
#include "model/FileHelper.h"
#include "model/SyncBaseKey.h"
#include "platform/KeychainSecretStore.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"
#include "settings/SecretStore.h"

#include <QDir>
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

    void ReadSecret(const QString &name, std::chrono::milliseconds t, TSecretDone done) override
    {
        if (plugged)
            m_real->ReadSecret(name, t, std::move(done));
        else
            AnswerSecretCallLater(std::move(done), Out());
    }
    void WriteSecret(const QString &name, const QString &s, std::chrono::milliseconds t,
                     TSecretDone done) override
    {
        if (plugged)
            m_real->WriteSecret(name, s, t, std::move(done));
        else
            AnswerSecretCallLater(std::move(done), Out());
    }
    void DeleteSecret(const QString &name, std::chrono::milliseconds t, TSecretDone done) override
    {
        if (plugged)
            m_real->DeleteSecret(name, t, std::move(done));
        else
            AnswerSecretCallLater(std::move(done), Out());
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
    void callsRunNoEventLoop_data();
    void callsRunNoEventLoop();
    void passwordLivesInTheStoreOnly();
    void clearPasswordMovesToTheStore();
    void emptyPasswordRemovesIt();
    void storeLockedAtStartLosesNothing();
    void calDavPasswordLivesInTheStoreOnly();
    void urlCredentialsLeaveEveryFile_data();
    void urlCredentialsLeaveEveryFile();
    void clearPasswordWaitsForTheStore();

private:
    // What the desktop's store holds for the settings, read by a store of its own.
    static TSecretResult Stored()
    {
        TKeychainSecretStore own(QStringLiteral("Tidora"));
        return Read(own, QStringLiteral("Settings/FTPPassword"));
    }
    static TSecretResult Read(ISecretStore &store, const QString &name)
    {
        return AwaitStoreCall([&](TSecretDone d) { store.ReadSecret(name, 5s, std::move(d)); });
    }
    TSecretResult Read(const QString &name) const { return Read(*m_keychain, name); }
    TSecretResult Write(const QString &name, const QString &secret) const
    {
        return AwaitStoreCall(
            [&](TSecretDone d) { m_keychain->WriteSecret(name, secret, 5s, std::move(d)); });
    }
    TSecretResult Delete(const QString &name) const
    {
        return AwaitStoreCall(
            [&](TSecretDone d) { m_keychain->DeleteSecret(name, 5s, std::move(d)); });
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
    const TSecretResult probe = Write(QStringLiteral("Tests/Probe"), QStringLiteral("x"));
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
    const TSecretResult r = Delete(SettingsPasswordSecretName());
    QVERIFY2(r.status != TSecretStatus::Unavailable, qPrintable(r.error));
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
    QCOMPARE(Write(name, secret).status, TSecretStatus::Ok);
    const TSecretResult read = Read(name);
    QCOMPARE(read.status, TSecretStatus::Ok);
    QCOMPARE(read.value, secret);
    // Another service name is another entry.
    TKeychainSecretStore other(QStringLiteral("Tidora.Other"));
    QCOMPARE(Read(other, name).status, TSecretStatus::NotFound);

    QCOMPARE(Delete(name).status, TSecretStatus::Ok);
    QCOMPARE(Read(name).status, TSecretStatus::NotFound);
    QVERIFY(Delete(name).status != TSecretStatus::Unavailable);
}

// A call to the store, or a load or save of the settings that calls it, returns before anything
// else runs: an event posted before it is still waiting when it returns, and the answer comes
// from the caller's event loop, not from a loop of the store's own.
void TestSettingsKeychain::callsRunNoEventLoop_data()
{
    QTest::addColumn<QString>("call");
    for (const char *call : {"store read", "store write", "store delete", "store call given up",
                             "settings load", "settings save"})
        QTest::newRow(call) << QString::fromLatin1(call);
}

void TestSettingsKeychain::callsRunNoEventLoop()
{
    QFETCH(QString, call);
    const QString name = QStringLiteral("Tests/NoLoop");
    QCOMPARE(Write(name, QStringLiteral("x")).status, TSecretStatus::Ok);
    SaveSettingsAwaited(SampleSettings());

    bool posted = false;
    int answers = 0;
    int answerLoopLevel = -1;
    const auto answered = [&] {
        ++answers;
        answerLoopLevel = QThread::currentThread()->loopLevel();
    };
    const auto onSecret = [&](const TSecretResult &) { answered(); };
    QMetaObject::invokeMethod(
        this, [&posted] { posted = true; }, Qt::QueuedConnection);
    if (call == QLatin1String("store read")) {
        m_keychain->ReadSecret(name, 5s, onSecret);
    } else if (call == QLatin1String("store write")) {
        m_keychain->WriteSecret(name, QStringLiteral("y"), 5s, onSecret);
    } else if (call == QLatin1String("store delete")) {
        m_keychain->DeleteSecret(name, 5s, onSecret);
    } else if (call == QLatin1String("store call given up")) {
        // A timeout too short for any answer: the call gives up from a timer.
        m_keychain->ReadSecret(name, 0ms, onSecret);
    } else if (call == QLatin1String("settings load")) {
        LoadSettingsWithPasswords([&](const TSettings &) { answered(); });
    } else {
        TSettings changed = SampleSettings();
        changed.FTPPassword = QStringLiteral("changed");
        QVERIFY(SaveSettings(changed, answered));
    }
    QVERIFY(!posted);
    QCOMPARE(answers, 0);
    const int level = QThread::currentThread()->loopLevel();
    QTRY_COMPARE(answers, 1);
    QCOMPARE(answerLoopLevel, level);
    QTest::qWait(50);
    QCOMPARE(answers, 1);
    QTRY_VERIFY(Read(name).status != TSecretStatus::Unavailable); // a given-up call has ended
}

void TestSettingsKeychain::passwordLivesInTheStoreOnly()
{
    const TSettings sample = SampleSettings();
    SaveSettingsAwaited(sample);

    const QByteArray file = ReadAll(GetSettingsFilePath());
    QVERIFY(file.contains("\nFTPPassword=\n"));
    QVERIFY(!file.contains(sample.FTPPassword.toUtf8()));
    const TSecretResult stored = Stored();
    QCOMPARE(stored.status, TSecretStatus::Ok);
    QCOMPARE(stored.value, sample.FTPPassword);

    ResetSettingsSessionForTesting(); // a later run
    // The file alone names no password; the store gives it.
    QCOMPARE(LoadSettings().FTPPassword, QString());
    QVERIFY(LoadSettings().FTPPasswordInStore);
    QCOMPARE(LoadSettingsAwaited(), sample);
    QVERIFY2(Warnings().isEmpty(), qPrintable(Warnings().join(u'\n')));
}

void TestSettingsKeychain::clearPasswordMovesToTheStore()
{
    QCOMPARE(Write(SettingsPasswordSecretName(), QStringLiteral("older")).status,
             TSecretStatus::Ok);
    const QString path = GetSettingsFilePath();
    QVERIFY(WriteAll(path, "[Settings]\nFTPPassword=legacy pw\nTimeout=900\n"));

    TSettings loaded = LoadSettingsAwaited();
    QCOMPARE(loaded.FTPPassword, QStringLiteral("legacy pw")); // the file's clear value wins
    SaveSettingsAwaited(loaded);

    const QByteArray file = ReadAll(path);
    QVERIFY(file.startsWith("[Settings]\nFTPPassword=\nTimeout=900\n"));
    QVERIFY(!file.contains("legacy"));
    QCOMPARE(Stored().value, QStringLiteral("legacy pw"));

    ResetSettingsSessionForTesting();
    QCOMPARE(LoadSettingsAwaited(), loaded);
}

void TestSettingsKeychain::emptyPasswordRemovesIt()
{
    SaveSettingsAwaited(SampleSettings());
    TSettings s = LoadSettingsAwaited();
    QVERIFY(!SaveSettings(s)); // written back as read: the store is not asked
    QCOMPARE(Stored().value, SampleSettings().FTPPassword);

    s.FTPPassword.clear();
    SaveSettingsAwaited(s);
    QCOMPARE(Stored().status, TSecretStatus::NotFound);
    ResetSettingsSessionForTesting();
    QCOMPARE(LoadSettingsAwaited(), s);
}

void TestSettingsKeychain::storeLockedAtStartLosesNothing()
{
    const TSettings sample = SampleSettings();
    SaveSettingsAwaited(sample);

    // Next run: the keyring cannot be read at start and opens later.
    ResetSettingsSessionForTesting();
    auto plugged = std::make_shared<TPluggedStore>(m_keychain);
    SetSecretStore(plugged);
    plugged->plugged = false;
    TSettings loaded = LoadSettingsAwaited();
    QCOMPARE(loaded.FTPPassword, QString());
    QCOMPARE(Warnings().size(), 1);

    // Saving the unknown (empty) password must not delete the stored one, also after a read that
    // reached the store in between.
    plugged->plugged = true;
    QCOMPARE(LoadSettingsAwaited().FTPPassword, sample.FTPPassword);
    SaveSettingsAwaited(loaded);
    QCOMPARE(Stored().value, sample.FTPPassword);

    // A new password the store cannot take waits in memory and reaches the store later.
    plugged->plugged = false;
    loaded.FTPPassword = QStringLiteral("new one");
    SaveSettingsAwaited(loaded);
    QVERIFY(!ReadAll(GetSettingsFilePath()).contains("new one"));
    QCOMPARE(Stored().value, sample.FTPPassword);
    const TSettings again = LoadSettingsAwaited();
    QCOMPARE(again.FTPPassword, QStringLiteral("new one"));
    plugged->plugged = true;
    SaveSettingsAwaited(again);
    QCOMPARE(Stored().value, QStringLiteral("new one"));
}

// The CalDAV password goes the FTP password's way, under a name of its own; a clear one of a
// hand-edited file moves into the store.
void TestSettingsKeychain::calDavPasswordLivesInTheStoreOnly()
{
    QVERIFY(Delete(CalDavPasswordSecretName()).status != TSecretStatus::Unavailable);
    TSettings sample = SampleSettings();
    sample.CalDAVUrl = QStringLiteral("https://cloud.example.org/dav/calendars/anna/tidora/");
    sample.CalDAVUser = QStringLiteral("anna");
    sample.CalDAVPassword = QStringLiteral("cal-pw");
    sample.CalDAVAutoSync = true;
    SaveSettingsAwaited(sample);
    const QByteArray ini = ReadAll(m_home->dataFolder() + QStringLiteral("/tidora.ini"));
    QVERIFY(!ini.contains("cal-pw"));
    QVERIFY(ini.contains("CalDAVPassword="));
    QCOMPARE(Read(CalDavPasswordSecretName()).value, QStringLiteral("cal-pw"));
    QCOMPARE(Stored().value, sample.FTPPassword);
    ResetSettingsSessionForTesting(); // a later run
    const TSettings loaded = LoadSettingsAwaited();
    QCOMPARE(loaded.CalDAVUrl, sample.CalDAVUrl);
    QCOMPARE(loaded.CalDAVUser, sample.CalDAVUser);
    QCOMPARE(loaded.CalDAVPassword, QStringLiteral("cal-pw"));
    QVERIFY(loaded.CalDAVAutoSync);

    QByteArray edited = ini;
    edited.replace("CalDAVPassword=", "CalDAVPassword=typed");
    QVERIFY(WriteAll(m_home->dataFolder() + QStringLiteral("/tidora.ini"), edited));
    SaveSettingsAwaited(LoadSettingsAwaited());
    QVERIFY(!ReadAll(m_home->dataFolder() + QStringLiteral("/tidora.ini")).contains("typed"));
    QCOMPARE(Read(CalDavPasswordSecretName()).value, QStringLiteral("typed"));
}

// A user name and password written into the calendar's address (by hand, or by an earlier
// version) become the user and password settings at the first load; the settings file, the sync
// base, the last-sync file and the log keep neither, and the base still belongs to the calendar.
// clang-format off
void TestSettingsKeychain::urlCredentialsLeaveEveryFile_data()
{
    QTest::addColumn<QString>("url");          // as the files of the earlier run hold it
    QTest::addColumn<QString>("userSetting");  // CalDAVUser of the file
    QTest::addColumn<QString>("user");         // the user and password after the load
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("secret");       // what must appear in no file
    const QString cal = QStringLiteral("cloud.example.org/dav/calendars/anna/tidora/");
    QTest::newRow("user and password, no user set")
        << "https://anna:s3cret@" + cal << "" << "anna" << "s3cret" << "s3cret";
    QTest::newRow("the same user set")
        << "https://anna:s3cret@" + cal << "anna" << "anna" << "s3cret" << "s3cret";
    QTest::newRow("escaped characters")
        << "https://anna:p%40ss%3Aw%C3%B6rd@" + cal << "" << "anna" << "p@ss:wörd" << "p%40ss";
    QTest::newRow("a port and a user only")
        << "https://anna@cloud.example.org:8443/dav/" << "" << "anna" << "" << "anna@";
    // Another account's password is not this user's: it goes, and the set user stays.
    QTest::newRow("another user set")
        << "https://bob:b0b-pw@" + cal << "anna" << "anna" << "" << "b0b-pw";
}
// clang-format on

void TestSettingsKeychain::urlCredentialsLeaveEveryFile()
{
    QFETCH(QString, url);
    QFETCH(QString, userSetting);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, secret);
    QVERIFY(Delete(CalDavPasswordSecretName()).status != TSecretStatus::Unavailable);
    const QString folder = m_home->dataFolder();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(WriteAll(GetSettingsFilePath(),
                     "[Settings]\nCalDAVUrl=" + url.toUtf8() + "\nCalDAVUser="
                         + userSetting.toUtf8() + "\nCalDAVPassword=\nTimeout=900\n"));
    // The sync's files of the earlier run, each readable by all as it was written then.
    const QByteArray baseUser = userSetting.isEmpty() ? user.toUtf8() : userSetting.toUtf8();
    const QString basePath = CalDavBaseFilePath();
    const QString lastPath = folder + QStringLiteral("/tidora-caldav.last");
    QVERIFY(WriteAll(basePath,
                     R"({"format":"Tidora CalDAV base 1","url":")" + url.toUtf8() + R"(","user":")"
                         + baseUser
                         + R"(","syncToken":"t1","tasks":{"id1":{"href":"/dav/a.ics",)"
                           R"("uid":"u1","etag":"\"e1\"","text":"BEGIN:VCALENDAR"}},)"
                           R"("others":{}})"));
    QVERIFY(WriteAll(lastPath,
                     R"({"format":"Tidora CalDAV last sync 1","url":")" + url.toUtf8()
                         + R"(","user":")" + baseUser + R"(","at":"2026-12-17T10:00:00Z"})"));
    for (const QString &path : {GetSettingsFilePath(), basePath, lastPath})
        QFile::setPermissions(path,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                  | QFile::ReadOther);

    const TSettings loaded = LoadSettingsAwaited();
    const QString bare = QUrl(url).toString(QUrl::RemoveUserInfo);
    QCOMPARE(loaded.CalDAVUrl, bare);
    QCOMPARE(loaded.CalDAVUser, user);
    QCOMPARE(loaded.CalDAVPassword, password);
    QCOMPARE(loaded.Timeout, 900);
    if (!password.isEmpty())
        QTRY_COMPARE(Read(CalDavPasswordSecretName()).value, password);

    // The relationship stays: the same base and the same last sync for the address as shown.
    const std::optional<TCalDavBase> base = ReadCalDavBase();
    QVERIFY(base.has_value());
    QCOMPARE(CalDavBaseKey(base->Url, base->User), CalDavBaseKey(bare, user));
    QCOMPARE(base->Tasks.value(QStringLiteral("id1")).ETag, QStringLiteral("\"e1\""));
    QCOMPARE(ReadCalDavLastSync(loaded.CalDAVUrl, loaded.CalDAVUser),
             QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC));

    for (const QString &path : {GetSettingsFilePath(), basePath, lastPath, m_home->logFile()}) {
        const QByteArray bytes = ReadAll(path);
        QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(path + u'\n' + bytes));
        QVERIFY2(!bytes.contains(QUrl(url).userInfo(QUrl::FullyEncoded).toUtf8() + '@'),
                 qPrintable(path));
        if (!password.isEmpty())
            QVERIFY2(!bytes.contains(password.toUtf8()), qPrintable(path));
    }
    for (const QString &path : {GetSettingsFilePath(), basePath, lastPath})
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);

    // The next run reads the password from the store alone.
    ResetSettingsSessionForTesting();
    QCOMPARE(LoadSettingsAwaited().CalDAVPassword, password);
}

// A password an earlier version wrote in clear stays where it is while the store cannot be
// reached (nothing else keeps it), and moves at the first load that finds the store, without
// waiting for a save.
void TestSettingsKeychain::clearPasswordWaitsForTheStore()
{
    auto plugged = std::make_shared<TPluggedStore>(m_keychain);
    SetSecretStore(plugged);
    plugged->plugged = false;
    const QString path = GetSettingsFilePath();
    QVERIFY(WriteAll(path, "[Settings]\nFTPUser=u\nFTPPassword=legacy pw\n"));
    QCOMPARE(LoadSettingsAwaited().FTPPassword, QStringLiteral("legacy pw"));
    QVERIFY(ReadAll(path).contains("\nFTPPassword=legacy pw\n"));
    QVERIFY(CredentialStoreUnreachable());
    QCOMPARE(Warnings().size(), 1);
    QVERIFY2(!Warnings().first().contains(QStringLiteral("session only")),
             qPrintable(Warnings().first())); // the file keeps it: not for this run only

    ResetSettingsSessionForTesting(); // the next run finds the store
    plugged->plugged = true;
    const TSettings loaded = LoadSettingsAwaited();
    QCOMPARE(loaded.FTPPassword, QStringLiteral("legacy pw"));
    QVERIFY(!CredentialStoreUnreachable());
    QCOMPARE(Stored().value, QStringLiteral("legacy pw"));
    QVERIFY(ReadAll(path).contains("\nFTPPassword=\n"));
    QVERIFY(!SaveSettings(loaded)); // nothing left for a save to move
}

QTEST_GUILESS_MAIN(TestSettingsKeychain)
#include "tst_SettingsKeychain.moc"
