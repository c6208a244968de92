#include "net/FtpClient.h"

#include "net/CurlHandle.h"
#include "net/NetConfig.h"
#include "system/LogHelper.h"

#include <QUrl>

#include <algorithm>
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

// What the control connection of one transfer tells us: whether TLS was set up before the login,
// the last command of interest and the server's last reply (for the error message), and the
// state of a watched remote file. Outgoing lines are never kept whole: one of them carries the
// password.
struct TSession {
    QString host;
    bool authAsked = false;
    bool tls = false;
    bool plainLogged = false;
    QByteArray lastReply;
    QByteArray pendingCommand; // a command whose reply matters, until that reply arrives

    // The watched file: its SIZE and MDTM commands as sent, what they answered, and the state the
    // caller expects it in (checked at the MDTM reply; a difference ends the transfer).
    QByteArray sizeCommand, mdtmCommand;
    TFtpFileState state;
    const TFtpFileState *expected = nullptr;
    bool changed = false;

    bool protRefused = false;
    bool renameFromRefused = false;
    bool renameToRefused = false;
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
        session->pendingCommand = CommandOfInterest(line) ? line : QByteArray();
    } else if (type == CURLINFO_HEADER_IN && !line.isEmpty()) {
        session->lastReply = line;
        if (session->authAsked && line.startsWith("234"))
            session->tls = true;
    }
    return 0;
}

// Every reply line of the server comes here after the debug stream has seen it; a short return
// ends the transfer at once.
size_t OnReply(char *data, size_t size, size_t count, void *userData)
{
    const size_t bytes = size * count;
    auto *session = static_cast<TSession *>(userData);
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    // Only the last line of a reply ("213 ...", not "213-...") settles a command.
    if (line.size() < 3 || (line.size() > 3 && line.at(3) != ' ')
        || session->pendingCommand.isEmpty())
        return bytes;
    const QByteArray command = std::exchange(session->pendingCommand, QByteArray());
    const char kind = line.at(0);
    const QByteArray value = line.mid(4).trimmed();
    if (command == "PROT P" && kind != '2') {
        session->protRefused = true;
        WriteLog(QStringLiteral("FTP: %1 accepts TLS but refuses to protect file data (%2); "
                                "transfer stopped, nothing sent in clear")
                     .arg(session->host, QString::fromUtf8(line)),
                 etError);
        return 0;
    }
    if (!session->sizeCommand.isEmpty() && command == session->sizeCommand) {
        session->state.Size = line.startsWith("213") ? value : QByteArray();
        session->state.Exists = session->state.Exists || line.startsWith("213");
    } else if (!session->mdtmCommand.isEmpty() && command == session->mdtmCommand) {
        session->state.Modified = line.startsWith("213") ? value : QByteArray();
        session->state.Exists = session->state.Exists || line.startsWith("213");
        if (session->expected && session->state != *session->expected) {
            session->changed = true;
            return 0;
        }
    } else if (command.startsWith("RNFR ") && kind != '3') {
        session->renameFromRefused = true;
    } else if (command.startsWith("RNTO ") && kind != '2') {
        session->renameToRefused = true;
    }
    return bytes;
}

int OnProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancel = static_cast<const std::atomic_bool *>(userData);
    return cancel && cancel->load() ? 1 : 0;
}

