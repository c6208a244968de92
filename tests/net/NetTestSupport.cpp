/*
 * Gives the network tests their certificates, their servers and transfers that return a result
 * directly. Certificates made with openssl feed the HTTPS servers, and a Python server counts as
 * started once its port has been read from its output. The save and load functions start an
 * asynchronous transfer and turn a local event loop until it reports its end; meanwhile a view
 * that can answer questions is installed on the shared sync coordinator. The list versions put the
 * list into a temporary document and copy the result back.
 */
#include "tests/net/NetTestSupport.h"

#include "model/SyncCoordinator.h"
#include "model/TaskDocument.h"
#include "model/TaskWriter.h"
#include <QEventLoop>

#include "system/LogHelper.h"
#include "tests/common/TestEnv.h"

#include <QElapsedTimer>
#include <QRegularExpression>

bool TTestPki::Run(const QStringList &args)
{
    QProcess openssl;
    // File names in the arguments, such as ca.pem, are relative to this folder.
    openssl.setWorkingDirectory(m_dir.path());
    openssl.start(QStringLiteral("openssl"), args);
    // An openssl that cannot be started, runs over 30 seconds, crashes or exits with another code
    // than 0 ends here, with its error output kept for error().
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1: %2")
                      .arg(args.join(u' '), QString::fromUtf8(openssl.readAllStandardError()));
        return false;
    }
    return true;
}

bool TTestPki::MakeAuthority(const QString &name, const QString &commonName)
{
    // -x509 makes the certificate self-signed, and -nodes leaves the key without a passphrase,
    // which nobody could type during a test.
    return Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj",
                "/CN=" + commonName, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign"});
}

