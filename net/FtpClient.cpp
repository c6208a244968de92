#include "net/FtpClient.h"

#include "net/CurlHandle.h"
#include "net/NetConfig.h"
#include "system/LogHelper.h"

#include <QUrl>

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

// What the debug stream of one transfer tells us: whether TLS was set up before the login, and
// the server's last reply (for the error message). Outgoing lines are never kept: one of them
// carries the password.
struct TSession {
    QString host;
    bool authAsked = false;
    bool tls = false;
    bool plainLogged = false;
    QByteArray lastReply;
};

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
    } else if (type == CURLINFO_HEADER_IN && !line.isEmpty()) {
        session->lastReply = line;
        if (session->authAsked && line.startsWith("234"))
            session->tls = true;
    }
    return 0;
}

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

// One configured transfer; the handle, and with it the connection, ends with this object.
class TFtpTransfer
{
public:
    TFtpTransfer(const TFtpTarget &target, const QString &remoteName, const TFtpOptions &options)
        : m_curl(NewCurlEasy())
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
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(options.ConnectTimeoutMs));
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, WholeSeconds(options.ResponseTimeoutMs));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, WholeSeconds(options.StallTimeoutMs));
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OnDebug);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, &m_session);
    }

    CURL *handle() const { return m_curl.get(); }
    CURLcode lastCode() const { return m_code; }

    void Perform()
    {
        const CURLcode rc = curl_easy_perform(m_curl.get());
        m_code = rc;
        if (rc == CURLE_OK)
            return;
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
                       const TFtpOptions &options)
{
    TFtpTransfer transfer(target, remoteName, options);
    TCurlBodySink sink;
    sink.maxBytes = options.MaxDownloadBytes;
    CURL *h = transfer.handle();
    sink.AttachTo(h);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.MaxDownloadBytes));
    try {
        transfer.Perform();
    } catch (const EFtpError &) {
        if (sink.tooLarge || transfer.lastCode() == CURLE_FILESIZE_EXCEEDED)
            throw EFtpError(QStringLiteral("%1 is larger than %2 bytes")
                                .arg(remoteName)
                                .arg(options.MaxDownloadBytes));
        throw;
    }
    return sink.bytes;
}

void FtpUpload(const TFtpTarget &target, const QString &remoteName, const QByteArray &bytes,
               const TFtpOptions &options)
{
    TFtpTransfer transfer(target, remoteName, options);
    TUploadSource source;
    source.bytes = &bytes;
    CURL *h = transfer.handle();
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_APPEND, 0L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &source);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
    transfer.Perform();
}
