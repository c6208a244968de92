#pragma once

#include "net/NetSync.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TTaskDocument;
class TTaskList;

// A throw-away certificate authority and the server certificates signed by it, made with the
// openssl command: "server" names localhost and 127.0.0.1, "wrongname" only wrong.example.
// "otherCa" is a second authority that signed nothing the servers use.
class TTestPki
{
public:
    bool Generate();
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString otherCaFile() const { return m_dir.filePath(QStringLiteral("other-ca.pem")); }
    QString certFile(const QString &name) const
    {
        return m_dir.filePath(name + QStringLiteral(".pem"));
    }
    QString keyFile(const QString &name) const
    {
        return m_dir.filePath(name + QStringLiteral(".key"));
    }
    QString error() const { return m_error; }

private:
    bool Run(const QStringList &args);
    bool MakeAuthority(const QString &name, const QString &commonName);
    bool MakeServer(const QString &name, const QString &commonName, const QString &altNames);

    QTemporaryDir m_dir;
    QString m_error;
};

// One of the Python servers of tests/servers, run with /usr/bin/python3 on 127.0.0.1; it
// reports its port on its first line. Stopped when this object ends.
class TPythonServer
{
public:
    TPythonServer() = default;
    ~TPythonServer();
    TPythonServer(const TPythonServer &) = delete;
    TPythonServer &operator=(const TPythonServer &) = delete;

    bool Start(const QString &script, const QStringList &args);
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    int m_port = 0;
};

// The local HTTPS test servers over one folder: one with a certificate for 127.0.0.1 signed by
// the test authority, one with a certificate for another name, and one over plain HTTP.
struct THttpsServers {
    TTestPki pki;
    QTemporaryDir root;
    TPythonServer good, wrongName, plain;
    // False with the reason in `error` when one does not start.
    bool Start(QString *error);
};

// The sync coordinator's questions answered from a queue (Later when it runs dry), each recorded;
// installed on the coordinator while it lives. A question asked where none may be (`forbidden`)
// fails the test.
class TScriptedQuestions final : public ISyncQuestions
{
public:
    TScriptedQuestions();
    ~TScriptedQuestions() override;
    TScriptedQuestions(const TScriptedQuestions &) = delete;
    TScriptedQuestions &operator=(const TScriptedQuestions &) = delete;

    void Ask(const TSyncQuestion &question, std::function<void(TSyncAnswer)> answer) override;

    QList<TSyncAnswer> answers;
    // ChooseCalendar: the index chosen before each Yes, in turn (none left: the first).
    QList<int> choices;
    QList<QVector<TSyncChoice>> offered; // the choices of each ChooseCalendar question
    QStringList asked;
    QList<TSyncQuestionKind> kinds;
    bool forbidden = false;
};

// The whole current log file, and how often a text occurs in it.
QByteArray LogText();
int LogCount(const QByteArray &text);

// A save or load run to its end, the event loop turning meanwhile, as the program runs them; the
// result as `done` gives it, false when the start was refused.
bool NetSaveToFTP(const TFtpSettings &settings, TTaskDocument &document, INetSyncView &view,
                  const TNetRunOptions &options = TNetRunOptions());
bool NetLoadFromFTP(const TFtpSettings &settings, TTaskDocument &document, INetSyncView &view,
                    const TNetRunOptions &options = TNetRunOptions());
// The same on a list of its own (another installation's): a document holding it runs the
// transfer, and the list gets the result.
bool NetSaveToFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view,
                  const TNetRunOptions &options = TNetRunOptions());
bool NetLoadFromFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view,
                    const TNetRunOptions &options = TNetRunOptions());
