#include "net/FtpClient.h"

#include "net/CurlHandle.h"
#include "net/NetConfig.h"
#include "system/LogHelper.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace {

constexpr int kDefaultFtpPort = 21;

long WholeSeconds(int ms)
{
    return ms <= 0 ? 1 : (ms + 999) / 1000;
}

int ParsePort(const QString &text, const QString &server)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        throw EFtpError(QStringLiteral("invalid port in the FTP server \"%1\"").arg(server));
    return port;
}

// Temporary and kept files of failed uploads are deleted by a later upload once they are older
// than this (by the server's clock): a temporary file that young may still be another
// installation's upload under way; a kept file is left longer, since after a failed rename back it
// is the server's only copy and the log says where it is.
constexpr qint64 kStalePartSeconds = 10 * 60;
constexpr qint64 kStaleKeptSeconds = 24 * 60 * 60;
// At most so many leftovers are looked at per upload.
constexpr int kMaxLeftoversPerUpload = 32;

// What the control connection tells us in one step (one curl_easy_perform): the last command of
// interest and the server's replies to them, and the state of a watched remote file. Outgoing
// lines are never kept whole unless they are commands of interest: one of them carries the
// password.
struct TStep {
    QByteArray lastReply;
    QByteArray pendingCommand; // a command whose reply matters, until that reply arrives
    QList<QPair<QByteArray, QByteArray>> replies; // each command of interest with its final reply

    // The watched file: its SIZE and MDTM commands as sent, what they answered, and the state the
    // caller expects it in (checked at the MDTM reply, with the bytes just read when given; a
    // difference ends the step).
    QByteArray sizeCommand, mdtmCommand;
    TFtpFileState state;
    const TFtpFileState *expected = nullptr;
    const QByteArray *readBytes = nullptr;
    const QByteArray *expectedBytes = nullptr;
    bool changed = false;

    // The upload's temporary file: SIZE must answer exactly this size.
    QByteArray partSizeCommand;
    qint64 partSize = 0;
    bool partWrongSize = false;

    bool protRefused = false;
};

// The whole connection: whether TLS was set up before the login (kept across the steps that reuse
// the connection), and the current step.
struct TSession {
    QString host;
    bool authAsked = false;
    bool tls = false;
    bool plainLogged = false;
    TStep step;
};

bool CommandOfInterest(const QByteArray &line)
{
    for (const char *verb : {"PROT ", "SIZE ", "MDTM ", "RNFR ", "RNTO ", "DELE "})
        if (line.startsWith(verb))
            return true;
    return false;
}

int OnDebug(CURL *, curl_infotype type, char *data, size_t size, void *userData)
{
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
        return 0; // file data and curl's own notes
    auto *session = static_cast<TSession *>(userData);
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    if (type == CURLINFO_HEADER_OUT) {
        if (line.startsWith("AUTH ")) {
            session->authAsked = true;
        } else if (line.startsWith("USER ") && !session->tls && !session->plainLogged) {
            session->plainLogged = true;
            WriteLog(QStringLiteral("FTP: %1 offers no TLS; signing in without encryption")
                         .arg(session->host),
                     etWarning);
        }
        session->step.pendingCommand = CommandOfInterest(line) ? line : QByteArray();
    } else if (type == CURLINFO_HEADER_IN && !line.isEmpty()) {
        session->step.lastReply = line;
        if (session->authAsked && line.startsWith("234"))
            session->tls = true;
    }
    return 0;
}

