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
#include "net/NetHelper.h"
#include "system/LogHelper.h"
#include "tests/common/HeldPort.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestTiming.h"

#include <memory>

namespace {

// Python's stock HTTP server on 127.0.0.1, serving a temporary folder from a free port. The path
// /stream answers with a body of 4 MiB and no length, ended by closing the connection.
const char kServerScript[] = R"(
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path != '/stream':
            return super().do_GET()
        self.send_response(200)
        self.end_headers()
        try:
            for _ in range(64):
                self.wfile.write(b'x' * 65536)
        except OSError:
            pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0),
                                         functools.partial(Handler, directory=sys.argv[1]))
print('port', server.server_address[1], flush=True)
server.serve_forever()
)";

class TLocalHttpServer
{
public:
    TLocalHttpServer() = default;
    ~TLocalHttpServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    TLocalHttpServer(const TLocalHttpServer &) = delete;
    TLocalHttpServer &operator=(const TLocalHttpServer &) = delete;

    bool Start()
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({"-c", QString::fromLatin1(kServerScript), m_root.path()});
        m_process.start();
        const QRegularExpression portText(QStringLiteral("port (\\d+)"));
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && m_process.waitForReadyRead(1000)) {
            out += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = portText.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                m_port = m.captured(1).toInt();
                return true;
            }
        }
        return false;
    }

    QString Url(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name);
    }
    bool Put(const QString &name, const QByteArray &bytes) const
    {
        return WriteAll(m_root.filePath(name), bytes);
    }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};

QByteArray LogText()
{
    return ReadAll(CurrentLogFilePath());
}

} // namespace

class TestWizardDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_server.Start(), "the local HTTP server did not start"); }

    void init() { m_home = std::make_unique<TempHome>(); }

    void cleanup()
    {
        SetWizardDownloadUrlForTesting(QString());
        m_home.reset();
    }

    void defaultAddressIsTheBuildsWizardHost()
    {
        QCOMPARE(WizardDownloadUrl(), QStringLiteral("http://" TIDORA_WIZARD_HOST "/wizard.csv"));
    }

    void downloadIsStoredByteForByte_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("table with BOM and mixed line ends")
            << QByteArray("\xEF\xBB\xBFUno;A;-5\nDue;B;10\r\nTre;C;3\r");
        QTest::newRow("not UTF-8, with a NUL") << QByteArray("Forl\xEC;A;1\0;B;2", 14);
        QTest::newRow("empty body becomes an empty table") << QByteArray();
    }

    void downloadIsStoredByteForByte()
    {
        QFETCH(QByteArray, body);
        QVERIFY(m_server.Put(QStringLiteral("wizard.csv"), body));
        SetWizardDownloadUrlForTesting(m_server.Url(QStringLiteral("wizard.csv")));

        EnsureWizardFile();

        QVERIFY(QFile::exists(GetWizardFilePath()));
        QCOMPARE(ReadAll(GetWizardFilePath()), body);
        QVERIFY(!LogText().contains("HTTP download error"));
    }

    // clang-format off
    void failureWritesTheBuiltInTable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not found") << "404" << "HTTP status 404";
        QTest::newRow("connection refused") << "refused" << "connect";
        QTest::newRow("server never answers") << "silent" << "imed out";
        QTest::newRow("body over 1 MiB") << "huge" << "larger than";
        QTest::newRow("endless body without a length") << "stream" << "larger than";
    }
    // clang-format on

    void failureWritesTheBuiltInTable()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);

        QTcpServer silent; // listens, so connections complete, but never reads or answers
        THeldPort refused; // bound, never listening
        if (kind == QLatin1String("404")) {
            SetWizardDownloadUrlForTesting(m_server.Url(QStringLiteral("missing.csv")));
        } else if (kind == QLatin1String("huge")) {
            QVERIFY(m_server.Put(QStringLiteral("huge.csv"), QByteArray(1024 * 1024 + 1, 'x')));
            SetWizardDownloadUrlForTesting(m_server.Url(QStringLiteral("huge.csv")));
        } else if (kind == QLatin1String("stream")) {
            SetWizardDownloadUrlForTesting(m_server.Url(QStringLiteral("stream")));
        } else if (kind == QLatin1String("refused")) {
            QVERIFY(refused.isHeld());
            SetWizardDownloadUrlForTesting(
                QStringLiteral("http://127.0.0.1:%1/wizard.csv").arg(refused.port()));
        } else {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            const quint16 port = silent.serverPort();
            SetWizardDownloadUrlForTesting(
                QStringLiteral("http://127.0.0.1:%1/wizard.csv").arg(port));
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
        const QByteArray line = log.mid(at, log.indexOf('\n', at) - at);
        QVERIFY2(line.contains(reason.toUtf8()), line.constData());
    }

    void existingFileIsNeverDownloadedAgain()
    {
        QTcpServer watcher;
        QVERIFY(watcher.listen(QHostAddress::LocalHost));
        SetWizardDownloadUrlForTesting(
            QStringLiteral("http://127.0.0.1:%1/wizard.csv").arg(watcher.serverPort()));
        QVERIFY(WriteAll(GetWizardFilePath(), "Mine;A;1"));

        EnsureWizardFile();

        QCOMPARE(ReadAll(GetWizardFilePath()), QByteArray("Mine;A;1"));
        QVERIFY(!watcher.waitForNewConnection(200));
    }

private:
    TLocalHttpServer m_server;
    std::unique_ptr<TempHome> m_home;
};

QTEST_GUILESS_MAIN(TestWizardDownload)
#include "tst_WizardDownload.moc"