// A file of the remote directory as the commands sent before the change of directory name it.
QString RemotePath(const QString &directory, const QString &name)
{
    if (directory.isEmpty())
        return name;
    return directory.endsWith(u'/') ? directory + name : directory + u'/' + name;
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

struct TUploadSource {
    const QByteArray *bytes = nullptr;
    qsizetype offset = 0;
};

size_t ReadUpload(char *buffer, size_t size, size_t count, void *userData)
{
    auto *source = static_cast<TUploadSource *>(userData);
    const qsizetype left = source->bytes->size() - source->offset;
    const qsizetype n = qMin(left, qsizetype(size * count));
    memcpy(buffer, source->bytes->constData() + source->offset, size_t(n));
    source->offset += n;
    return size_t(n);
}

// One configured transfer; the handle, and with it the connection, ends with this object. An
// empty remote name addresses the directory itself (for a connection that only sends commands).
class TFtpTransfer
{
public:
    TFtpTransfer(const TFtpTarget &target, const QString &remoteName, const TFtpOptions &options)
        : m_curl(NewCurlEasy()), m_options(options)
    {
        if (!m_curl)
            throw EFtpError(QStringLiteral("cannot create an FTP client"));
        QString host;
        int port = kDefaultFtpPort;
        ParseFtpServer(target.Server, &host, &port);
        m_session.host = host;

        QString path = target.Directory;
        if (!path.isEmpty() && !path.endsWith(u'/'))
            path += u'/';
        path += remoteName;
        const QString urlHost = host.contains(u':') ? u'[' + host + u']' : host;
        m_url = (QStringLiteral("ftp://") + urlHost + u':' + QString::number(port) + u'/').toUtf8()
            + QUrl::toPercentEncoding(path, "/");
        m_user = target.User.toUtf8();
        m_password = target.Password.toUtf8();
        m_caFile = TrustedCaFile().toUtf8();

        CURL *h = m_curl.get();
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
        long connectMs = options.ConnectTimeoutMs;
        if (options.TotalTimeoutMs > 0) {
            connectMs = std::min<long>(connectMs, options.TotalTimeoutMs);
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(options.TotalTimeoutMs));
        }
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         WholeSeconds(options.ResponseTimeoutMs));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, WholeSeconds(options.StallTimeoutMs));
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OnDebug);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, &m_session);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnReply);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_session);
        if (options.Cancel) {
            curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
            curl_easy_setopt(h, CURLOPT_XFERINFODATA, options.Cancel);
        }
    }

    CURL *handle() const { return m_curl.get(); }
    CURLcode lastCode() const { return m_code; }
    const TSession &session() const { return m_session; }

    // Records what the server says of a file through the given SIZE and MDTM commands (sent by
    // the caller's command lists); with Expected, a different answer ends the transfer.
    void Watch(const QString &path, const TFtpFileState *expected)
    {
        m_session.sizeCommand = "SIZE " + path.toUtf8();
        m_session.mdtmCommand = "MDTM " + path.toUtf8();
        m_session.expected = expected;
    }
    void SetQuote(CURLoption option, const TCommandList &commands)
    {
        curl_easy_setopt(m_curl.get(), option, commands.get());
    }

    void Perform()
    {
        if (m_options.Cancel && m_options.Cancel->load())
            throw EFtpError(QStringLiteral("cancelled"));
        const CURLcode rc = curl_easy_perform(m_curl.get());
        m_code = rc;
        if (rc == CURLE_OK)
            return;
        if (m_session.changed)
            throw EFtpRemoteChanged(QStringLiteral("the remote file changed meanwhile"));
        if (m_session.protRefused)
            throw EFtpError(QStringLiteral("the server refused to protect the data connection (")
                            + QString::fromUtf8(m_session.lastReply) + u')');
        if (rc == CURLE_ABORTED_BY_CALLBACK)
            throw EFtpError(QStringLiteral("cancelled"));
        QString reason = m_error[0] ? QString::fromUtf8(m_error).trimmed()
                                    : QString::fromUtf8(curl_easy_strerror(rc));
        // A refusal of the server says more in its own words ("550 No such file...").
        const char first = m_session.lastReply.isEmpty() ? '\0' : m_session.lastReply.at(0);
        if (first == '4' || first == '5')
            reason += QStringLiteral(" (") + QString::fromUtf8(m_session.lastReply) + u')';
        throw EFtpError(reason);
    }

