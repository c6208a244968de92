/*
 * Creates libcurl easy handles and ties in-memory bodies to them: AttachTo registers a callback
 * with the object as its user data, and curl calls it per piece during the transfer.
 */
#include "net/CurlHandle.h"

#include <algorithm>
#include <cstring>
#include <mutex>

CurlEasyPtr NewCurlEasy()
{
    static std::once_flag once;
    // Concurrent first callers wait here until the global setup has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlEasyPtr(curl_easy_init());
}

namespace {

size_t WriteToSink(char *data, size_t size, size_t count, void *userData)
{
    auto *sink = static_cast<TCurlBodySink *>(userData);
    const size_t bytes = size * count;
    // Checked before appending: with maxBytes 10 and 8 held, 2 more bytes fit, but 3 are refused
    // whole.
    if (sink->bytes.size() + qint64(bytes) > sink->maxBytes) {
        sink->tooLarge = true;
        return 0; // curl ends the transfer with CURLE_WRITE_ERROR
    }
    sink->bytes.append(data, qsizetype(bytes));
    return bytes;
}

} // namespace

namespace {

size_t ReadFromSource(char *buffer, size_t size, size_t count, void *userData)
{
    auto *source = static_cast<TCurlBodySource *>(userData);
    const qsizetype left = source->bytes->size() - source->offset;
    // At the end of the body this gives 0, which tells curl the upload data is finished.
    const qsizetype n = std::min<qsizetype>(left, qsizetype(size * count));
    memcpy(buffer, source->bytes->constData() + source->offset, size_t(n));
    source->offset += n;
    return size_t(n);
}

} // namespace

void TCurlBodySource::AttachTo(CURL *handle)
{
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &ReadFromSource);
    curl_easy_setopt(handle, CURLOPT_READDATA, this);
}

void TCurlBodySink::AttachTo(CURL *handle)
{
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteToSink);
    // curl keeps only the pointer, so the sink must stay in place until the transfer ends.
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
}
