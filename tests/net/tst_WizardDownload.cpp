/*
 * Checks how the wizard table reaches the data folder on first use: EnsureWizardFile downloads it
 * over HTTPS, falls back to the built-in table on any failure tried here, and leaves an existing
 * file alone. The tests point the download at local servers, some proper and some faulty, then
 * compare the stored file byte for byte and look for the reason in the log. Each test gets an
 * empty home folder, since a table left by an earlier one would stop the download from being
 * tried. The servers and their folder are shared by all tests.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "BuildConfig.h"
#include "model/FileHelper.h"
#include "model/WizardHelper.h"
#include "net/NetConfig.h"
#include "net/NetHelper.h"
#include "system/LogHelper.h"
#include "tests/common/HeldPort.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestTiming.h"
#include "tests/net/NetTestSupport.h"

#include <memory>

class TestWizardDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_https.Start(&error), qPrintable(error));
    }

    void init()
    {
        m_home = std::make_unique<TempHome>();
        SetTrustedCaFileForTesting(m_https.pki.caFile());
    }

    // Puts back the build's own address, which defaultAddressIsTheBuildsWizardHostOverHttps
    // expects to find without setting anything.
    void cleanup()
    {
        SetWizardDownloadUrlForTesting(QString());
        SetTrustedCaFileForTesting(QString());
        m_home.reset();
    }

    void defaultAddressIsTheBuildsWizardHostOverHttps()
    {
        // The host is a string macro from the build, joined to its neighbours by the compiler, so
        // the test follows whatever host is configured.
        QCOMPARE(WizardDownloadUrl(), QStringLiteral("https://" TIDORA_WIZARD_HOST "/wizard.csv"));
    }

    void downloadIsStoredByteForByte_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The three lines end in LF, CRLF and a lone CR behind a byte order mark. A download that
        // went through text mode or a decoder would change at least one of them.
        QTest::newRow("table with BOM and mixed line ends")
            << QByteArray("\xEF\xBB\xBFUno;A;-5\nDue;B;10\r\nTre;C;3\r");
        QTest::newRow("the built-in table") << BuiltInWizardTable();
        QTest::newRow("accents and a quoted label") << QByteArray("Citt\xC3\xA0;\"A; b\";7;C;2\n");
    }

    void downloadIsStoredByteForByte()
    {
        QFETCH(QByteArray, body);
        QVERIFY(WriteAll(m_https.root.filePath(QStringLiteral("wizard.csv")), body));
        SetWizardDownloadUrlForTesting(Url(m_https.good, QStringLiteral("wizard.csv")));

        EnsureWizardFile();

        // The raw bytes are compared, so the table must be checked without being rewritten on its
        // way to disk.
        QCOMPARE(ReadAll(GetWizardFilePath()), body);
        QVERIFY(!LogText().contains("HTTP download error"));
        QVERIFY(LogText().contains(
            ("Wizard table downloaded from " + Url(m_https.good, QStringLiteral("wizard.csv")))
                .toUtf8()));
    }

    // A table that does not read as one, or that comes without a proven server, is never taken:
    // the built-in table is, with a log line that says why.
    // clang-format off
    void untrustedTableIsRefused_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        // The length is given because the string would otherwise end at the NUL: nine bytes before
        // it, the NUL itself and four after it make 14. The bytes are also not UTF-8, yet the
        // reason expected is the NUL.
        QTest::newRow("not UTF-8, with a NUL") << "good" << QByteArray("Forl\xEC;A;1\0;B;2", 14) << "NUL";
        // In UTF-8 the byte EC opens a three-byte character, but a semicolon follows. It is the
        // Latin-1 form of "ì".
        QTest::newRow("not UTF-8") << "good" << QByteArray("Forl\xEC;A;1") << "not UTF-8";
        QTest::newRow("empty") << "good" << QByteArray() << "no line";
        QTest::newRow("a web page") << "good" << QByteArray("<html><body>Moved</body></html>\n") << "line 1";
        QTest::newRow("an offset that is no number") << "good" << QByteArray("Uno;A;-5\nDue;B;dieci\n") << "line 2";
        // The table itself is well formed here and in the next row. Only the way it arrives is
        // wrong.
        QTest::newRow("plain HTTP") << "plain" << QByteArray("Uno;A;-5\n") << "without https";
        QTest::newRow("certificate for another name") << "wrongname" << QByteArray("Uno;A;-5\n") << "HTTP download error";
    }
    // clang-format on
    void untrustedTableIsRefused()
    {
        QFETCH(QString, server);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        QVERIFY(WriteAll(m_https.root.filePath(QStringLiteral("wizard.csv")), body));
        const QString name = QStringLiteral("wizard.csv");
        // Url always writes https, so the address of the plain server is spelled out here.
        SetWizardDownloadUrlForTesting(
            server == QLatin1String("plain")
                ? QStringLiteral("http://127.0.0.1:%1/wizard.csv").arg(m_https.plain.port())
                : Url(server == QLatin1String("good") ? m_https.good : m_https.wrongName, name));

        EnsureWizardFile();

        QCOMPARE(ReadAll(GetWizardFilePath()), BuiltInWizardTable());
        QVERIFY2(LogText().contains(reason.toUtf8()), LogText().constData());
        // The success line must be missing too, so that the log does not claim a download whose
        // table was thrown away.
        QVERIFY(!LogText().contains("Wizard table downloaded from"));
    }

    // clang-format off
    void failureWritesTheBuiltInTable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not found") << "404" << "HTTP status 404";
        QTest::newRow("connection refused") << "refused" << "connect";
        QTest::newRow("server never answers") << "silent" << "timeout";
        QTest::newRow("body over 1 MiB") << "huge" << "larger than";
        // With no length announced, the limit can only take effect by counting the bytes as they
        // arrive.
        QTest::newRow("endless body without a length") << "stream" << "larger than";
    }
    // clang-format on

    void failureWritesTheBuiltInTable()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);

        // Both live at function level so that their ports stay taken until EnsureWizardFile has
        // returned, whichever branch uses them.
        QTcpServer silent; // listens, so connections complete, but never reads or answers
        THeldPort refused; // bound, never listening
        if (kind == QLatin1String("404")) {
            SetWizardDownloadUrlForTesting(Url(m_https.good, QStringLiteral("missing.csv")));
        } else if (kind == QLatin1String("huge")) {
            // One byte over the limit: 1024 · 1024 + 1 = 1,048,577.
            QVERIFY(WriteAll(m_https.root.filePath(QStringLiteral("huge.csv")),
                             QByteArray(1024 * 1024 + 1, 'x')));
            SetWizardDownloadUrlForTesting(Url(m_https.good, QStringLiteral("huge.csv")));
        } else if (kind == QLatin1String("stream")) {
            SetWizardDownloadUrlForTesting(Url(m_https.good, QStringLiteral("stream")));
        } else if (kind == QLatin1String("refused")) {
            QVERIFY(refused.isHeld());
            SetWizardDownloadUrlForTesting(
                QStringLiteral("https://127.0.0.1:%1/wizard.csv").arg(refused.port()));
        } else {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            const quint16 port = silent.serverPort();
            SetWizardDownloadUrlForTesting(
                QStringLiteral("https://127.0.0.1:%1/wizard.csv").arg(port));
        }

        QElapsedTimer elapsed;
        elapsed.start();
        EnsureWizardFile();
        // Not a speed target: a missing time-out would hold start-up for minutes.
        QVERIFY2(elapsed.elapsed() < ScaledMs(20000),
                 qPrintable(QString::number(elapsed.elapsed())));

        QCOMPARE(ReadAll(GetWizardFilePath()), BuiltInWizardTable());
        const QByteArray log = LogText();
        const qsizetype at = log.indexOf("[ERROR] HTTP download error: ");
        QVERIFY2(at >= 0, log.constData());
        // Cuts out the one error line, from its tag up to the next line break, so that a word such
        // as "connect" elsewhere in the log cannot satisfy the check.
        const QByteArray line = log.mid(at, log.indexOf('\n', at) - at);
        QVERIFY2(line.contains(reason.toUtf8()), line.constData());
    }

    void existingFileIsNeverDownloadedAgain()
    {
        // A listening server makes any attempt to connect visible; a dead address would hide it
        // behind the fallback.
        QTcpServer watcher;
        QVERIFY(watcher.listen(QHostAddress::LocalHost));
        SetWizardDownloadUrlForTesting(
            QStringLiteral("https://127.0.0.1:%1/wizard.csv").arg(watcher.serverPort()));
        // Written before the call and without a line break at its end, so even a harmless tidying
        // of the user's file would show up.
        QVERIFY(WriteAll(GetWizardFilePath(), "Mine;A;1"));

        EnsureWizardFile();

        QCOMPARE(ReadAll(GetWizardFilePath()), QByteArray("Mine;A;1"));
        // Leaves 200 ms for a connection to turn up. The wait returns false when none does.
        QVERIFY(!watcher.waitForNewConnection(200));
    }

private:
    static QString Url(const TPythonServer &server, const QString &name)
    {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(server.port()).arg(name);
    }

    THttpsServers m_https;
    std::unique_ptr<TempHome> m_home;
};

QTEST_GUILESS_MAIN(TestWizardDownload)
#include "tst_WizardDownload.moc"
