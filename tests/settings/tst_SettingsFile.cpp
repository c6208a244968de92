// The settings file on disk: reading rules, keeping other lines, write failures. The credential
// store is the default one, which is never reachable.
#include "tests/common/TestEnv.h"
#include "tests/settings/SettingsTestSupport.h"

#include "model/CalDavBase.h"
#include "model/FileHelper.h"
#include "model/SyncBase.h"
#include "model/SyncBaseKey.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <memory>

// Exercises loading and saving of the settings file in a fresh temporary home for each test row.
// Reading cases write raw bytes, load them and compare the whole record, the log line and the
// untouched file. Saving cases start from a given file, save the sample settings and compare the
// result byte for byte, so order, spelling and line ends count. The failure cases put a folder, a
// value with a line break or a link to an unwritable place in the way. The last test checks the
// permissions of each file that names a server or user.
Q_DECLARE_METATYPE(TSettings)

namespace {

// Used in both directions: the file a save must produce and the file a load must understand. The
// line order matters, since it is the order in which a save writes its keys, and the password line
// stays empty because the password never goes into the file.
const QByteArray kSampleFile = "[Settings]\n"
                               "ShowNotStarted=1\n"
                               "ShowNotCompleted=0\n"
                               "FTPServer=ftp.studio.example\n"
                               "FTPDir=/pratiche/attività 2026\n"
                               "FTPUser=avv.rossi\n"
                               "FTPPassword=\n"
                               "Timeout=2500\n"
                               "FTPAutoLoad=1\n"
                               "CalendarSync=0\n"
                               "DontShowTutorial=1\n"
                               "LocalHolidays=19/09 San Gennaro; 07/12 Sant'Ambrogio\n"
                               "CalendarUpload=1\n";

// What a readable file gives for keys that are missing or unusable. It differs from a plain
// TSettings(), which is the expected record when the file cannot be read at all.
TSettings Defaults()
{
    TSettings s;
    s.Timeout = 1500;
    s.IsValid = true;
    return s;
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // The tests compare log lines with literal English texts as well as with catalogue entries, so
    // the English messages must be loaded before the first test.
    void initTestCase() { LoadEnglishMessages(); }
    // Qt Test runs this before each data row, not just each test. The session must be reset too: a
    // password the store could not take is remembered within a run and would otherwise turn up in
    // a later row that expects an empty one.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        ResetSettingsSessionForTesting();
    }
    // Releasing the home here means the old one is gone before the next is built; the assignment
    // in init() alone would construct the new one first.
    void cleanup() { m_home.reset(); }

    void readingRules_data();
    void readingRules();
    void unreadableFileGivesZeroRecord();
    void saveKeepsOtherLines_data();
    void saveKeepsOtherLines();
    void failedWriteKeepsLaterKeys();
    void failedDiskWriteKeepsOldFile();
    void serverFilesAreForTheOwnerOnly_data();
    void serverFilesAreForTheOwnerOnly();

private:
    std::unique_ptr<TempHome> m_home;
};

