#pragma once

#include <QByteArray>

#include <curl/curl.h>

#include <memory>

struct CurlEasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

// A fresh easy handle (libcurl's global state set up once per process); null when libcurl
// cannot make one.
CurlEasyPtr NewCurlEasy();

// Collects a received body up to a size limit; past it the transfer is cut short.
struct TCurlBodySink {
    QByteArray bytes;
    qint64 maxBytes = 0;
    bool tooLarge = false;

    // Sets this sink as the handle's write target.
    void AttachTo(CURL *handle);
};

// Hands a body to an upload, a piece at a time; the bytes must outlive the transfer.
struct TCurlBodySource {
    const QByteArray *bytes = nullptr;
    qsizetype offset = 0;

    // Sets this source as the handle's read source (the upload's size is set by the caller).
    void AttachTo(CURL *handle);
};
