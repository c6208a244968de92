// The FTP password when the desktop's Secret Service is not there while the window starts and
// appears before it quits (a keyring started after the program, or unlocked late). The test runs
// a session bus of its own, without service activation, and starts and stops gnome-keyring on it.
// What the store holds is read by a fresh process (this executable with --read-secret), so the
// answer does not depend on what this process has cached.
#include "tests/ui/UiTestSupport.h"

#include "platform/KeychainSecretStore.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"
#include "settings/SecretStore.h"
#include "ui/InputQueryDialog.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kSecretName = QStringLiteral("Settings/FTPPassword");
const QString kBusName = QStringLiteral("org.freedesktop.secrets");

// A session bus that starts no services by itself: a Secret Service is there only while the
// test runs one.
class TPrivateBus
{
public:
    bool Start()
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        const QByteArray text =
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir="
            + QFile::encodeName(m_dir.path())
            + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
              "<allow own=\"*\"/></policy></busconfig>\n";
        if (!WriteAll(config, text))
            return false;
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--config-file=") + config,
                               QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return false;
        address = m_daemon.readLine().trimmed();
        return !address.isEmpty();
    }
    ~TPrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    QByteArray address;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
};

// gnome-keyring's Secret Service on the private bus, with a home of its own that keeps the
// keyring between its runs.
class TKeyring
{
public:
    explicit TKeyring(QByteArray busAddress) : m_bus(std::move(busAddress))
    {
        QFile::setPermissions(m_runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~TKeyring() { Stop(); }

    bool Start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(m_bus));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"),
                   m_home.path() + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.remove(QStringLiteral("DISPLAY"));
        m_daemon = std::make_unique<QProcess>();
        m_daemon->setProcessEnvironment(env);
        m_daemon->setProgram(QStringLiteral("gnome-keyring-daemon"));
        m_daemon->setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                QStringLiteral("--components=secrets")});
        m_daemon->start();
        if (!m_daemon->waitForStarted())
            return false;
        m_daemon->write("tidora-test");
        m_daemon->closeWriteChannel();
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(m_bus),
                                                            QStringLiteral("keyring-watch"));
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            up = bus.interface()->isServiceRegistered(kBusName);
            if (!up)
                QTest::qWait(100);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("keyring-watch"));
        return up;
    }
    void Stop()
    {
        if (!m_daemon)
            return;
        m_daemon->terminate();
        m_daemon->waitForFinished(10000);
        m_daemon.reset();
    }

private:
    QByteArray m_bus;
    QTemporaryDir m_home, m_runtime;
    std::unique_ptr<QProcess> m_daemon;
};

// What the store holds under the settings' name, asked by a process of its own: the secret, or
// "<not found>" / "<unavailable: why>".
QString StoredByFreshProcess()
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--read-secret"), kSecretName});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool StoreByFreshProcess(const QString &secret)
{
    return QProcess::execute(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--write-secret"), kSecretName, secret})
        == 0;
}

QLineEdit *PasswordField(TForm1 &form)
{
    return form.findChild<QLineEdit *>(QStringLiteral("edtFTPPass"));
}

} // namespace