// Works in two steps, a signing request and then a certificate signed by "ca", so that authority
// must exist already. The names go in through an extension file, because `openssl x509 -req` does
// not take them from the request by default.
bool TTestPki::MakeServer(const QString &name, const QString &commonName, const QString &altNames)
{
    const QString ext = name + QStringLiteral(".ext");
    if (!WriteAll(m_dir.filePath(ext),
                  ("subjectAltName=" + altNames
                   + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
                      .toUtf8()))
        return false;
    return Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + commonName})
        && Run({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", ext});
}

bool THttpsServers::Start(QString *error)
{
    if (!pki.Generate()) {
        *error = pki.error();
        return false;
    }
    if (!root.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Puts the shared folder before the other arguments, so the three servers work over the same
    // files.
    const auto start = [this, error](TPythonServer &server, const QStringList &args) {
        if (server.Start(QStringLiteral("https_server.py"), QStringList{root.path()} + args))
            return true;
        *error = server.errors();
        return false;
    };
    // The chain stops at the first server that fails, so `error` keeps that one's output.
    return start(good,
                 {pki.certFile(QStringLiteral("server")), pki.keyFile(QStringLiteral("server"))})
        && start(wrongName,
                 {pki.certFile(QStringLiteral("wrongname")),
                  pki.keyFile(QStringLiteral("wrongname"))})
        && start(plain, {QStringLiteral("--plain")});
}

bool TTestPki::Generate()
{
    return m_dir.isValid() && MakeAuthority(QStringLiteral("ca"), QStringLiteral("Tidora Test CA"))
        && MakeAuthority(QStringLiteral("other-ca"), QStringLiteral("Unrelated Test CA"))
        && MakeServer(QStringLiteral("server"), QStringLiteral("localhost"),
                      QStringLiteral("DNS:localhost,IP:127.0.0.1"))
        && MakeServer(QStringLiteral("wrongname"), QStringLiteral("wrong.example"),
                      QStringLiteral("DNS:wrong.example"));
}

TScriptedQuestions::TScriptedQuestions()
{
    SyncCoordinator().SetQuestions(this);
}

TScriptedQuestions::~TScriptedQuestions()
{
    // Leaves the coordinator without questions; whatever was installed before this object is not
    // put back.
    SyncCoordinator().SetQuestions(nullptr);
}

void TScriptedQuestions::Ask(const TSyncQuestion &question, std::function<void(TSyncAnswer)> answer)
{
    // qFatal ends the whole test program, not just the current test.
    if (forbidden)
        qFatal("a sync asked where no question may come: %s", qPrintable(question.Text));
    asked << question.Text;
    kinds << question.Kind;
    if (question.Kind == TSyncQuestionKind::ChooseCalendar) {
        offered << question.Choices;
        // Looks at the next answer without taking it, and passes the index on before the answer is
        // given. With answers {Yes} and choices {1} this calls Choose(1), then answer(Yes), and
        // both queues are empty.
        if (question.Choose && !answers.isEmpty() && answers.first() == TSyncAnswer::Yes)
            question.Choose(choices.isEmpty() ? 0 : choices.takeFirst());
    }
    answer(answers.isEmpty() ? TSyncAnswer::Later : answers.takeFirst());
}

TPythonServer::~TPythonServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Asks the process to end first and kills it after 3 seconds; the last wait lets a killed
        // process be collected before QProcess is destroyed.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool TPythonServer::Start(const QString &script, const QStringList &args)
{
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    m_process.setArguments(QStringList{QStringLiteral(TIDORA_TEST_SERVERS_DIR "/") + script}
                           + args);
    m_process.start();
    const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
    // Output is collected across reads, because the port line may arrive in pieces. A process that
    // dies ends the loop early, and errors() then holds what it wrote.
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    // Python may take a few seconds to start on a busy machine: wait for the line, not for the
    // first quiet second.
    while (waited.elapsed() < 15000 && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
        const QRegularExpressionMatch m = portLine.match(QString::fromUtf8(out));
        if (m.hasMatch()) {
            m_port = m.captured(1).toInt();
            return true;
        }
    }
    return false;
}

QByteArray LogText()
{
    // The log starts a new file at the first line of a new day: a test that runs across midnight
    // finds its earlier lines in the older generations.
    QByteArray text;
    // Generation 3 is read first and the current file last.
    for (int n = 3; n >= 1; --n)
        text += ReadAll(GetRotatedLogFileName(n)); // empty when there is none
    return text + ReadAll(CurrentLogFilePath());
}

int LogCount(const QByteArray &text)
{
    // QByteArray::count also counts overlapping matches: "aa" occurs three times in "aaaa".
    return int(LogText().count(text));
}

namespace {

// Turns a start function with a callback into a call that waits. The callback writes to local
// variables by reference, so this function must not return between a successful start and the
// callback.
template <typename Start>
bool RunToEnd(Start start)
{
    QEventLoop loop;
    bool ended = false;
    bool result = false;
    const bool started = start([&](bool ok) {
        ended = true;
        result = ok;
        loop.quit();
    });
    if (!started)
        return false;
    // The callback may already have run inside start(). Its quit() then had no loop to stop, and
    // exec() would wait for ever.
    if (!ended)
        loop.exec();
    TaskWriter().Flush(); // its local writes are on disk too
    return result;
}

template <typename Run>
bool OnOwnDocument(TTaskList &list, Run run)
{
    TTaskDocument document;
    document.ResetForTesting(list);
    const bool ok = run(document);
    // Copied back after a failed run too, so a test can check what the failure left in the list.
    list = document.Tasks();
    return ok;
}

} // namespace

// A view that answers questions answers those of the run.
class TViewQuestions
{
public:
    explicit TViewQuestions(INetSyncView &view)
    {
        // A view that is no ISyncQuestions leaves the installed questions in place for the run,
        // such as a TScriptedQuestions of the test.
        if (auto *questions = dynamic_cast<ISyncQuestions *>(&view))
            SyncCoordinator().SetQuestions(questions);
    }
    // Clears the coordinator in either case, so a test's own questions have to be installed again
    // before a further run.
    ~TViewQuestions() { SyncCoordinator().SetQuestions(nullptr); }
    // A copy would clear the coordinator when it ends, while the run still needs the questions.
    TViewQuestions(const TViewQuestions &) = delete;
    TViewQuestions &operator=(const TViewQuestions &) = delete;
};

bool NetSaveToFTP(const TFtpSettings &settings, TTaskDocument &document, INetSyncView &view,
                  const TNetRunOptions &options)
{
    // Must outlive RunToEnd(), since questions can come at any time while its loop turns.
    const TViewQuestions questions(view);
    return RunToEnd([&](TNetDone done) {
        return StartNetSaveToFTP(settings, document, view, options, std::move(done));
    });
}

bool NetLoadFromFTP(const TFtpSettings &settings, TTaskDocument &document, INetSyncView &view,
                    const TNetRunOptions &options)
{
    const TViewQuestions questions(view);
    return RunToEnd([&](TNetDone done) {
        return StartNetLoadFromFTP(settings, document, view, options, std::move(done));
    });
}

bool NetSaveToFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view,
                  const TNetRunOptions &options)
{
    // The lambda passes a document, which selects the overload above and not this one again.
    return OnOwnDocument(list, [&](TTaskDocument &document) {
        return NetSaveToFTP(settings, document, view, options);
    });
}

bool NetLoadFromFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view,
                    const TNetRunOptions &options)
{
    return OnOwnDocument(list, [&](TTaskDocument &document) {
        return NetLoadFromFTP(settings, document, view, options);
    });
}