void TestSettingsFile::readingRules_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<TSettings>("expected");

    // With exists false the content column is not written at all, which separates a missing file
    // from the empty one in the next row.
    QTest::newRow("missing file") << false << QByteArray() << TSettings();
    QTest::newRow("empty file") << true << QByteArray() << Defaults();
    QTest::newRow("section only") << true << QByteArray("[Settings]\n") << Defaults();

    // Each row changes a single field of the defaults, and the whole record is compared, so a bad
    // value must not disturb its neighbours either.
    auto timeout = [](int t) {
        TSettings s = Defaults();
        s.Timeout = t;
        return s;
    };
    QTest::newRow("timeout abc") << true << QByteArray("[Settings]\nTimeout=abc\n")
                                 << timeout(1500);
    QTest::newRow("timeout empty") << true << QByteArray("[Settings]\nTimeout=\n") << timeout(1500);
    QTest::newRow("timeout 0x10") << true << QByteArray("[Settings]\nTimeout=0x10\n")
                                  << timeout(16);
    // A dollar sign marks hexadecimal just as 0x does, so $10 is 16.
    QTest::newRow("timeout $10") << true << QByteArray("[Settings]\nTimeout=$10\n") << timeout(16);
    // Prefix and digits are accepted in either case: 15 * 16 + 15 = 255.
    QTest::newRow("timeout 0XfF") << true << QByteArray("[Settings]\nTimeout=0XfF\n")
                                  << timeout(255);
    QTest::newRow("timeout 0x alone")
        << true << QByteArray("[Settings]\nTimeout=0x\n") << timeout(1500);
    // The whole value has to be a number; a leading 12 is not picked out, and the default 1500
    // applies.
    QTest::newRow("timeout 12abc")
        << true << QByteArray("[Settings]\nTimeout=12abc\n") << timeout(1500);
    QTest::newRow("timeout -250") << true << QByteArray("[Settings]\nTimeout=-250\n")
                                  << timeout(-250);
    QTest::newRow("timeout blanks")
        << true << QByteArray("[Settings]\nTimeout =  42  \n") << timeout(42);
    // 99999999999 is beyond the 32-bit maximum of 2147483647; the result is the default, not a
    // wrapped or clamped number.
    QTest::newRow("timeout overflow")
        << true << QByteArray("[Settings]\nTimeout=99999999999\n") << timeout(1500);
    QTest::newRow("timeout 1.5") << true << QByteArray("[Settings]\nTimeout=1.5\n")
                                 << timeout(1500);

    // Flags are read as integers: any non-zero number such as 2 or -1 is true, while words such as
    // yes and true are not numbers and give false.
    auto notStarted = [](bool b) {
        TSettings s = Defaults();
        s.ShowNotStarted = b;
        return s;
    };
    QTest::newRow("bool 2") << true << QByteArray("[Settings]\nShowNotStarted=2\n")
                            << notStarted(true);
    QTest::newRow("bool yes") << true << QByteArray("[Settings]\nShowNotStarted=yes\n")
                              << notStarted(false);
    QTest::newRow("bool true") << true << QByteArray("[Settings]\nShowNotStarted=true\n")
                               << notStarted(false);
    QTest::newRow("bool -1") << true << QByteArray("[Settings]\nShowNotStarted=-1\n")
                             << notStarted(true);
    QTest::newRow("bool $0") << true << QByteArray("[Settings]\nShowNotStarted=$0\n")
                             << notStarted(false);

    // Only section and key names ignore case; the value Host keeps its capital.
    TSettings lower = Defaults();
    lower.Timeout = 7;
    lower.FTPServer = QStringLiteral("Host");
    lower.CalendarSync = true;
    QTest::newRow("names in any case")
        << true << QByteArray("[sEtTiNgS]\ntimeout=7\nftpserver=Host\nCALENDARSYNC=1\n") << lower;

    // The unclosed header opens no section and the two commented timeouts do not count, so 5 is
    // the value read. The trailing bytes are built with an explicit length because a plain string
    // literal would end at the first zero byte.
    TSettings garbage = Defaults();
    garbage.Timeout = 5;
    garbage.FTPUser = QStringLiteral("u");
    QTest::newRow("garbage lines")
        << true
        << QByteArray("garbage\n[Settings\n=novalue\n\x01\x02\xff\xfe\n[Settings]\n; Timeout=9\n"
                      "# Timeout=8\nnonsense line\nTimeout=5\nFTPUser=u\n")
            + QByteArray("\0\0\n", 3)
        << garbage;

    // Neither the 3 above any header nor the 4 under [Other] belongs to the settings, so the
    // timeout stays 1500.
    QTest::newRow("keys of another section")
        << true << QByteArray("Timeout=3\n[Other]\nTimeout=4\nDontShowTutorial=1\n[Settings]\n")
        << Defaults();

    // The first occurrence of a key wins, so 5 beats both 9 and 6. A repeated section still counts
    // for keys not seen before, which is why the user comes from the second block and not from
    // [Other].
    TSettings dup = Defaults();
    dup.Timeout = 5;
    dup.FTPUser = QStringLiteral("second block");
    QTest::newRow("duplicated keys and sections")
        << true
        << QByteArray("[Settings]\nTimeout=5\nTimeout=9\n[Other]\nFTPUser=x\n"
                      "[SETTINGS]\nTimeout=6\nFTPUser=second block\n")
        << dup;

    TSettings bom = Defaults();
    bom.Timeout = 5;
    bom.FTPDir = QStringLiteral("/Attività/日本");
    QTest::newRow("byte-order mark and CRLF")
        << true << QByteArray("\xEF\xBB\xBF[Settings]\r\nTimeout=5\r\nFTPDir=/Attività/日本\r\n")
        << bom;
    // The last line has no line end at all and must still be read.
    QTest::newRow("CR line ends")
        << true << QByteArray("[Settings]\rTimeout=5\rFTPDir=/Attività/日本") << bom;

    // Quotes protect the outer blanks and are removed themselves; a value starts after the first
    // equals sign, so a=b survives whole.
    TSettings quoted = Defaults();
    quoted.FTPDir = QStringLiteral("  /x  ");
    quoted.FTPServer = QStringLiteral("a=b");
    QTest::newRow("quoted value, equals sign in value")
        << true << QByteArray("[Settings]\nFTPDir=\"  /x  \"\nFTPServer=a=b\n") << quoted;

    TSettings clear = Defaults();
    clear.FTPPassword = QStringLiteral("legacy pw");
    QTest::newRow("clear password of an old file")
        << true << QByteArray("[Settings]\nFTPPassword=legacy pw\n") << clear;

    TSettings full = SampleSettings();
    full.FTPPassword.clear(); // nothing in the file, no store
    QTest::newRow("file the program wrote") << true << kSampleFile << full;
}