// Every reply line of the server comes here after the debug stream has seen it; a short return
// ends the step at once, before the next command is sent.
size_t OnReply(char *data, size_t size, size_t count, void *userData)
{
    const size_t bytes = size * count;
    auto *session = static_cast<TSession *>(userData);
    TStep &step = session->step;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    // Only the last line of a reply ("213 ...", not "213-...") settles a command.
    if (line.size() < 3 || (line.size() > 3 && line.at(3) != ' ') || step.pendingCommand.isEmpty())
        return bytes;
    const QByteArray command = std::exchange(step.pendingCommand, QByteArray());
    step.replies.append({command, line});
    const bool ok = line.startsWith("213");
    const QByteArray value = line.mid(4).trimmed();
    if (command == "PROT P" && line.at(0) != '2') {
        step.protRefused = true;
        WriteLog(QStringLiteral("FTP: %1 accepts TLS but refuses to protect file data (%2); "
                                "transfer stopped, nothing sent in clear")
                     .arg(session->host, QString::fromUtf8(line)),
                 etError);
        return 0;
    }
    if (!step.sizeCommand.isEmpty() && command == step.sizeCommand) {
        step.state.Size = ok ? value : QByteArray();
        step.state.Exists = step.state.Exists || ok;
    } else if (!step.mdtmCommand.isEmpty() && command == step.mdtmCommand) {
        step.state.Modified = ok ? value : QByteArray();
        step.state.Exists = step.state.Exists || ok;
        if (step.expected
            && (step.state != *step.expected
                || (step.readBytes && step.expectedBytes
                    && *step.readBytes != *step.expectedBytes))) {
            step.changed = true;
            return 0;
        }
    } else if (!step.partSizeCommand.isEmpty() && command == step.partSizeCommand) {
        if (!ok || value != QByteArray::number(step.partSize)) {
            step.partWrongSize = true;
            step.lastReply = line;
            return 0;
        }
    }
    return bytes;
}

int OnProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancel = static_cast<const std::atomic_bool *>(userData);
    return cancel && cancel->load() ? 1 : 0;
}

// A list of commands for curl; the strings live as long as this object.
class TCommandList
{
public:
    TCommandList() = default;
    ~TCommandList() { curl_slist_free_all(m_list); }
    TCommandList(const TCommandList &) = delete;
    TCommandList &operator=(const TCommandList &) = delete;
    void Add(const QString &command)
    {
        curl_slist *longer = curl_slist_append(m_list, command.toUtf8().constData());
        if (!longer)
            throw EFtpError(QStringLiteral("out of memory"));
        m_list = longer;
    }
    curl_slist *get() const { return m_list; }

private:
    curl_slist *m_list = nullptr;
};

// How much a step may ignore the caller's cancel and time limit: a step that puts the server's
// file back in place runs anyway, within the reply time-outs.
enum class TStepKind { Ordinary, Repair };

// One connection to the server, reused by the steps of one operation (each step a
// curl_easy_perform on the same handle, so curl keeps the control connection open between them
// unless a step ended it). It ends with this object. Each step starts with Begin, which addresses
// a file of the remote directory, or the directory itself for an empty name.
class TFtpConnection
{
public:
    TFtpConnection(const TFtpTarget &target, const TFtpOptions &options)
        : m_curl(NewCurlEasy()), m_target(target), m_options(options),
          m_start(std::chrono::steady_clock::now())
    {
        if (!m_curl)
            throw EFtpError(QStringLiteral("cannot create an FTP client"));
        int port = kDefaultFtpPort;
        ParseFtpServer(target.Server, &m_host, &port);
        m_port = port;
        m_session.host = m_host;
        m_user = target.User.toUtf8();
        m_password = target.Password.toUtf8();
        m_caFile = TrustedCaFile().toUtf8();
    }

    CURL *handle() const { return m_curl.get(); }
    CURLcode lastCode() const { return m_code; }
    const TStep &step() const { return m_session.step; }
    const QString &host() const { return m_host; }
    bool cancelled() const { return m_options.Cancel && m_options.Cancel->load(); }