class TestPasswordStoreLate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY2(m_bus.Start(), "dbus-daemon did not start");
        // Before anything in this process talks to a session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address);
        m_keyring = std::make_unique<TKeyring>(m_bus.address);

        // An earlier run stored the password; this process has not seen that keyring.
        QVERIFY(m_keyring->Start());
        QVERIFY(StoreByFreshProcess(QStringLiteral("s3cret")));
        QCOMPARE(StoredByFreshProcess(), QStringLiteral("s3cret"));
        m_keyring->Stop();
        SetSecretStore(std::make_shared<TKeychainSecretStore>());
    }
    void cleanupTestCase()
    {
        SetSecretStore(nullptr);
        m_keyring.reset();
    }
    void init() { ResetSettingsSessionForTesting(); }

    // Without a store the CalDAV password of an earlier run is gone: the first sync of this run
    // asks for it, saying why, and only once; the settings file never holds it, also at the quit.
    // (How a password kept in memory reaches a store that answers later: tst_settings_keychain.)
    void calDavPasswordAskedOncePerRunWithoutStore()
    {
        // The first test, while this process has never reached the keyring: one that goes away
        // while the process runs keeps refusing it through a stale session.
        TWindowFixture fx(OneTask(),
                          SettingsFile({QStringLiteral("CalDAVUrl=http://127.0.0.1:1/tidora/"),
                                        QStringLiteral("CalDAVUser=anna")}));
        fx.Start();
        auto *sync = fx.form().findChild<QAbstractButton *>(QStringLiteral("btnCalDAVSync"));
        auto *field = fx.form().findChild<QLineEdit *>(QStringLiteral("edtCalDAVPass"));
        QVERIFY(sync && field);
        QCOMPARE(field->text(), QString());

        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt == 0)
                QueueInputQueryAnswerForTesting(true, {QStringLiteral("cal pw")});
            QueueMessageBoxAnswerForTesting(QMessageBox::Ok); // nothing listens on the port
            sync->click();
            // The sync ran and failed with its box.
            QList<QMessageBox::Icon> boxes;
            QTRY_VERIFY((boxes += TakeAnsweredMessageBoxIconsForTesting()).size() == 1);
            QCOMPARE(boxes.first(), QMessageBox::Critical);
            const QList<TInputQueryRecord> asked = TakeInputQueriesForTesting();
            QCOMPARE(asked.size(), attempt == 0 ? 1 : 0);
            if (attempt == 0) {
                QCOMPARE(asked.first().caption, Cat().sCalDAVPasswordCaption);
                QCOMPARE(asked.first().preview,
                         Cat().sCalDAVPasswordWhy.arg(QStringLiteral("anna"),
                                                      QStringLiteral(
                                                          "http://127.0.0.1:1/tidora/")));
            }
            QCOMPARE(field->text(), QStringLiteral("cal pw"));
            QTRY_VERIFY(fx.CountLog(QStringLiteral("Settings saved on file: ")) > 0);
            QVERIFY(!ReadAll(fx.dataFile(QStringLiteral("tidora.ini"))).contains("cal pw"));
        }
        QVERIFY(!fx.LogMessages().filter(QStringLiteral("kept for this session only")).isEmpty());

        fx.form().close();
        QTRY_VERIFY(!fx.form().isVisible());
        const QByteArray ini = ReadAll(fx.dataFile(QStringLiteral("tidora.ini")));
        QVERIFY(ini.contains("\nCalDAVPassword=\n"));
        QVERIFY(!ini.contains("cal pw"));
    }

    // A user name and password in the calendar's address, from the file or typed, go to their
    // own fields; the address shows without them and the settings file never holds the password.
    void addressCredentialsGoToTheirFields()
    {
        TWindowFixture fx(OneTask(),
                          SettingsFile({QStringLiteral(
                              "CalDAVUrl=http://anna:s3cret@127.0.0.1:1/tidora/")}));
        fx.Start();
        auto *url = fx.form().findChild<QLineEdit *>(QStringLiteral("edtCalDAVUrl"));
        auto *user = fx.form().findChild<QLineEdit *>(QStringLiteral("edtCalDAVUser"));
        auto *pass = fx.form().findChild<QLineEdit *>(QStringLiteral("edtCalDAVPass"));
        QVERIFY(url && user && pass);
        QCOMPARE(url->text(), QStringLiteral("http://127.0.0.1:1/tidora/"));
        QCOMPARE(user->text(), QStringLiteral("anna"));
        QCOMPARE(pass->text(), QStringLiteral("s3cret"));

        user->clear();
        url->setText(QStringLiteral("http://bob:n3w@127.0.0.1:1/other/"));
        QTRY_COMPARE(url->text(), QStringLiteral("http://127.0.0.1:1/other/"));
        QCOMPARE(user->text(), QStringLiteral("bob"));
        QCOMPARE(pass->text(), QStringLiteral("n3w"));
        fx.form().close();
        QTRY_VERIFY(!fx.form().isVisible());
        const QByteArray ini = ReadAll(fx.dataFile(QStringLiteral("tidora.ini")));
        QVERIFY(ini.contains("\nCalDAVUrl=http://127.0.0.1:1/other/\n"));
        QVERIFY(!ini.contains("s3cret") && !ini.contains("n3w"));
    }

    // The store is away while the window starts and back before it quits: the field the user
    // left empty (the password was not known) must not remove what the store holds.
    void storeThatAppearsBeforeQuitKeepsThePassword()
    {
        TWindowFixture fx(OneTask(), FtpSettings());
        fx.Start();
        QCOMPARE(PasswordField(fx.form())->text(), QString()); // not known: the store is away
        const QString unreadable = QStringLiteral(
            "INIHelper: cannot read the FTP password from the credential store: ");
        QCOMPARE(fx.CountLog(unreadable), 1);

        QVERIFY(m_keyring->Start());
        fx.form().close();
        // The field was left alone: the store is not asked, and nothing holds the quit.
        QVERIFY(!fx.form().isVisible());
        QCOMPARE(fx.CountLog(QStringLiteral("Settings saved on file: ")), 1);
        QCOMPARE(fx.CountLog(QStringLiteral("Main: quit waits for the credential store")), 0);
        QVERIFY2(fx.CountLog(unreadable) == 1,
                 qPrintable(fx.LogMessages().filter(unreadable).join(u'\n')));
        QCOMPARE(StoredByFreshProcess(), QStringLiteral("s3cret"));
        QVERIFY(ReadAll(fx.dataFile(QStringLiteral("tidora.ini"))).contains("\nFTPPassword=\n"));

        // The next start shows it again.
        ResetSettingsSessionForTesting();
        std::optional<TSettings> next;
        LoadSettingsWithPasswords([&next](const TSettings &settings) { next = settings; });
        QTRY_VERIFY(next.has_value());
        QCOMPARE(next->FTPPassword, QStringLiteral("s3cret"));
    }

    // With the store there all along, what the user does to the field is what the store keeps.
    // clang-format off
    void fieldEditsReachTheStore_data()
    {
        QTest::addColumn<QString>("typed"); // "-": the field is left alone; else its new text
        QTest::addColumn<QString>("stored");
        QTest::newRow("left alone") << "-" << "s3cret";
        QTest::newRow("a new password typed") << "n3w pw" << "n3w pw";
        QTest::newRow("emptied by the user") << "" << "<not found>";
    }
    // clang-format on
    void fieldEditsReachTheStore()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QVERIFY(StoreByFreshProcess(QStringLiteral("s3cret")));
        TWindowFixture fx(OneTask(), FtpSettings());
        fx.Start();
        QLineEdit *field = PasswordField(fx.form());
        QCOMPARE(field->text(), QStringLiteral("s3cret"));
        if (typed != QLatin1String("-")) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, typed);
        }
        fx.form().close();
        // A changed field holds the quit until the store has taken the change.
        const bool changed = typed != QLatin1String("-");
        QCOMPARE(fx.form().isVisible(), changed);
        QTRY_VERIFY(!fx.form().isVisible());
        QCOMPARE(fx.CountLog(QStringLiteral("Main: quit waits for the credential store")),
                 changed ? 1 : 0);
        QCOMPARE(StoredByFreshProcess(), stored);
        const QByteArray file = ReadAll(fx.dataFile(QStringLiteral("tidora.ini")));
        QVERIFY(file.contains("\nFTPPassword=\n"));
        QVERIFY(!file.contains("s3cret") && !file.contains("n3w"));
    }

