#include "net/NetConfig.h"

#include <mutex>

namespace {

std::mutex &CaFileLock()
{
    static std::mutex lock;
    return lock;
}

QString &CaFileOverride()
{
    static QString path;
    return path;
}

} // namespace

int GetNetTimeoutMs()
{
    const int ms = NetTimeoutMs;
    return (ms <= 0 || ms > 3000) ? 3000 : ms;
}

QString TrustedCaFile()
{
    // Read by worker threads (update checks, transfers) while a test may be setting it.
    std::lock_guard<std::mutex> guard(CaFileLock());
    return CaFileOverride();
}

void SetTrustedCaFileForTesting(const QString &path)
{
    std::lock_guard<std::mutex> guard(CaFileLock());
    CaFileOverride() = path;
}