private:
    CurlEasyPtr m_curl;
    TFtpOptions m_options;
    TSession m_session;
    QByteArray m_url, m_user, m_password, m_caFile;
    char m_error[CURL_ERROR_SIZE] = {};
    CURLcode m_code = CURLE_OK;
};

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
    TFtpTransfer transfer(target, remoteName, options);
    TCurlBodySink sink;
    sink.maxBytes = options.MaxDownloadBytes;
    CURL *h = transfer.handle();
    sink.AttachTo(h);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.MaxDownloadBytes));
    // Sent before the change of directory, so they name the file by its path. Binary type first:
    // some servers refuse SIZE in text mode.
    TCommandList quote;
    if (state) {
        const QString path = RemotePath(target.Directory, remoteName);
        quote.Add(QStringLiteral("*TYPE I"));
        quote.Add(QStringLiteral("*SIZE ") + path);
        quote.Add(QStringLiteral("*MDTM ") + path);
        transfer.Watch(path, nullptr);
        transfer.SetQuote(CURLOPT_QUOTE, quote);
    }
    try {
        transfer.Perform();
    } catch (const EFtpError &) {
        if (sink.tooLarge || transfer.lastCode() == CURLE_FILESIZE_EXCEEDED) {
            if (state)
                *state = transfer.session().state;
            throw EFtpTooLarge(QStringLiteral("%1 is larger than %2 bytes")
                                   .arg(remoteName)
                                   .arg(options.MaxDownloadBytes));
        }
        if (state && transfer.lastCode() == CURLE_REMOTE_FILE_NOT_FOUND
            && !transfer.session().state.Exists)
            throw EFtpFileMissing(remoteName + QStringLiteral(" does not exist on the server"));
        throw;
    }
    if (state)
        *state = transfer.session().state;
    return sink.bytes;
}

QString FtpPartName(const QString &remoteName)
{
    return remoteName + QStringLiteral(".part");
}

void FtpUploadReplacing(const TFtpTarget &target, const QString &remoteName,
                        const QByteArray &bytes, const TFtpOptions &options,
                        const TFtpFileState *expected)
{
    const QString partName = FtpPartName(remoteName);
    {
        TFtpTransfer transfer(target, partName, options);
        TUploadSource source;
        source.bytes = &bytes;
        CURL *h = transfer.handle();
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_APPEND, 0L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadUpload);
        curl_easy_setopt(h, CURLOPT_READDATA, &source);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
        // After the upload, in the remote directory: the check, then the rename.
        TCommandList after;
        if (expected) {
            after.Add(QStringLiteral("*SIZE ") + remoteName);
            after.Add(QStringLiteral("*MDTM ") + remoteName);
            transfer.Watch(remoteName, expected);
        }
        after.Add(QStringLiteral("RNFR ") + partName);
        after.Add(QStringLiteral("RNTO ") + remoteName);
        transfer.SetQuote(CURLOPT_POSTQUOTE, after);
        try {
            transfer.Perform();
            return;
        } catch (const EFtpRemoteChanged &) {
            throw;
        } catch (const EFtpError &) {
            // Only a refused rename onto the existing name is worth another try.
            if (!transfer.session().renameToRefused)
                throw;
        }
    }

    // This server does not rename onto an existing name: delete it, then rename again, on a
    // connection that only sends commands (before its change of directory, so by path).
    TFtpTransfer commands(target, QString(), options);
    curl_easy_setopt(commands.handle(), CURLOPT_NOBODY, 1L);
    const QString path = RemotePath(target.Directory, remoteName);
    TCommandList quote;
    if (expected) {
        quote.Add(QStringLiteral("*TYPE I"));
        quote.Add(QStringLiteral("*SIZE ") + path);
        quote.Add(QStringLiteral("*MDTM ") + path);
        commands.Watch(path, expected);
        if (expected->Exists)
            quote.Add(QStringLiteral("DELE ") + path);
    } else {
        quote.Add(QStringLiteral("*DELE ") + path);
    }
    quote.Add(QStringLiteral("RNFR ") + RemotePath(target.Directory, partName));
    quote.Add(QStringLiteral("RNTO ") + path);
    commands.SetQuote(CURLOPT_QUOTE, quote);
    commands.Perform();
}