    void Begin(const QString &remoteName, TStepKind kind = TStepKind::Ordinary)
    {
        m_session.step = TStep();
        m_error[0] = '\0';
        m_kind = kind;
        QString path = m_target.Directory;
        if (!path.isEmpty() && !path.endsWith(u'/'))
            path += u'/';
        path += remoteName;
        const QString urlHost = m_host.contains(u':') ? u'[' + m_host + u']' : m_host;
        m_url = (QStringLiteral("ftp://") + urlHost + u':' + QString::number(m_port) + u'/')
                    .toUtf8()
            + QUrl::toPercentEncoding(path, "/");

        CURL *h = m_curl.get();
        curl_easy_reset(h); // the connection itself stays open for reuse
        curl_easy_setopt(h, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(h, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, m_password.constData());
        // One CWD into the typed directory, then the file by its bare name.
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_caFile.isEmpty())
            curl_easy_setopt(h, CURLOPT_CAINFO, m_caFile.constData());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         WholeSeconds(m_options.ResponseTimeoutMs));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, WholeSeconds(m_options.StallTimeoutMs));
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OnDebug);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, &m_session);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnReply);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_session);
        if (m_options.Cancel && kind == TStepKind::Ordinary) {
            curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
            curl_easy_setopt(h, CURLOPT_XFERINFODATA, m_options.Cancel);
        }
    }

    // Records what the server says of a file through the given SIZE and MDTM commands (sent by
    // the caller's command lists). With Expected, a different answer ends the step; with
    // ReadBytes and ExpectedBytes too, so do different bytes.
    void Watch(const QString &name, const TFtpFileState *expected,
               const QByteArray *readBytes = nullptr, const QByteArray *expectedBytes = nullptr)
    {
        TStep &step = m_session.step;
        step.sizeCommand = "SIZE " + name.toUtf8();
        step.mdtmCommand = "MDTM " + name.toUtf8();
        step.expected = expected;
        step.readBytes = readBytes;
        step.expectedBytes = expectedBytes;
    }
    void WatchPartSize(const QString &name, qint64 size)
    {
        m_session.step.partSizeCommand = "SIZE " + name.toUtf8();
        m_session.step.partSize = size;
    }
    void SetQuote(CURLoption option, const TCommandList &commands)
    {
        curl_easy_setopt(m_curl.get(), option, commands.get());
    }

    // The server's final reply to a command sent in this step; empty when none came.
    QByteArray ReplyTo(const QString &command) const
    {
        const QByteArray text = command.toUtf8();
        const auto &replies = m_session.step.replies;
        for (auto it = replies.crbegin(); it != replies.crend(); ++it)
            if (it->first == text)
                return it->second;
        return QByteArray();
    }
    // The command was sent and answered with 2xx (3xx for RNFR, which waits for its RNTO).
    bool Accepted(const QString &command) const
    {
        const QByteArray reply = ReplyTo(command);
        return reply.startsWith('2') || (command.startsWith(u"RNFR ") && reply.startsWith('3'));
    }

    void Perform()
    {
        CURL *h = m_curl.get();
        const bool repair = m_kind == TStepKind::Repair;
        if (!repair && cancelled())
            throw EFtpError(QStringLiteral("cancelled"));
        long connectMs = m_options.ConnectTimeoutMs;
        if (m_options.TotalTimeoutMs > 0) {
            const qint64 elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - m_start)
                                       .count();
            qint64 left = qint64(m_options.TotalTimeoutMs) - elapsed;
            if (repair)
                left = std::max<qint64>(left, 2 * qint64(m_options.ResponseTimeoutMs));
            if (left <= 0)
                throw EFtpError(QStringLiteral("time-out: the transfer did not end within %1 ms")
                                    .arg(m_options.TotalTimeoutMs));
            connectMs = std::min<long>(connectMs, long(left));
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(left));
        }
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
        const CURLcode rc = curl_easy_perform(h);
        m_code = rc;
        if (rc == CURLE_OK)
            return;
        const TStep &step = m_session.step;
        if (step.changed)
            throw EFtpRemoteChanged(QStringLiteral("the remote file changed meanwhile"));
        if (step.protRefused)
            throw EFtpError(QStringLiteral("the server refused to protect the data connection (")
                            + QString::fromUtf8(step.lastReply) + u')');
        if (rc == CURLE_ABORTED_BY_CALLBACK)
            throw EFtpError(QStringLiteral("cancelled"));
        QString reason = m_error[0] ? QString::fromUtf8(m_error).trimmed()
                                    : QString::fromUtf8(curl_easy_strerror(rc));
        // A refusal of the server says more in its own words ("550 No such file...").
        const char first = step.lastReply.isEmpty() ? '\0' : step.lastReply.at(0);
        if (first == '4' || first == '5')
            reason += QStringLiteral(" (") + QString::fromUtf8(step.lastReply) + u')';
        throw EFtpError(reason);
    }

    // Sends the commands (each may fail: a leading "*") on their own in the remote directory.
    void Commands(const QStringList &commands, TStepKind kind = TStepKind::Ordinary)
    {
        Begin(QString(), kind);
        curl_easy_setopt(m_curl.get(), CURLOPT_NOBODY, 1L);
        TCommandList list;
        for (const QString &command : commands)
            list.Add(command);
        SetQuote(CURLOPT_POSTQUOTE, list);
        Perform();
    }

