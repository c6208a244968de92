/*
 * Does one blocking GET through a curl handle made for that call and turns curl's outcome into a
 * response or an exception. HttpFetch gives curl two callbacks that write into its own locals
 * while the transfer runs, one for the reason phrase and one for the certificate's subject, and a
 * sink that collects the body. HttpGet builds on it and lets only 2xx answers through.
 */
#include "net/HttpClient.h"

#include "net/CurlHandle.h"
#include "net/NetConfig.h"

namespace {

// The reason phrase of each status line; after redirects the last one counts.
size_t ReadHeader(char *data, size_t size, size_t count, void *userData)
{
    auto *statusText = static_cast<QString *>(userData);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 404 Not Found" has its first two spaces at 8 and 12, so the phrase starts at
        // 13. A trimmed "HTTP/2 200" has no second space and gives an empty text, which also
        // clears the phrase of an earlier hop.
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        *statusText = second < 0 ? QString() : QString::fromLatin1(line.mid(second + 1));
    }
    // Any other count makes curl end the transfer with a write error.
    return bytes;
}

// The certificate's subject as the TLS layer reports it while verifying.
int ReadDebugText(CURL *, curl_infotype type, char *data, size_t size, void *userData)
{
    // curl also passes headers and transferred data here; the subject line comes only as
    // informational text.
    if (type != CURLINFO_TEXT)
        return 0;
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    if (line.startsWith("subject:"))
        *static_cast<QString *>(userData) = QString::fromUtf8(line.mid(8).trimmed());
    return 0;
}

} // namespace

THttpResponse HttpFetch(const QString &url, const THttpGetOptions &options)
{
    CurlEasyPtr curl = NewCurlEasy();
    if (!curl)
        throw EHttpError(QStringLiteral("cannot create an HTTP client"));

    const QByteArray urlBytes = url.toUtf8();
    const QByteArray caFile = TrustedCaFile().toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    TCurlBodySink sink;
    sink.maxBytes = options.maxBodyBytes;
    THttpResponse response;
    QString subject;

    CURL *h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is followed (when asked) only to HTTPS: never from a protected address to a
    // plain one.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L); // time-outs without SIGALRM, safe in any thread
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBodyBytes));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    sink.AttachTo(h);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ReadHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &response.statusText);
    // curl calls the debug function only while verbose is on; without it a certificate error would
    // carry no subject.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &ReadDebugText);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &subject);

    const CURLcode rc = curl_easy_perform(h);
    // Tested before the general failure, so that an oversized body is reported with its limit and
    // not with curl's reason.
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        throw EHttpError(QStringLiteral("response larger than %1 bytes").arg(options.maxBodyBytes));
    if (rc != CURLE_OK) {
        // curl does not fill the buffer for every failure; the generic text for the code then
        // stands in.
        const QString reason = errorBuffer[0] ? QString::fromUtf8(errorBuffer).trimmed()
                                              : QString::fromUtf8(curl_easy_strerror(rc));
        if (rc == CURLE_PEER_FAILED_VERIFICATION)
            throw EHttpCertificateError(reason, subject);
        throw EHttpError(reason);
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(sink.bytes);
    return response;
}

QByteArray HttpGet(const QString &url, const THttpGetOptions &options)
{
    THttpResponse response = HttpFetch(url, options);
    // A redirect that was not followed ends here too: a 301 throws "HTTP status 301".
    if (response.status < 200 || response.status > 299)
        throw EHttpError(QStringLiteral("HTTP status %1").arg(response.status));
    return std::move(response.body);
}
