/*
 * Checks that one instance of the program runs at a time, mostly by starting the built executable
 * and watching it from outside. Each process test creates a Sandbox, starts processes in it
 * through Start(), waits for the log line that shows a start got through, then sends signals and
 * looks at exit codes and the marker file. The last two tests call the lock functions directly in
 * the test process and change its environment variables, which they put back afterwards.
 */
#include "app/SingleIstanceHelper.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>

// Runs the real program with a private home and temporary folder.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    // Declare a Sandbox before the processes that use it: locals are destroyed in reverse order,
    // so the folders then outlast the processes.
    struct Sandbox {
        TempHome home;
        QTemporaryDir tmp;
        QString marker() const { return tmp.path() + QStringLiteral("/MyUniqueApplicationName.lock"); }
        // Starts from the real environment, so that what the program needs to load is still found,
        // and overrides only what would lead it out of the sandbox.
        QProcessEnvironment env() const
        {
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("HOME"), home.path());
            e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
            // TMP alone is enough, as it takes precedence over TMPDIR and TEMP when the marker's
            // folder is chosen.
            e.insert(QStringLiteral("TMP"), tmp.path());
            e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            // No network and no session services for these runs.
            e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
            e.insert(QStringLiteral("http_proxy"), QStringLiteral("http://127.0.0.1:9"));
            return e;
        }
        // Counts the starts logged in this home so far. The log is kept between runs, so a second
        // successful start gives 2.
        int startLines() const
        {
            return int(ReadAll(home.logFile()).count("[INFO] Start logging"));
        }
    };

    // The environment has to be set before start(), as a running process does not pick up later
    // changes.
    static void Start(QProcess &p, const Sandbox &box)
    {
        p.setProcessEnvironment(box.env());
        p.setProgram(QStringLiteral(TIDORA_EXECUTABLE));
        p.start();
        QVERIFY(p.waitForStarted());
    }

private slots:
    void secondStartEndsAtOnceAndFirstQuitsCleanly()
    {
        Sandbox box;
        QProcess first;
        Start(first, box);
        // waitForStarted() only shows that the process exists. The log line shows it has come far
        // enough for a second start to meet a running instance.
        QTRY_VERIFY_WITH_TIMEOUT(box.startLines() == 1, 20000);
        QVERIFY(QFile::exists(box.marker()));

        QProcess second;
        Start(second, box);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(box.startLines(), 1); // the second start wrote nothing
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(20000));
        // NormalExit means the program ended by itself after SIGTERM; a process ended by the
        // signal would report CrashExit.
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!QFile::exists(box.marker()));
    }

    void markerOfAKilledInstanceDoesNotBlock()
    {
        Sandbox box;
        QProcess victim;
        Start(victim, box);
        QTRY_VERIFY_WITH_TIMEOUT(box.startLines() == 1, 20000);
        // On Unix kill() sends SIGKILL, which cannot be handled, so the program has no chance to
        // remove its marker.
        victim.kill();
        QVERIFY(victim.waitForFinished(10000));
        QVERIFY(QFile::exists(box.marker())); // left behind

        QProcess next;
        Start(next, box);
        // The log still holds the victim's line, so the new start is the second one.
        QTRY_VERIFY_WITH_TIMEOUT(box.startLines() == 2, 20000);
        QCOMPARE(next.state(), QProcess::Running);
        ::kill(pid_t(next.processId()), SIGINT);
        QVERIFY(next.waitForFinished(20000));
        QVERIFY(!QFile::exists(box.marker()));
    }

    void ofTwoRacingStartsExactlyOneRuns()
    {
        Sandbox box;
        QProcess a, b;
        Start(a, box);
        Start(b, box);
        // Either process may win, so the wait ends as soon as one of them has stopped.
        QTRY_VERIFY_WITH_TIMEOUT(a.state() == QProcess::NotRunning || b.state() == QProcess::NotRunning, 20000);
        // Leaves time for the other one to stop as well, which would show that both had given way.
        QTest::qWait(500);
        QCOMPARE(int(a.state() == QProcess::Running) + int(b.state() == QProcess::Running), 1);
        QProcess &runner = a.state() == QProcess::Running ? a : b;
        ::kill(pid_t(runner.processId()), SIGTERM);
        QVERIFY(runner.waitForFinished(20000));
    }

    // The folder of the marker: TMP, else TMPDIR, else TEMP, else /tmp.
    void markerFolder_data()
    {
        // An empty column means the variable is not set at all.
        QTest::addColumn<QString>("tmp");
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("TMP wins") << "/a" << "/b" << "/c" << "/a";
        QTest::newRow("TMPDIR next") << "" << "/b" << "/c" << "/b";
        QTest::newRow("TEMP last") << "" << "" << "/c" << "/c";
        QTest::newRow("none") << "" << "" << "" << "/tmp";
    }
    void markerFolder()
    {
        QFETCH(QString, tmp);
        QFETCH(QString, tmpdir);
        QFETCH(QString, temp);
        QFETCH(QString, expected);
        // The variables belong to the whole test process, so the values are saved before the first
        // change. An unset one is read as empty, and set() then unsets it again.
        const QByteArray saved[3] = {qgetenv("TMP"), qgetenv("TMPDIR"), qgetenv("TEMP")};
        auto set = [](const char *name, const QString &v) {
            if (v.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, v.toUtf8());
        };
        set("TMP", tmp);
        set("TMPDIR", tmpdir);
        set("TEMP", temp);
        QCOMPARE(InstanceLockPath(), expected + QStringLiteral("/MyUniqueApplicationName.lock"));
        set("TMP", QString::fromUtf8(saved[0]));
        set("TMPDIR", QString::fromUtf8(saved[1]));
        set("TEMP", QString::fromUtf8(saved[2]));
    }

    // With a folder that does not exist no lock can be taken, and releasing after that failure
    // must be harmless.
    void unwritableFolderRunsWithoutMarker()
    {
        const QByteArray saved = qgetenv("TMP");
        qputenv("TMP", "/nonexistent/folder");
        QCOMPARE(AcquireInstanceLock(), false);
        ReleaseInstanceLock();
        qputenv("TMP", saved);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