void TestSettingsFile::readingRules()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(TSettings, expected);

    const QString path = GetSettingsFilePath();
    if (exists)
        QVERIFY(WriteAll(path, content));

    QCOMPARE(LoadSettings(), expected);

    const QStringList log = LogEntries(*m_home);
    const QString line = exists ? QStringLiteral("[INFO] Settings loaded from file: ") + path
                                : QStringLiteral("[ERROR] Error loading settings: ") + path;
    // The two counts are added so that a load must log exactly one outcome, never both and never
    // twice.
    QCOMPARE(log.filter(Cat().sSettingsLoaded).size()
                 + log.filter(Cat().sErrorLoadingSettings).size(),
             1);
    QVERIFY2(log.contains(line), qPrintable(log.join(u'\n')));
    // Reading never writes.
    QCOMPARE(QFile::exists(path), exists);
    if (exists)
        QCOMPARE(ReadAll(path), content);
}

void TestSettingsFile::unreadableFileGivesZeroRecord()
{
    const QString path = GetSettingsFilePath();
    QVERIFY(QDir().mkpath(path)); // a folder where the file should be

    QCOMPARE(LoadSettings(), TSettings());

    const QStringList errors = LogEntries(*m_home).filter(QStringLiteral("[ERROR] "));
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].startsWith(QStringLiteral("[ERROR] ") + Cat().sErrorLoadingSettings));
    // The entry must say more than the one for a missing file, which ends right after the path.
    QVERIFY(errors[0] != QStringLiteral("[ERROR] ") + Cat().sErrorLoadingSettings + path);

    // Saving cannot open it either: logged, nothing replaced.
    SaveSettings(SampleSettings());
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(LogEntries(*m_home).filter(Cat().sErrorSavingSettings).size(), 1);
    QCOMPARE(LogEntries(*m_home).filter(Cat().sSettingsSaved).size(), 0);
}

void TestSettingsFile::saveKeepsOtherLines_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << false << QByteArray() << kSampleFile;
    // An existing key keeps its own spelling and place while its line is rewritten, so "timeout =
    // 700" becomes "timeout=2500"; unknown lines keep even their blanks. New keys go in before the
    // blank line that closes the section.
    QTest::newRow("keys in order, new ones at the end of the section")
        << true
        << QByteArray("; kept as written\n[Window]\nLeft=10\n\n[settings]\ntimeout = 700\n"
                      "Custom = keep me\nftpuser=old\n\n[Zeta]\nA=1\n")
        << QByteArray("; kept as written\n[Window]\nLeft=10\n\n[settings]\ntimeout=2500\n"
                      "Custom = keep me\nftpuser=avv.rossi\nShowNotStarted=1\nShowNotCompleted=0\n"
                      "FTPServer=ftp.studio.example\nFTPDir=/pratiche/attività 2026\n"
                      "FTPPassword=\nFTPAutoLoad=1\nCalendarSync=0\nDontShowTutorial=1\n"
                      "LocalHolidays=19/09 San Gennaro; 07/12 Sant'Ambrogio\nCalendarUpload=1\n\n"
                      "[Zeta]\nA=1\n");
    // The last line lacks a line end, so it gets one plus a blank line before the new section.
    QTest::newRow("section appended after other sections")
        << true << QByteArray("[Other]\nA=1") << QByteArray("[Other]\nA=1\n\n") + kSampleFile;
    QByteArray crlf = kSampleFile;
    crlf.replace("\n", "\r\n");
    // The byte 0xff is not valid UTF-8 and must survive unchanged. The expected tail is the sample
    // without its header and without Timeout, which was already updated in place at the top.
    QTest::newRow("byte-order mark and CRLF kept")
        << true << QByteArray("\xEF\xBB\xBF[Settings]\r\nTimeout=1\r\nZ=\xff\r\n")
        << QByteArray("\xEF\xBB\xBF[Settings]\r\nTimeout=2500\r\nZ=\xff\r\n")
            + crlf.mid(crlf.indexOf("ShowNotStarted")).replace("Timeout=2500\r\n", "");
}

