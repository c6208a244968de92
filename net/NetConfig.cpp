#include "net/NetConfig.h"

namespace {

TTestOverride &CaFileOverride()
{
    static TTestOverride path;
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
    return CaFileOverride().Get();
}

void SetTrustedCaFileForTesting(const QString &path)
{
    CaFileOverride().Set(path);
}
