// A process that saves the task file over and over is killed (SIGKILL) at random moments: the
// task file left behind is always one whole save, the previous one or the next, and every backup
// is a whole copy of one.
#include "tests/common/TestEnv.h"
#include "tests/reliability/Generations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>

namespace {

int EnvInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The leftovers of a write that was cut: a save through a temporary file leaves one behind.
QStringList TemporaryFiles(const QDir &dir)
{
    return dir.entryList({QStringLiteral("tasks*.tsv.*")}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedWhileSavingLosesNothing()
    {
        TempHome home;
        const QString folder = home.dataFolder();
        const QString taskFile = folder + QStringLiteral("/tasks.tsv");
        QVERIFY(WriteAll(taskFile, GenerationBytes(0)));
        const QDir dir(folder);

        // A fixed number of kills, the same work in every build: a sanitizer build only takes
        // longer over it.
        const int rounds = EnvInt("TIDORA_CRASH_ROUNDS", 300);
        const quint32 seed = quint32(
            EnvInt("TIDORA_CRASH_SEED", int(QRandomGenerator::global()->generate() >> 1)));
        QRandomGenerator random(seed);
        qInfo("%d rounds, seed %u (TIDORA_CRASH_SEED repeats a run)", rounds, seed);

        int lastGeneration = 0;
        int killsInSave = 0;
        int leftovers = 0;
        QSet<QString> backupsSeen;
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < rounds; ++round) {
            QProcess saver;
            saver.setProgram(QStringLiteral(TIDORA_SAVE_LOOP));
            saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            saver.start();
            QVERIFY2(saver.waitForReadyRead(10000), "the save loop did not start");
            // Up to a few saves' time: the kill lands anywhere in load, backup, write or rename.
            QThread::usleep(random.bounded(40000u));
            saver.kill();
            QVERIFY(saver.waitForFinished(10000));
            QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
            const QByteArray marks = saver.readAllStandardOutput().trimmed();
            if (marks.endsWith('s'))
                ++killsInSave;

            const QByteArray bytes = ReadAll(taskFile);
            const int generation = MatchGeneration(bytes);
            QVERIFY2(generation >= 0,
                     qPrintable(QStringLiteral("round %1: tasks.tsv is not a whole save (%2 bytes)")
                                    .arg(round)
                                    .arg(bytes.size())));
            // The old content or the new one, never an older one.
            QVERIFY2(generation >= lastGeneration,
                     qPrintable(QStringLiteral("round %1").arg(round)));
            lastGeneration = generation;

            const QStringList backups = dir.entryList({QStringLiteral("tasks_*.tsv")}, QDir::Files);
            QVERIFY2(backups.size() <= 32, qPrintable(backups.join(u' ')));
            for (const QString &name : backups) {
                QVERIFY2(MatchGeneration(ReadAll(dir.filePath(name))) >= 0,
                         qPrintable(QStringLiteral("round %1: backup %2 is not a whole copy")
                                        .arg(round)
                                        .arg(name)));
                backupsSeen.insert(name);
            }

            // A kill between naming the new file and renaming it leaves its temporary behind; it is
            // no backup and never read. Cleared so the next round counts its own.
            for (const QString &name : TemporaryFiles(dir)) {
                ++leftovers;
                QVERIFY(QFile::remove(dir.filePath(name)));
            }
        }
        qInfo("%d kills, %d of them inside a save, %d saves completed, %d temporary files left, "
              "%lld backup names, %lld ms",
              rounds, killsInSave, lastGeneration, leftovers, qint64(backupsSeen.size()),
              clock.elapsed());
        // The kills must have landed in the middle of saves for the test to mean anything.
        QVERIFY2(lastGeneration >= rounds / 10, "too few saves between the kills");
        QVERIFY2(killsInSave >= rounds / 3, "too few kills landed inside a save");
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_CrashSafety.moc"