private:
    CurlEasyPtr m_curl;
    TFtpTarget m_target;
    TFtpOptions m_options;
    std::chrono::steady_clock::time_point m_start;
    TSession m_session;
    QString m_host;
    int m_port = kDefaultFtpPort;
    QByteArray m_url, m_user, m_password, m_caFile;
    char m_error[CURL_ERROR_SIZE] = {};
    CURLcode m_code = CURLE_OK;
    TStepKind m_kind = TStepKind::Ordinary;
};

// An MDTM value with a non-zero fraction of a second: the server keeps times finely enough that
// an unchanged time means an unchanged file (with an unchanged size).
bool FineModified(const QByteArray &modified)
{
    const qsizetype dot = modified.indexOf('.');
    if (dot < 0)
        return false;
    for (qsizetype i = dot + 1; i < modified.size(); ++i)
        if (modified.at(i) >= '1' && modified.at(i) <= '9')
            return true;
    return false;
}

// Seconds since the epoch of an MDTM value (server time, UTC); -1 when it does not read.
qint64 ModifiedSeconds(const QByteArray &modified)
{
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(modified.left(14)),
                                                 QStringLiteral("yyyyMMddHHmmss"));
    if (!time.isValid())
        return -1;
    return QDateTime(time.date(), time.time(), Qt::UTC).toSecsSinceEpoch();
}

// What an upload checks right before it renames its temporary file in.
struct TRenameCheck {
    const TFtpFileState *expected = nullptr;
    const QByteArray *expectedBytes = nullptr;
    QString part;
    qint64 partSize = 0;
};

// One step on the connection: the remote file's state (and, where its time is coarse, its bytes)
// compared with the expected, the temporary file's size checked, then the commands. Throws
// EFtpRemoteChanged when the remote file changed, EFtpError when the temporary file has the wrong
// size or a command failed (the step's replies tell which).
void CheckedCommands(TFtpConnection &ftp, const QString &remoteName, const TRenameCheck &check,
                     const QStringList &commands, TStepKind kind)
{
    const bool compareBytes = check.expected && check.expected->Exists && check.expectedBytes
        && !FineModified(check.expected->Modified);
    TCurlBodySink sink;
    ftp.Begin(compareBytes ? remoteName : QString(), kind);
    CURL *h = ftp.handle();
    if (compareBytes) {
        // Any byte more than expected already tells the file changed.
        sink.maxBytes = check.expectedBytes->size();
        sink.AttachTo(h);
    } else {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    }
    TCommandList post;
    post.Add(QStringLiteral("*TYPE I")); // some servers refuse SIZE in text mode
    post.Add(QStringLiteral("*SIZE ") + remoteName);
    post.Add(QStringLiteral("*MDTM ") + remoteName);
    post.Add(QStringLiteral("*SIZE ") + check.part);
    for (const QString &command : commands)
        post.Add(command);
    ftp.Watch(remoteName, check.expected, compareBytes ? &sink.bytes : nullptr,
              check.expectedBytes);
    ftp.WatchPartSize(check.part, check.partSize);
    ftp.SetQuote(CURLOPT_POSTQUOTE, post);
    try {
        ftp.Perform();
    } catch (const EFtpRemoteChanged &) {
        throw;
    } catch (const EFtpError &) {
        if (compareBytes
            && (sink.tooLarge || ftp.lastCode() == CURLE_REMOTE_FILE_NOT_FOUND
                || ftp.lastCode() == CURLE_PARTIAL_FILE))
            throw EFtpRemoteChanged(QStringLiteral("the remote file changed meanwhile"));
        if (ftp.step().partWrongSize)
            throw EFtpError(QStringLiteral("the uploaded %1 on the server is not %2 bytes (%3)")
                                .arg(check.part)
                                .arg(check.partSize)
                                .arg(QString::fromUtf8(ftp.step().lastReply)));
        throw;
    }
}

