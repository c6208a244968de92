// Replacing a file on a real FTP server (tests/servers/ftp_server.py, whose users each bring one
// fault): never two uploads in one temporary file, never a moment where a refused rename costs the
// only copy, never a file replaced that changed since it was read, and a file that changed right
// after the rename reported.
#include "net/FtpClient.h"
#include "system/LogHelper.h"
#include "tests/common/TestEnv.h"
#include "tests/net/NetTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <future>
#include <memory>

namespace {

QByteArray Lines(const QString &prefix, int count)
{
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += QStringLiteral("2\t%1 %2\t05/04/2026\t\t\n").arg(prefix).arg(i).toUtf8();
    return bytes;
}

// How a call ended, as a word to compare; the message goes to the test output.
QString Outcome(const std::function<void()> &call)
{
    try {
        call();
        return QStringLiteral("done");
    } catch (const EFtpReadBackDiffers &e) {
        qInfo("%s", e.what());
        return QStringLiteral("read back differs");
    } catch (const EFtpRemoteChanged &e) {
        qInfo("%s", e.what());
        return QStringLiteral("remote changed");
    } catch (const EFtpError &e) {
        qInfo("%s", e.what());
        return QStringLiteral("failed");
    }
}

bool SetModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(time, QFileDevice::FileModificationTime);
}

QDateTime Modified(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.fileTime(QFileDevice::FileModificationTime)
                                          : QDateTime();
}

} // namespace

class TestFtpUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY2(m_server.Start(QStringLiteral("ftp_server.py"), {m_root.path()}),
                 qPrintable(m_server.errors()));
    }

    void init()
    {
        m_home = std::make_unique<TempHome>();
        ResetLogPathForTesting();
        m_dir = QStringLiteral("case%1").arg(++m_case);
        QVERIFY(QDir(m_root.path()).mkpath(m_dir));
    }

    void cleanup() { m_home.reset(); }

    // Installation A has uploaded its file and waits (held by the server) before its check and
    // rename; B downloads, uploads and renames in meanwhile. A must then find the file changed,
    // rename nothing and take its temporary file away: the server holds exactly B's file.
    void concurrentUploadsNeverMix()
    {
        QVERIFY(WriteAll(Remote(), Lines(QStringLiteral("Old"), 2)));
        TFtpFileState stateA;
        const QByteArray seenA = FtpDownload(Target(QStringLiteral("waiter")),
                                             QStringLiteral("tasks.tsv"), Quick(), &stateA);
        const QByteArray mineA = Lines(QStringLiteral("Installation A"), 40);
        QVERIFY(WriteAll(Remote(QStringLiteral("wait.hold")), ""));
        TFtpOptions patient;
        patient.ResponseTimeoutMs = 60000; // A's replies wait for B's whole save
        auto a = std::async(std::launch::async, [&] {
            return Outcome([&] {
                FtpUploadReplacing(Target(QStringLiteral("waiter")), QStringLiteral("tasks.tsv"),
                                   mineA, patient, &stateA, &seenA);
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Remote(QStringLiteral("wait.held"))), 30000);
        // A's temporary file is on the server, whole.
        const QString partA = QString::fromUtf8(ReadAll(Remote(QStringLiteral("wait.held"))));
        QCOMPARE(ReadAll(Remote(partA)), mineA);

        TFtpFileState stateB;
        const QByteArray seenB = FtpDownload(Target(QStringLiteral("alice")),
                                             QStringLiteral("tasks.tsv"), Quick(), &stateB);
        const QByteArray mineB = Lines(QStringLiteral("Installation B"), 3);
        QCOMPARE(Outcome([&] {
                     FtpUploadReplacing(Target(QStringLiteral("alice")),
                                        QStringLiteral("tasks.tsv"), mineB, Quick(), &stateB,
                                        &seenB);
                 }),
                 QStringLiteral("done"));
        // B's upload went to a name of its own: A's file is untouched.
        QCOMPARE(ReadAll(Remote(partA)), mineA);
        QVERIFY(WriteAll(Remote(QStringLiteral("wait.go")), ""));
        QCOMPARE(a.get(), QStringLiteral("remote changed"));
        QCOMPARE(ReadAll(Remote()), mineB);
        QCOMPARE(Files(), (QStringList{"tasks.tsv", "wait.held"}));
    }

    // The same with the two uploads really overlapping: A trickles its file up while B saves.
    // Whichever renames first wins; the other finds the file changed. Never a mix of both.
    void overlappingUploadsNeverMix()
    {
        QVERIFY(WriteAll(Remote(), Lines(QStringLiteral("Old"), 2)));
        TFtpFileState stateA, stateB;
        const QByteArray seenA = FtpDownload(Target(QStringLiteral("slowup")),
                                             QStringLiteral("tasks.tsv"), Quick(), &stateA);
        const QByteArray seenB = FtpDownload(Target(QStringLiteral("alice")),
                                             QStringLiteral("tasks.tsv"), Quick(), &stateB);
        const QByteArray mineA = Lines(QStringLiteral("Installation A"), 1000); // about 2 s
        const QByteArray mineB = Lines(QStringLiteral("Installation B"), 3);
        auto a = std::async(std::launch::async, [&] {
            return Outcome([&] {
                FtpUploadReplacing(Target(QStringLiteral("slowup")), QStringLiteral("tasks.tsv"),
                                   mineA, Quick(), &stateA, &seenA);
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(Files().size() > 1, 30000); // A's upload has begun
        const QString b = Outcome([&] {
            FtpUploadReplacing(Target(QStringLiteral("alice")), QStringLiteral("tasks.tsv"), mineB,
                               Quick(), &stateB, &seenB);
        });
        const QStringList outcomes = {a.get(), b};
        const QByteArray remote = ReadAll(Remote());
        QVERIFY(remote == mineA || remote == mineB);
        QCOMPARE(outcomes,
                 remote == mineA ? (QStringList{"done", "remote changed"})
                                 : (QStringList{"remote changed", "done"}));
        QCOMPARE(Files(), QStringList{QStringLiteral("tasks.tsv")});
    }

    // A remote file that changed since the download is never replaced, also where size and time
    // stay the same (the bytes are compared where the server's times are whole seconds or
    // minutes); the temporary file goes.
    void changedRemoteIsNotReplaced_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("change");
        QTest::newRow("same size, same second") << "alice"
                                                << "same size";
        QTest::newRow("same size, minute times") << "coarse"
                                                 << "same size";
        QTest::newRow("a line added") << "alice"
                                      << "longer";
        QTest::newRow("deleted") << "alice"
                                 << "deleted";
        QTest::newRow("appeared where none was") << "alice"
                                                 << "appeared";
    }

    void changedRemoteIsNotReplaced()
    {
        QFETCH(QString, user);
        QFETCH(QString, change);
        const QByteArray old = Lines(QStringLiteral("Old"), 3);
        if (change != QLatin1String("appeared"))
            QVERIFY(WriteAll(Remote(), old));
        TFtpFileState state;
        QByteArray seen;
        try {
            seen = FtpDownload(Target(user), QStringLiteral("tasks.tsv"), Quick(), &state);
        } catch (const EFtpFileMissing &) {
        }
        QCOMPARE(state.Exists, change != QLatin1String("appeared"));

        QByteArray now = old;
        if (change == QLatin1String("same size")) {
            const QDateTime time = Modified(Remote());
            now.replace("Old 2", "Mod 2");
            QVERIFY(WriteAll(Remote(), now));
            QVERIFY(SetModified(Remote(), time));
        } else if (change == QLatin1String("longer")) {
            now += Lines(QStringLiteral("Other"), 1);
            QVERIFY(WriteAll(Remote(), now));
        } else if (change == QLatin1String("deleted")) {
            now.clear();
            QVERIFY(QFile::remove(Remote()));
        } else {
            now = Lines(QStringLiteral("Other"), 1);
            QVERIFY(WriteAll(Remote(), now));
        }
        QCOMPARE(Outcome([&] {
                     FtpUploadReplacing(Target(user), QStringLiteral("tasks.tsv"),
                                        Lines(QStringLiteral("Mine"), 2), Quick(), &state, &seen);
                 }),
                 QStringLiteral("remote changed"));
        QCOMPARE(ReadAll(Remote()), now);
        QCOMPARE(Files(),
                 change == QLatin1String("deleted") ? QStringList()
                                                    : QStringList{QStringLiteral("tasks.tsv")});
    }

    // A server that will not rename onto an existing name gets the new file all the same: the
    // old one is moved aside, the new one renamed in, the old one deleted. Where it may not
    // delete either, the kept copy stays and a Warning says so; the upload stands.
    void renameOntoExistingNameRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("deleteRefused");
        QTest::newRow("no rename onto a name") << "noclobber" << false;
        QTest::newRow("no rename onto a name, no delete") << "keeper" << true;
    }

    void renameOntoExistingNameRefused()
    {
        QFETCH(QString, user);
        QFETCH(bool, deleteRefused);
        const QByteArray old = Lines(QStringLiteral("Old"), 2);
        QVERIFY(WriteAll(Remote(), old));
        TFtpFileState state;
        const QByteArray seen = FtpDownload(Target(user), QStringLiteral("tasks.tsv"), Quick(),
                                            &state);
        const QByteArray mine = Lines(QStringLiteral("New"), 3);
        QCOMPARE(Outcome([&] {
                     FtpUploadReplacing(Target(user), QStringLiteral("tasks.tsv"), mine, Quick(),
                                        &state, &seen);
                 }),
                 QStringLiteral("done"));
        QCOMPARE(ReadAll(Remote()), mine);
        const QStringList files = Files();
        if (!deleteRefused) {
            QCOMPARE(files, QStringList{QStringLiteral("tasks.tsv")});
            QCOMPARE(LogCount("refused to delete"), 0);
        } else {
            QCOMPARE(files.size(), 2);
            QVERIFY(files.at(1).endsWith(QStringLiteral(".old")));
            QCOMPARE(ReadAll(Remote(files.at(1))), old);
            QCOMPARE(LogCount("[WARNING] FTP: 127.0.0.1 refused to delete " + files.at(1).toUtf8()),
                     1);
        }
    }

    // A rename the server refuses, whichever way round, fails the upload and leaves the server
    // as it was: the old file in place, no temporary or kept file.
    void refusedRenameLeavesTheServerAsItWas_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("no renames at all") << "norename";
        QTest::newRow("every RNTO refused") << "nornto";
        QTest::newRow("the new file may not be renamed: the old one goes back") << "stuckpart";
        // The server cuts the uploaded file: it is not renamed in.
        QTest::newRow("temporary file of the wrong size") << "shortstore";
    }

    void refusedRenameLeavesTheServerAsItWas()
    {
        QFETCH(QString, user);
        const QByteArray old = Lines(QStringLiteral("Old"), 2);
        QVERIFY(WriteAll(Remote(), old));
        TFtpFileState state;
        const QByteArray seen = FtpDownload(Target(user), QStringLiteral("tasks.tsv"), Quick(),
                                            &state);
        QCOMPARE(Outcome([&] {
                     FtpUploadReplacing(Target(user), QStringLiteral("tasks.tsv"),
                                        Lines(QStringLiteral("New"), 3), Quick(), &state, &seen);
                 }),
                 QStringLiteral("failed"));
        QCOMPARE(ReadAll(Remote()), old);
        QCOMPARE(Files(), QStringList{QStringLiteral("tasks.tsv")});
    }

    // Another installation's rename landing right after this one's is reported with what the
    // server holds now, so the caller merges that before keeping anything as the server's copy.
    void fileChangedRightAfterTheRenameIsReported()
    {
        QVERIFY(WriteAll(Remote(), Lines(QStringLiteral("Old"), 2)));
        TFtpFileState state;
        const QByteArray seen = FtpDownload(Target(QStringLiteral("overtaker")),
                                            QStringLiteral("tasks.tsv"), Quick(), &state);
        const QByteArray theirs = Lines(QStringLiteral("Theirs"), 4);
        QVERIFY(WriteAll(Remote(QStringLiteral("overtake.tsv")), theirs));
        TFtpFileState carriedState;
        QByteArray carriedBytes;
        try {
            FtpUploadReplacing(Target(QStringLiteral("overtaker")), QStringLiteral("tasks.tsv"),
                               Lines(QStringLiteral("Mine"), 1), Quick(), &state, &seen);
            QFAIL("the changed file was not reported");
        } catch (const EFtpReadBackDiffers &e) {
            carriedState = e.State;
            carriedBytes = e.Bytes;
        }
        QCOMPARE(carriedBytes, theirs);
        QVERIFY(carriedState.Exists);
        QCOMPARE(carriedState.Size, QByteArray::number(theirs.size()));
        QCOMPARE(Files(), QStringList{QStringLiteral("tasks.tsv")});
        // What it carries is what the next upload can be checked against, without a download.
        const QByteArray mine = Lines(QStringLiteral("Merged"), 5);
        TFtpFileState after;
        QCOMPARE(Outcome([&] {
                     after = FtpUploadReplacing(Target(QStringLiteral("alice")),
                                                QStringLiteral("tasks.tsv"), mine, Quick(),
                                                &carriedState, &carriedBytes);
                 }),
                 QStringLiteral("done"));
        QCOMPARE(ReadAll(Remote()), mine);
        QCOMPARE(after.Size, QByteArray::number(mine.size()));
    }

    // A successful upload deletes what failed uploads left: our temporary files older than ten
    // minutes, our kept copies older than a day, and the fixed temporary name of earlier
    // versions. Younger ones may belong to an upload under way elsewhere; other files stay.
    void leftoversOfFailedUploadsAreDeleted()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        struct TLeftover {
            const char *name;
            qint64 ageSeconds;
            bool deleted;
        };
        const TLeftover leftovers[] = {
            {"tasks.tsv.00112233445566aa.part", 2 * 3600, true},
            {"tasks.tsv.00112233445566bb.part", 60, false},
            {"tasks.tsv.00112233445566cc.old", 2 * 86400, true},
            {"tasks.tsv.00112233445566dd.old", 2 * 3600, false},
            {"tasks.tsv.part", 0, true},
            {"notes.tsv.00112233445566ee.part", 2 * 3600, false},
            {"tasks.tsv.backup", 2 * 86400, false},
        };
        QStringList expected{QStringLiteral("tasks.tsv")};
        for (const TLeftover &leftover : leftovers) {
            const QString name = QString::fromLatin1(leftover.name);
            QVERIFY(WriteAll(Remote(name), "half a fi"));
            QVERIFY(SetModified(Remote(name), now.addSecs(-leftover.ageSeconds)));
            if (!leftover.deleted)
                expected << name;
        }
        const QByteArray mine = Lines(QStringLiteral("Mine"), 2);
        QCOMPARE(Outcome([&] {
                     FtpUploadReplacing(Target(QStringLiteral("alice")),
                                        QStringLiteral("tasks.tsv"), mine, Quick());
                 }),
                 QStringLiteral("done"));
        QCOMPARE(ReadAll(Remote()), mine);
        expected.sort();
        QCOMPARE(Files(), expected);
        QCOMPARE(LogCount("left by an earlier upload"), 3);
    }

private:
    static TFtpOptions Quick() { return TFtpOptions(); }
    TFtpTarget Target(const QString &user) const
    {
        return TFtpTarget{m_server.address(), m_dir, user, QStringLiteral("secret")};
    }
    QString Remote(const QString &name = QStringLiteral("tasks.tsv")) const
    {
        return m_root.filePath(m_dir + u'/' + name);
    }
    QStringList Files() const
    {
        return QDir(m_root.filePath(m_dir)).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir m_root;
    TPythonServer m_server;
    std::unique_ptr<TempHome> m_home;
    QString m_dir;
    int m_case = 0;
};

QTEST_GUILESS_MAIN(TestFtpUpload)
#include "tst_FtpUpload.moc"