void TestSettingsFile::saveKeepsOtherLines()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    const QString path = GetSettingsFilePath();
    if (exists)
        QVERIFY(WriteAll(path, before));

    const TSettings sample = SampleSettings();
    SaveSettings(sample);

    const QByteArray written = ReadAll(path);
    QCOMPARE(written, after);
    QVERIFY(!written.contains(sample.FTPPassword.toUtf8()));
    QVERIFY(LogEntries(*m_home).contains(QStringLiteral("[INFO] ") + Cat().sSettingsSaved + path));

    // Within the run the password the store could not take is still there.
    QCOMPARE(LoadSettings(), sample);
}

void TestSettingsFile::failedWriteKeepsLaterKeys()
{
    const QString path = GetSettingsFilePath();
    QVERIFY(WriteAll(path, "[Settings]\nShowNotStarted=0\nFTPServer=old\nTimeout=700\n"));

    TSettings s = SampleSettings();
    // A line break cannot be stored in a one-line value, so saving stops at this key:
    // ShowNotStarted has gone from 0 to 1 and ShowNotCompleted is added, but Timeout stays 700
    // instead of 2500.
    s.FTPServer = QStringLiteral("two\nlines");
    SaveSettings(s);

    // The keys before the failing one are written, the rest keep their old values.
    QCOMPARE(ReadAll(path),
             QByteArray("[Settings]\nShowNotStarted=1\nFTPServer=old\nTimeout=700\n"
                        "ShowNotCompleted=0\n"));
    const QStringList log = LogEntries(*m_home);
    QCOMPARE(log.filter(QStringLiteral("[ERROR] ") + Cat().sErrorSavingSettings).size(), 1);
    QCOMPARE(log.filter(Cat().sSettingsSaved).size(), 0);
}

void TestSettingsFile::failedDiskWriteKeepsOldFile()
{
    // The file's real place is one where nothing can be created, not even by root.
    const QString path = GetSettingsFilePath();
    const QString target = QStringLiteral("/proc/version");
    const QByteArray old = ReadAll(target);
    QVERIFY(!old.isEmpty());
    QVERIFY(QFile::link(target, path));

    SaveSettings(SampleSettings());

    QCOMPARE(ReadAll(path), old);
    // The link itself must remain; a save that replaced it with a regular file would pass for a
    // success.
    QVERIFY(QFileInfo(path).isSymLink());
    const QStringList log = LogEntries(*m_home);
    const QStringList freeing = log.filter(
        QStringLiteral("[ERROR] INIHelper: error freeing IniFile: "));
    QCOMPARE(freeing.size(), 1);
    // The success line comes first: the file is written when the writer is released.
    const qsizetype saved = log.indexOf(QStringLiteral("[INFO] ") + Cat().sSettingsSaved + path);
    // Checked on its own because a missing line gives -1, which would satisfy the order check
    // below.
    QVERIFY(saved >= 0);
    QVERIFY(saved < log.indexOf(freeing[0]));
}

// Every data-folder file that names a server or a user is written with mode 0600, also over an
// older copy that others could read.
void TestSettingsFile::serverFilesAreForTheOwnerOnly_data()
{
    QTest::addColumn<QString>("file");
    for (const char *file : {"tidora.ini", "tidora-caldav.base", "tidora-caldav.last", "ftp base"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

void TestSettingsFile::serverFilesAreForTheOwnerOnly()
{
    QFETCH(QString, file);
    QVERIFY(QDir().mkpath(m_home->dataFolder()));
    const QString path = file == QLatin1String("ftp base") ? SyncBaseFilePath()
                                                           : m_home->dataFolder() + u'/' + file;
    QVERIFY(WriteAll(path, "older"));
    // Set explicitly so that the starting mode is 0644 whatever the umask of the test run.
    QVERIFY(QFile::setPermissions(path,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                      | QFile::ReadOther));
    const QString url = QStringLiteral("https://cloud.example.org/dav/anna/tasks/");
    if (file == QLatin1String("tidora.ini")) {
        SaveSettings(SampleSettings());
    } else if (file == QLatin1String("tidora-caldav.base")) {
        TCalDavBase base;
        base.Url = url;
        base.User = QStringLiteral("anna");
        QVERIFY(WriteCalDavBase(base));
    } else if (file == QLatin1String("tidora-caldav.last")) {
        QVERIFY(WriteCalDavLastSync(url, QStringLiteral("anna"), QDateTime::currentDateTimeUtc()));
    } else {
        TSyncBase base;
        base.Key = FtpBaseKey(QStringLiteral("ftp.example.org"), QStringLiteral("/"),
                              QStringLiteral("anna"));
        QVERIFY(WriteSyncBase(base));
    }
    // Proves that the writer really replaced the old content, so the mode checked next is that of
    // a written file.
    QVERIFY(ReadAll(path) != "older");
    // Qt also reports the rights of the current user in separate flags. Masking them out leaves
    // owner, group and others, of which just owner read and write may be set.
    QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_SettingsFile.moc"