// The file's bytes, capped at maxBytes. With State, its size and time as the server gives them
// right before its bytes (SIZE and MDTM in the remote directory just before the RETR), and a
// missing file throws EFtpFileMissing.
QByteArray Download(TFtpConnection &ftp, const QString &remoteName, qint64 maxBytes,
                    TFtpFileState *state)
{
    ftp.Begin(remoteName);
    TCurlBodySink sink;
    sink.maxBytes = maxBytes;
    CURL *h = ftp.handle();
    sink.AttachTo(h);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    TCommandList pre;
    if (state) {
        pre.Add(QStringLiteral("*SIZE ") + remoteName);
        pre.Add(QStringLiteral("*MDTM ") + remoteName);
        ftp.Watch(remoteName, nullptr);
        ftp.SetQuote(CURLOPT_PREQUOTE, pre);
    }
    try {
        ftp.Perform();
    } catch (const EFtpError &) {
        if (state)
            *state = ftp.step().state;
        if (state && ftp.lastCode() == CURLE_REMOTE_FILE_NOT_FOUND && !state->Exists)
            throw EFtpFileMissing(remoteName + QStringLiteral(" does not exist on the server"));
        if (sink.tooLarge || ftp.lastCode() == CURLE_FILESIZE_EXCEEDED)
            throw EFtpTooLarge(
                QStringLiteral("%1 is larger than %2 bytes").arg(remoteName).arg(maxBytes));
        throw;
    }
    if (state)
        *state = ftp.step().state;
    return sink.bytes;
}

// Deletes the temporary file of an upload that did not get renamed in (best effort: a later
// upload deletes what is left).
void DeletePart(TFtpConnection &ftp, const QString &part)
{
    if (ftp.cancelled())
        return;
    try {
        ftp.Commands({QStringLiteral("*DELE ") + part});
        if (ftp.Accepted(QStringLiteral("DELE ") + part))
            return;
        WriteLog(QStringLiteral("FTP: %1 refused to delete %2 (%3); a later upload removes it")
                     .arg(ftp.host(), part,
                          QString::fromUtf8(ftp.ReplyTo(QStringLiteral("DELE ") + part))),
                 etWarning);
    } catch (const EFtpError &e) {
        WriteLog(QStringLiteral("FTP: could not delete %1: %2; a later upload removes it")
                     .arg(part, e.message()),
                 etWarning);
    }
}

