/*
 * Checks that one user gets one running instance, mostly by starting the real program and watching
 * it from outside: the number of start lines in its log, its exit state and whether the marker
 * file exists. Two tests instead call the lock functions in this process and change its own
 * environment for that. Sandboxes are declared before the processes, so when a check fails the
 * QProcess destructors kill the children before their folders are removed.
 */
#include "app/SingleIstanceHelper.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// Runs the real program with a private home and temporary folder.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    // Home and temporary folder are separate, so a test can tell a marker in the shared place from
    // one in the user's own folders. Creating it also redirects HOME of the test process, through
    // TempHome.
    struct Sandbox {
        TempHome home;
        QTemporaryDir tmp;
        QString marker() const
        {
            return tmp.path() + QStringLiteral("/MyUniqueApplicationName.lock");
        }
        QProcessEnvironment env() const
        {
            // Starts from the current environment, so XDG_DATA_HOME, already redirected by
            // TempHome, is passed on too. TMP is looked up before TMPDIR and TEMP, so inherited
            // values of those two do not matter.
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("HOME"), home.path());
            e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
            e.insert(QStringLiteral("TMP"), tmp.path());
            e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            // No network and no session services for these runs.
            e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=/nonexistent"));
            e.insert(QStringLiteral("http_proxy"), QStringLiteral("http://127.0.0.1:9"));
            return e;
        }
        int startLines() const
        {
            // Counts over the whole log, so starts in one sandbox add up. A log that does not
            // exist yet reads as empty and gives 0, which makes this fit for polling.
            return int(ReadAll(home.logFile()).count("[INFO] Start logging"));
        }
    };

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
        // The start line shows that the first instance is past its check. Without this wait the
        // second could win the race and the roles would be swapped.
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
        // An unhandled SIGTERM would count as a crash exit, so this shows that the program turned
        // the signal into an ordinary quit.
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
        // On Unix this sends SIGKILL, which cannot be caught, so the program gets no chance to
        // remove its marker.
        victim.kill();
        QVERIFY(victim.waitForFinished(10000));
        QVERIFY(QFile::exists(box.marker())); // left behind

        QProcess next;
        Start(next, box);
        // Two lines: one from the victim and one from this start, as both write to the same log.
        QTRY_VERIFY_WITH_TIMEOUT(box.startLines() == 2, 20000);
        QCOMPARE(next.state(), QProcess::Running);
        ::kill(pid_t(next.processId()), SIGINT);
        // SIGINT must lead to the same tidy end as SIGTERM, and the marker goes although an
        // earlier instance had left it there.
        QVERIFY(next.waitForFinished(20000));
        QVERIFY(!QFile::exists(box.marker()));
    }

    void ofTwoRacingStartsExactlyOneRuns()
    {
        Sandbox box;
        QProcess a, b;
        Start(a, box);
        Start(b, box);
        // Either one may win, so the wait ends with whichever stops first.
        QTRY_VERIFY_WITH_TIMEOUT(a.state() == QProcess::NotRunning
                                     || b.state() == QProcess::NotRunning,
                                 20000);
        // The one that gave way ended quietly; the other has begun its log, so it is past the
        // check and stays.
        QProcess &loser = a.state() == QProcess::NotRunning ? a : b;
        QProcess &runner = &loser == &a ? b : a;
        QCOMPARE(loser.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(box.startLines() == 1, 20000);
        QCOMPARE(runner.state(), QProcess::Running);
        ::kill(pid_t(runner.processId()), SIGTERM);
        QVERIFY(runner.waitForFinished(20000));
    }

    // The folder of the marker: TMP, else TMPDIR, else TEMP, else /tmp.
    // clang-format off
    void markerFolder_data()
    {
        // An empty cell means that the variable is unset. Each row takes away the winner of the
        // row before: with TMP gone, "/b" from TMPDIR is expected although TEMP holds "/c".
        QTest::addColumn<QString>("tmp");
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("TMP wins") << "/a" << "/b" << "/c" << "/a";
        QTest::newRow("TMPDIR next") << "" << "/b" << "/c" << "/b";
        QTest::newRow("TEMP last") << "" << "" << "/c" << "/c";
        QTest::newRow("none") << "" << "" << "" << "/tmp";
    }
    // clang-format on
    void markerFolder()
    {
        QFETCH(QString, tmp);
        QFETCH(QString, tmpdir);
        QFETCH(QString, temp);
        QFETCH(QString, expected);
        // An unset variable is saved as an empty array, which set() turns back into an unset one
        // at the end.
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

    // A marker in the temporary folder that this user cannot use (another user's, or no file at
    // all) leaves this user's instances to a marker of their own, with one Info line.
    void markerNotOursUsesOwn_data()
    {
        // "folder" puts a directory at the marker's path, "nobody's" a file handed to uid 65534,
        // and "root's" a file that stays with root while the program runs as 65534. runtimeDir
        // decides where the own marker is expected.
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("runtimeDir");
        QTest::addColumn<bool>("asNobody"); // the program runs as an unprivileged user
        QTest::newRow("a folder of that name, own marker in the runtime folder")
            << "folder" << true << false;
        QTest::newRow("a folder of that name, own marker in the data folder")
            << "folder" << false << false;
        QTest::newRow("a marker given to another user") << "nobody's" << true << false;
        QTest::newRow("another user's marker, started unprivileged") << "root's" << true << true;
    }
    void markerNotOursUsesOwn()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, runtimeDir);
        QFETCH(bool, asNobody);
        // The same number appears as text in the chown and setpriv arguments below; keep them
        // equal.
        constexpr uid_t kNobody = 65534;
        if (obstacle != QLatin1String("folder") && ::geteuid() != 0)
            QSKIP("markers of two users need root to arrange");
        Sandbox box;
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (obstacle == QLatin1String("folder")) {
            // A directory cannot be opened for writing as a file, not even by root, so this row
            // needs no second user.
            QVERIFY(QDir().mkdir(box.marker()));
        } else {
            // The shared folder as /tmp is: sticky and writable by all.
            QVERIFY(::chmod(QFile::encodeName(box.tmp.path()).constData(), 01777) == 0);
            // The file starts out as root's, since these rows run as root; only the "nobody's" row
            // gives it away.
            QVERIFY(WriteAll(box.marker(), QByteArray()));
            if (obstacle == QLatin1String("nobody's"))
                QVERIFY(::chown(QFile::encodeName(box.marker()).constData(), kNobody, kNobody)
                        == 0);
        }
        if (asNobody) {
            // Both folders were made by root and are closed to others, so the unprivileged program
            // could write neither its log nor its marker without this.
            for (const QString &path : {box.home.path(), runtime.path()})
                QCOMPARE(QProcess::execute(QStringLiteral("chown"),
                                           {QStringLiteral("-R"), QStringLiteral("65534:65534"),
                                            path}),
                         0);
        }
        QProcessEnvironment env = box.env();
        // Removing it matters, because a desktop session usually has it set and the copied
        // environment would pass it on.
        if (runtimeDir)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        else
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const QString own = (runtimeDir ? runtime.path() : box.home.dataFolder())
            + QStringLiteral("/MyUniqueApplicationName.lock");
        auto start = [&](QProcess &p) {
            p.setProcessEnvironment(env);
            if (asNobody) {
                // setpriv replaces itself with the program, so processId() is the program's own
                // and the SIGTERM below reaches it.
                p.setProgram(QStringLiteral("setpriv"));
                p.setArguments({QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                QStringLiteral(TIDORA_EXECUTABLE)});
            } else {
                p.setProgram(QStringLiteral(TIDORA_EXECUTABLE));
            }
            p.start();
            return p.waitForStarted();
        };

        QProcess first;
        QVERIFY(start(first));
        QTRY_VERIFY_WITH_TIMEOUT(box.startLines() == 1, 20000);
        QVERIFY(QFile::exists(own));
        // Begins at the level, so the time stamp before it does not matter.
        const QByteArray notice = "[INFO] The single-instance marker "
            + QFile::encodeName(box.marker())
            + " belongs to another user or cannot be opened; using " + QFile::encodeName(own)
            + '\n';
        QTRY_COMPARE_WITH_TIMEOUT(ReadAll(box.home.logFile()).count(notice), 1, 20000);

        // The same user's second start is refused by the own marker.
        QProcess second;
        QVERIFY(start(second));
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        // Still one start line: the refused instance ended before logging any.
        QCOMPARE(box.startLines(), 1);
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!QFile::exists(own));
        QVERIFY(QFileInfo::exists(box.marker())); // the other one's marker is left alone
        // Neither the second start nor the quit repeated the notice.
        QCOMPARE(ReadAll(box.home.logFile()).count(notice), 1);
    }

    void unwritableFolderRunsWithoutMarker()
    {
        const QByteArray saved = qgetenv("TMP");
        qputenv("TMP", "/nonexistent/folder");
        QCOMPARE(AcquireInstanceLock(), false);
        // Called right after the false result, so releasing has to cope with a folder that could
        // not be used.
        ReleaseInstanceLock();
        qputenv("TMP", saved);
    }
};

// The test itself needs no display; the children get the offscreen platform from env().
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
