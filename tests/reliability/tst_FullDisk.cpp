// Writes that fail as on a full disk: the task file with its backup, the settings file and the
// log. What was on disk stays whole, the failure is reported as the user expects, and the
// program goes on (the next save after room is made succeeds).
#include "tests/common/FileSizeLimit.h"
#include "tests/common/TestEnv.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/reliability/Generations.h"

#include "model/AutoSave.h"
#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "model/TaskWriter.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"

#include <QDir>
#include <QMap>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

const QDateTime kMoment(QDate(2026, 4, 5), QTime(9, 30, 0));

QStringList Names(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

int CountStarting(const QStringList &lines, const QString &prefix)
{
    return int(std::count_if(lines.cbegin(), lines.cend(),
                             [&prefix](const QString &line) { return line.startsWith(prefix); }));
}

// Every line of the file ends with a line feed and starts with a time stamp.
bool WholeLogLines(const QByteArray &bytes)
{
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        return false;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!QDateTime::fromString(QString::fromUtf8(lines[i].left(23)),
                                   QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                 .isValid())
            return false;
    }
    return true;
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
    }
    void init()
    {
        ClearUndoStack();
        ResetSettingsSessionForTesting();
    }

    // Generation 0 makes a big file and generation 6 a bigger one; "short" files stay inside the
    // write buffer until the file is closed, where a failure is easiest to miss.
    void taskFileSave_data()
    {
        QTest::addColumn<QByteArray>("oldBytes");
        QTest::addColumn<QByteArray>("newBytes");
        QTest::addColumn<qint64>("limit");
        const QByteArray big = GenerationBytes(0);
        const QByteArray bigger = GenerationBytes(6);
        const qint64 between = (big.size() + bigger.size()) / 2;
        const QByteArray header("#tidora dates=dd/MM/yyyy\n");
        const QByteArray oldLines("1\tudienza\t05/04/2026\t\t\n");
        const QByteArray newLines(
            "1\tudienza\t05/04/2026\t\t\n2\tmemoria\t06/04/2026\t01/04/2026\t\n");
        const QByteArray shortOld = header + oldLines;
        const QByteArray shortNew = header + newLines;
        QTest::newRow("both fit") << big << GenerationBytes(1) << between;
        QTest::newRow("backup copy fails, save goes on") << bigger << big << between;
        QTest::newRow("backup made, write fails") << big << bigger << between;
        QTest::newRow("both fail") << bigger << GenerationBytes(13) << between;
        QTest::newRow("short file, write fails")
            << shortOld << shortNew << qint64(shortOld.size() + 4);
        QTest::newRow("short file, both fail")
            << shortNew << header + newLines + oldLines << qint64(shortNew.size() - 4);
    }
    void taskFileSave()
    {
        QFETCH(QByteArray, oldBytes);
        QFETCH(QByteArray, newBytes);
        QFETCH(qint64, limit);
        TempHome home;
        TMessageCapture capture;
        TPinnedClock clock(kMoment);
        const QString folder = GetDataFolder();
        const QString path = GetTasksFilePath();
        const bool backupFits = oldBytes.size() <= limit;
        const bool writeFits = newBytes.size() <= limit;
        QVERIFY(WriteAll(path, oldBytes));
        // Earlier backups, which nothing here may touch.
        QMap<QString, QByteArray> earlier;
        for (int g = 2; g <= 4; ++g) {
            const QString name = BackupFileName(kMoment.addDays(-g));
            earlier[name] = GenerationBytes(g);
            QVERIFY(WriteAll(folder + u'/' + name, earlier[name]));
        }

        TTaskList list;
        for (const QString &line : DecodeTaskLines(newBytes))
            list.Add(TTaskItem::FromLine(line));
        QCOMPARE(EncodeTaskLines(list), newBytes);
        {
            TFileSizeLimit full{rlim_t(limit)};
            SaveTasks(list);
        }

        QCOMPARE(ReadAll(path), writeFits ? newBytes : oldBytes);
        for (auto it = earlier.cbegin(); it != earlier.cend(); ++it)
            QCOMPARE(ReadAll(folder + u'/' + it.key()), it.value());
        const QString backup = BackupFileName(kMoment);
        QCOMPARE(QFile::exists(folder + u'/' + backup), backupFits);
        if (backupFits)
            QCOMPARE(ReadAll(folder + u'/' + backup), oldBytes);
        QCOMPARE(Names(folder, QStringLiteral("tasks*.tsv.*")),
                 QStringList()); // no cut temporary file
        QCOMPARE(capture.shown,
                 writeFits ? QStringList() : QStringList{Cat().sErrorSavingFile + path});
        QCOMPARE(CountStarting(capture.logged, Cat().sErrorBackup), backupFits ? 0 : 1);
        QCOMPARE(CountStarting(capture.logged, Cat().sErrorSavingFile + path), writeFits ? 0 : 1);

        // With room again, the same list saves and loads back.
        clock.AddSecs(1);
        SaveTasks(list);
        QCOMPARE(ReadAll(path), newBytes);
        TTaskList back;
        LoadTasks(back);
        QCOMPARE(back.Count(), list.Count());
    }

    // Autosave on a full disk: many changes give one notice (the failing state goes up once, no
    // box, one log line per attempted write rather than per change), and the first retry once
    // there is room writes the list as it stands.
    void autoSaveOnAFullDisk()
    {
        TempHome home;
        TMessageCapture capture;
        const QString path = GetTasksFilePath();
        const QByteArray old("#tidora dates=dd/MM/yyyy\n1\tudienza\t05/04/2026\t\t\n");
        QVERIFY(WriteAll(path, old));
        TTaskList start;
        start.Add(TTaskItem::FromLine(QStringLiteral("1\tudienza\t05/04/2026\t\t")));
        TaskDocument().ResetForTesting(start);
        TTaskWriter writer;
        TAutoSave autoSave(TaskDocument(), writer);
        autoSave.SetRetryMsForTesting(1500);
        QSignalSpy written(&writer, &TTaskWriter::Written);
        int raised = 0;
        connect(&writer, &TTaskWriter::Written, this,
                [&raised, wasFailing = false](bool ok) mutable {
                    raised += !ok && !wasFailing;
                    wasFailing = !ok;
                });
        const auto addTasks = [](int from, int count) {
            for (int i = from; i < from + count; ++i)
                TaskDocument().AddTask(
                    TTaskItem::FromLine(QStringLiteral("1\tscadenza %1\t06/04/2026\t\t").arg(i)));
        };

        std::optional<TFileSizeLimit> full(std::in_place, rlim_t(old.size() + 4));
        addTasks(0, 30);
        QVERIFY(written.wait(5000));
        QVERIFY(writer.Failing());
        QVERIFY(autoSave.Retrying());
        // More changes while the notice stands: their write fails too.
        addTasks(30, 30);
        QVERIFY(written.wait(5000));
        QCOMPARE(written.size(), 2);
        QCOMPARE(raised, 1);
        QCOMPARE(CountStarting(capture.logged, Cat().sErrorSavingFile + path), 2);
        QVERIFY(capture.shown.isEmpty());
        QCOMPARE(ReadAll(path), old);
        QVERIFY(!autoSave.Pending() && autoSave.Retrying());

        full.reset();
        QVERIFY(written.wait(5000));
        QCOMPARE(written.size(), 3);
        QCOMPARE(written.last().at(0).toBool(), true);
        QVERIFY(!writer.Failing());
        QVERIFY(!autoSave.Retrying());
        QCOMPARE(raised, 1);
        QCOMPARE(ReadAll(path), EncodeTaskLines(TaskDocument().Tasks()));
        QCOMPARE(TaskDocument().Tasks().Count(), 61);
        TaskDocument().ResetForTesting();
    }

    void settingsSave_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::newRow("first run, no file yet") << QByteArray();
        QTest::newRow("existing file") << QByteArray(
            "; kept by hand\n[Settings]\nFTPServer=old.example\nTimeout=700\n\n[Other]\nkey=value\n");
    }
    void settingsSave()
    {
        QFETCH(QByteArray, old);
        TempHome home;
        TMessageCapture capture;
        const QString path = GetSettingsFilePath();
        if (!old.isEmpty())
            QVERIFY(WriteAll(path, old));
        TSettings wanted;
        wanted.FTPServer = QStringLiteral("ftp.a-long-server-name-that-does-not-fit.example");
        wanted.FTPDir = QStringLiteral("/pratiche/attività 2026");
        wanted.Timeout = 2500;
        {
            TFileSizeLimit full{rlim_t(old.size() + 8)};
            SaveSettings(wanted);
        }
        QCOMPARE(QFile::exists(path), !old.isEmpty());
        QCOMPARE(ReadAll(path), old);
        QCOMPARE(Names(GetDataFolder(), QStringLiteral("tidora.ini*")),
                 old.isEmpty() ? QStringList() : QStringList{"tidora.ini"});
        QCOMPARE(CountStarting(capture.logged,
                               QStringLiteral("INIHelper: error freeing IniFile: ")),
                 1);
        QVERIFY(capture.shown.isEmpty());

        // The old values still load, and the next save with room goes through.
        const TSettings before = LoadSettings();
        QCOMPARE(before.IsValid, !old.isEmpty());
        if (!old.isEmpty())
            QCOMPARE(before.FTPServer, QStringLiteral("old.example"));
        SaveSettings(wanted);
        QCOMPARE(LoadSettings().FTPServer, wanted.FTPServer);
        if (!old.isEmpty())
            QVERIFY(ReadAll(path).contains("[Other]\nkey=value\n"));
    }

    // A line that does not fit is dropped whole: the file never holds half a line, and the lines
    // written once there is room again start on a line of their own.
    void logLines()
    {
        TempHome home;
        TMessageCapture capture;
        WriteLog(QStringLiteral("Start logging"), etInfo);
        const QByteArray before = ReadAll(home.logFile());
        QVERIFY(!before.isEmpty());
        {
            TFileSizeLimit full{rlim_t(before.size() + 40)};
            WriteLog(QStringLiteral(
                         "a line far too long to fit in the room that is left on the disk"),
                     etError);
            WriteLog(QStringLiteral("another one that is also too long for it"), etWarning);
        }
        QCOMPARE(ReadAll(home.logFile()), before);
        WriteLog(QStringLiteral("room again"), etInfo);
        const QByteArray after = ReadAll(home.logFile());
        QVERIFY2(WholeLogLines(after), after.constData());
        QVERIFY(after.startsWith(before));
        QVERIFY(after.endsWith("[INFO] room again\n"));
        // The memo saw every line, the caller no error.
        QCOMPARE(capture.logged.size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_FullDisk.moc"