// A server that refuses to rename onto an existing name: the old file moves aside under Kept, the
// new one takes its name, and only then the kept one goes. If the new one cannot take the name the
// kept one is put back.
void SwapKeepingTheOld(TFtpConnection &ftp, const QString &remoteName, const TRenameCheck &check,
                       const QString &kept)
{
    const QString renameIn = QStringLiteral("RNTO ") + remoteName;
    const QString moveAside = QStringLiteral("RNTO ") + kept;
    try {
        // No cancel in here: it could land between the two renames.
        CheckedCommands(ftp, remoteName, check,
                        {QStringLiteral("RNFR ") + remoteName, moveAside,
                         QStringLiteral("RNFR ") + check.part, renameIn,
                         QStringLiteral("*DELE ") + kept},
                        TStepKind::Repair);
    } catch (const EFtpRemoteChanged &) {
        throw;
    } catch (const EFtpError &e) {
        if (!ftp.Accepted(moveAside) || ftp.Accepted(renameIn))
            throw;
        const QString refusal = e.message();
        try {
            ftp.Commands({QStringLiteral("RNFR ") + kept, renameIn}, TStepKind::Repair);
        } catch (const EFtpError &back) {
            WriteLog(QStringLiteral("FTP: could not rename %1 back to %2 (%3); the previous %2 "
                                    "is kept on the server as %1")
                         .arg(kept, remoteName, back.message()),
                     etError);
            throw EFtpError(QStringLiteral("%1; the previous file is kept on the server as %2")
                                .arg(refusal, kept));
        }
        throw EFtpError(refusal);
    }
    const QString dele = QStringLiteral("DELE ") + kept;
    if (!ftp.Accepted(dele))
        WriteLog(QStringLiteral("FTP: %1 refused to delete %2 (%3); the previous %4 stays there")
                     .arg(ftp.host(), kept, QString::fromUtf8(ftp.ReplyTo(dele)), remoteName),
                 etWarning);
}

// Deletes temporary and kept files that failed uploads left next to RemoteName: those older than
// their limit compared with Now (the server's time of the file just written), and the fixed
// temporary name earlier versions used. Logs what it does; never throws.
void DeleteLeftovers(TFtpConnection &ftp, const QString &remoteName, const QString &token,
                     qint64 now)
{
    if (now < 0 || ftp.cancelled())
        return;
    try {
        ftp.Begin(QString());
        curl_easy_setopt(ftp.handle(), CURLOPT_DIRLISTONLY, 1L);
        TCurlBodySink listing;
        listing.maxBytes = 1024 * 1024;
        listing.AttachTo(ftp.handle());
        ftp.Perform();

        const QRegularExpression ours(u'^' + QRegularExpression::escape(remoteName)
                                      + QStringLiteral("\\.([0-9a-f]{16})\\.(part|old)$"));
        const QString legacy = remoteName + QStringLiteral(".part");
        QStringList candidates, stale;
        for (const QByteArray &raw : listing.bytes.split('\n')) {
            // Some servers list the names with the folder in front.
            QString name = QString::fromUtf8(raw.trimmed());
            name = name.mid(name.lastIndexOf(u'/') + 1);
            const QRegularExpressionMatch match = ours.match(name);
            if (name == legacy)
                stale << name;
            else if (match.hasMatch() && match.captured(1) != token
                     && candidates.size() < kMaxLeftoversPerUpload)
                candidates << name;
        }
        if (!candidates.isEmpty()) {
            QStringList mdtm;
            for (const QString &name : candidates)
                mdtm << QStringLiteral("*MDTM ") + name;
            ftp.Commands(mdtm);
            for (const QString &name : candidates) {
                const QByteArray reply = ftp.ReplyTo(QStringLiteral("MDTM ") + name);
                const qint64 modified = reply.startsWith("213")
                    ? ModifiedSeconds(reply.mid(4).trimmed())
                    : -1;
                const qint64 limit = name.endsWith(QStringLiteral(".old")) ? kStaleKeptSeconds
                                                                           : kStalePartSeconds;
                if (modified >= 0 && now - modified >= limit)
                    stale << name;
            }
        }
        if (stale.isEmpty())
            return;
        QStringList deletes;
        for (const QString &name : stale)
            deletes << QStringLiteral("*DELE ") + name;
        ftp.Commands(deletes);
        for (const QString &name : stale) {
            if (ftp.Accepted(QStringLiteral("DELE ") + name))
                WriteLog(QStringLiteral("FTP: deleted %1, left by an earlier upload").arg(name),
                         etInfo);
            else
                WriteLog(QStringLiteral("FTP: could not delete %1, left by an earlier upload (%2)")
                             .arg(name,
                                  QString::fromUtf8(ftp.ReplyTo(QStringLiteral("DELE ") + name))),
                         etWarning);
        }
    } catch (const EFtpError &e) {
        WriteLog(QStringLiteral("FTP: could not look for files left by earlier uploads: ")
                     + e.message(),
                 etWarning);
    }
}

} // namespace

