#pragma once

#include <curl/curl.h>

#include <memory>

struct CurlEasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

// A fresh easy handle (libcurl's global state set up once per process); null when libcurl
// cannot make one.
CurlEasyPtr NewCurlEasy();
