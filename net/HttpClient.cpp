#include "net/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

void EnsureCurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlEasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

struct TBodySink {
    QByteArray body;
    qint64 maxBytes = 0;
    bool tooLarge = false;
};

size_t WriteBody(char *data, size_t size, size_t count, void *userData)
{
    auto *sink = static_cast<TBodySink *>(userData);
    const size_t bytes = size * count;
    if (sink->body.size() + qint64(bytes) > sink->maxBytes) {
        sink->tooLarge = true;
        return 0; // makes curl abort the transfer with CURLE_WRITE_ERROR
    }
    sink->body.append(data, qsizetype(bytes));
    return bytes;
}

} // namespace

QByteArray HttpGet(const QString &url, const THttpGetOptions &options)
{
    EnsureCurlGlobalInit();
    CurlEasyPtr curl(curl_easy_init());
    if (!curl)
        throw EHttpError(QStringLiteral("cannot create an HTTP client"));

    const QByteArray urlBytes = url.toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    TBodySink sink;
    sink.maxBytes = options.maxBodyBytes;

    CURL *h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L); // time-outs without SIGALRM, safe in any thread
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBodyBytes));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    const CURLcode rc = curl_easy_perform(h);
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        throw EHttpError(QStringLiteral("response larger than %1 bytes").arg(options.maxBodyBytes));
    if (rc != CURLE_OK) {
        const QString reason = errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                                              : QString::fromUtf8(curl_easy_strerror(rc));
        throw EHttpError(reason);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw EHttpError(QStringLiteral("HTTP status %1").arg(status));
    return sink.body;
}