void ParseFtpServer(const QString &server, QString *host, int *port)
{
    *port = kDefaultFtpPort;
    if (server.startsWith(u'[')) {
        const qsizetype close = server.indexOf(u']');
        if (close < 0)
            throw EFtpError(QStringLiteral("invalid FTP server \"%1\"").arg(server));
        *host = server.mid(1, close - 1);
        const QString rest = server.mid(close + 1);
        if (rest.isEmpty())
            return;
        if (!rest.startsWith(u':'))
            throw EFtpError(QStringLiteral("invalid FTP server \"%1\"").arg(server));
        *port = ParsePort(rest.mid(1), server);
        return;
    }
    if (server.count(u':') == 1) {
        const qsizetype colon = server.indexOf(u':');
        *host = server.left(colon);
        *port = ParsePort(server.mid(colon + 1), server);
        return;
    }
    *host = server; // a name, or a bare IPv6 address
}

QByteArray FtpDownload(const TFtpTarget &target, const QString &remoteName,
                       const TFtpOptions &options, TFtpFileState *state)
{
    TFtpConnection ftp(target, options);
    return Download(ftp, remoteName, options.MaxDownloadBytes, state);
}

QString NewFtpUploadToken()
{
    return QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
}

QString FtpPartName(const QString &remoteName, const QString &token)
{
    return remoteName + u'.' + token + QStringLiteral(".part");
}

QString FtpKeptName(const QString &remoteName, const QString &token)
{
    return remoteName + u'.' + token + QStringLiteral(".old");
}

TFtpFileState FtpUploadReplacing(const TFtpTarget &target, const QString &remoteName,
                                 const QByteArray &bytes, const TFtpOptions &options,
                                 const TFtpFileState *expected, const QByteArray *expectedBytes)
{
    TFtpConnection ftp(target, options);
    const QString token = NewFtpUploadToken();
    TRenameCheck check;
    check.expected = expected;
    check.expectedBytes = expectedBytes;
    check.part = FtpPartName(remoteName, token);
    check.partSize = bytes.size();
    const QString renameIn = QStringLiteral("RNTO ") + remoteName;

    bool partSent = false;
    try {
        ftp.Begin(check.part);
        TCurlBodySource source{&bytes, 0};
        CURL *h = ftp.handle();
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_APPEND, 0L);
        source.AttachTo(h);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
        partSent = true; // from here on a part of it may lie on the server
        ftp.Perform();

        try {
            CheckedCommands(ftp, remoteName, check,
                            {QStringLiteral("RNFR ") + check.part, renameIn}, TStepKind::Ordinary);
        } catch (const EFtpRemoteChanged &) {
            throw;
        } catch (const EFtpError &) {
            // Only a refused rename onto a file that is there is worth the way round.
            const QByteArray reply = ftp.ReplyTo(renameIn);
            if (!ftp.step().state.Exists || !(reply.startsWith('4') || reply.startsWith('5')))
                throw;
            SwapKeepingTheOld(ftp, remoteName, check, FtpKeptName(remoteName, token));
        }
    } catch (const EFtpError &) {
        if (partSent)
            DeletePart(ftp, check.part);
        throw;
    }

    TFtpFileState state;
    QByteArray readBack;
    try {
        readBack = Download(ftp, remoteName, options.MaxDownloadBytes, &state);
    } catch (const EFtpFileMissing &) {
        throw EFtpReadBackDiffers(remoteName
                                      + QStringLiteral(" was gone when read back after the upload"),
                                  QByteArray(), TFtpFileState());
    } catch (const EFtpError &e) {
        throw EFtpError(remoteName + QStringLiteral(" was replaced, but reading it back failed: ")
                        + e.message());
    }
    if (readBack != bytes)
        throw EFtpReadBackDiffers(remoteName
                                      + QStringLiteral(
                                          " read back after the upload differs from what was sent"),
                                  readBack, state);
    DeleteLeftovers(ftp, remoteName, token, ModifiedSeconds(state.Modified));
    return state;
}