private:
    static QByteArray OneTask()
    {
        return TaskLine(1, QStringLiteral("Call the notary"), TestToday().addDays(3));
    }
    static QByteArray FtpSettings()
    {
        return SettingsFile(
            {QStringLiteral("FTPServer=ftp.example.org"), QStringLiteral("FTPUser=anna")});
    }

    TPrivateBus m_bus;
    std::unique_ptr<TKeyring> m_keyring;
};

// Besides the tests, the executable reads or writes one secret of the store for the test, in a
// process of its own: --read-secret NAME prints the secret; --write-secret NAME SECRET.
int main(int argc, char *argv[])
{
    if (argc >= 3
        && (qstrcmp(argv[1], "--read-secret") == 0 || qstrcmp(argv[1], "--write-secret") == 0)) {
        QCoreApplication app(argc, argv);
        TKeychainSecretStore store;
        const QString name = QString::fromLocal8Bit(argv[2]);
        if (qstrcmp(argv[1], "--write-secret") == 0) {
            if (argc < 4)
                return 1;
            store.WriteSecret(name, QString::fromLocal8Bit(argv[3]), 10s,
                              [](const TSecretResult &r) {
                                  QCoreApplication::exit(r.status == TSecretStatus::Ok ? 0 : 1);
                              });
            return QCoreApplication::exec();
        }
        store.ReadSecret(name, 10s, [](const TSecretResult &r) {
            const QString out = r.status == TSecretStatus::Ok ? r.value
                : r.status == TSecretStatus::NotFound
                ? QStringLiteral("<not found>")
                : QStringLiteral("<unavailable: ") + r.error + u'>';
            std::fputs(out.toUtf8().constData(), stdout);
            QCoreApplication::exit(0);
        });
        return QCoreApplication::exec();
    }
    QApplication app(argc, argv);
    TestPasswordStoreLate test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PasswordStoreLate.moc"
