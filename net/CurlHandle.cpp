#include "net/CurlHandle.h"

#include <mutex>

CurlEasyPtr NewCurlEasy()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlEasyPtr(curl_easy_init());
}
