/*
 * Checks reading a whole file and replacing one atomically, each in a form that throws and a form
 * that returns a result and fills an error text. Every test works in its own temporary folder and
 * looks at what is on disk afterwards, including stray files. Failures are provoked from the
 * writer callback and from the path, and the old contents must survive both. A test observer also
 * shows when the folder is flushed in relation to the rename.
 */
#include "system/SafeFile.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {
// Carried through the test table as an int. NoFolder stands for both path failures: a parent that
// does not exist and a parent that is a regular file.
enum TFailure { ShortWrite, WriterThrows, NoFolder };
} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void writtenFileReadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.bin"));
        // The explicit length 12 keeps the embedded zero byte: 5 + 1 + 4 + 2. A plain literal
        // would stop after "first". The CR LF pair would expose any newline translation.
        const QByteArray bytes = QByteArray("first\0line\r\n", 12) + QByteArray(200000, 'x');
        WriteFileAtomically(path, bytes);
        QCOMPARE(ReadWholeFile(path), bytes);

        // Replacing, in pieces through a writer.
        QString error;
        // The writer's return value decides success, so it checks that both pieces were taken in
        // full. The 4 bytes replace 200012, so a leftover tail would show in the comparison.
        QVERIFY(TryWriteFileAtomically(
            path, [](QIODevice &file) { return file.write("ab") == 2 && file.write("cd") == 2; },
            &error));
        QCOMPARE(TryReadWholeFile(path), std::optional<QByteArray>("abcd"));
        QCOMPARE(error, QString());

        // Empty contents must give an empty file, which reads back as an empty array and not as a
        // failure.
        WriteFileAtomically(path, QByteArray());
        QCOMPARE(ReadWholeFile(path), QByteArray());
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("data.bin")});
    }

    // After the rename the folder is flushed: once per write, with the new file already under its
    // name; a write that fails flushes nothing, and a folder that is gone fails the flush.
    void folderFlushedAfterTheRename()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.bin"));
        WriteFileAtomically(path, "old");
        QStringList flushed;
        // Installed after the first write, so that the flush for "old" is not recorded.
        SetFolderSyncObserverForTesting([&](const QString &folder, bool ok) {
            // Reads the file during the flush itself: "new" here proves that the rename has
            // already happened.
            flushed << folder + (ok ? QStringLiteral(" ok ") : QStringLiteral(" failed "))
                    + QString::fromLatin1(TryReadWholeFile(path).value_or("?"));
        });
        WriteFileAtomically(path, "new");
        QVERIFY(!TryWriteFileAtomically(dir.filePath(QStringLiteral("missing/x")), "x"));
        QVERIFY(!SyncFolder(dir.filePath(QStringLiteral("missing"))));
        SetFolderSyncObserverForTesting({});
        // Only two entries: the write into the missing folder adds none, and the "failed" one
        // comes from calling SyncFolder directly.
        QCOMPARE(flushed,
                 (QStringList{QDir(dir.path()).absolutePath() + QStringLiteral(" ok new"),
                              dir.filePath(QStringLiteral("missing"))
                                  + QStringLiteral(" failed new")}));
    }

    // A write that fails at any stage reports why and leaves the old file as it was.
    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("failure");
        QTest::newRow("writer falls short") << QStringLiteral("old.txt") << int(ShortWrite);
        QTest::newRow("writer throws") << QStringLiteral("old.txt") << int(WriterThrows);
        QTest::newRow("missing folder") << QStringLiteral("missing/old.txt") << int(NoFolder);
        // Here the old file itself stands where a folder is needed, and it must still come through
        // unchanged.
        QTest::newRow("parent is a file") << QStringLiteral("old.txt/inner.txt") << int(NoFolder);
    }

    void failedWriteKeepsOldFile()
    {
        QFETCH(QString, name);
        QFETCH(int, failure);
        QTemporaryDir dir;
        const QString old = dir.filePath(QStringLiteral("old.txt"));
        QVERIFY(WriteAll(old, "old contents"));
        const QString path = dir.filePath(name);

        QString error;
        if (failure == WriterThrows) {
            // The writer's exception has to reach the caller and not turn into a false result.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                     (void)
                                         TryWriteFileAtomically(path, [](QIODevice &file) -> bool {
                                             file.write("new");
                                             throw std::runtime_error("source unreadable");
                                         }));
        } else if (failure == ShortWrite) {
            QVERIFY(!TryWriteFileAtomically(
                path,
                [](QIODevice &file) {
                    // The bytes are written, but the returned false alone must make the whole
                    // write fail.
                    file.write("new");
                    return false;
                },
                &error));
        } else {
            QVERIFY(!TryWriteFileAtomically(path, QByteArrayLiteral("new"), &error));
            QVERIFY(!error.isEmpty());
            try {
                // The throwing form must fail on the same path, with a message that begins with
                // the path and a colon.
                WriteFileAtomically(path, QByteArrayLiteral("new"));
                QFAIL("no exception");
            } catch (const std::runtime_error &e) {
                QVERIFY2(QString::fromUtf8(e.what()).startsWith(path + QStringLiteral(": ")),
                         e.what());
            }
        }
        QCOMPARE(ReadWholeFile(old), QByteArray("old contents"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("old.txt")});
    }

    void unreadableFileFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QStringLiteral("missing.txt");
        QTest::newRow("folder") << QStringLiteral("folder");
    }

    void unreadableFileFails()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QString path = dir.filePath(name);

        QString error;
        // nullopt sets a failed read apart from an empty file, which gives an empty array.
        QCOMPARE(TryReadWholeFile(path, &error), std::nullopt);
        QVERIFY(!error.isEmpty());
        try {
            ReadWholeFile(path);
            QFAIL("no exception");
        } catch (const std::runtime_error &e) {
            // Both forms must give the same reason; the exception only puts the path in front.
            QCOMPARE(QString::fromUtf8(e.what()), path + QStringLiteral(": ") + error);
        }
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_SafeFile.moc"
