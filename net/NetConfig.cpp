/*
 * Hands out the network limits and the certificate file, with overrides that can be set while
 * other threads read them.
 */
#include "net/NetConfig.h"

#include <atomic>

namespace {

TTestOverride &CaFileOverride()
{
    static TTestOverride path;
    return path;
}

std::atomic_int g_deadlineOverride{0};

} // namespace

int GetUserTransferDeadlineMs()
{
    const int ms = g_deadlineOverride.load();
    return ms > 0 ? ms : UserTransferDeadlineMs;
}

void SetUserTransferDeadlineForTesting(int ms)
{
    g_deadlineOverride.store(ms);
}

int GetNetTimeoutMs()
{
    const int ms = NetTimeoutMs;
    // Zero, negative and larger values all become 3000: 5000 gives 3000, 1500 stays.
    return (ms <= 0 || ms > 3000) ? 3000 : ms;
}

QString TrustedCaFile()
{
    return CaFileOverride().Get();
}

void SetTrustedCaFileForTesting(const QString &path)
{
    CaFileOverride().Set(path);
}
