#pragma once

#include <QString>

// The one network time-out of the program: FTP transfers and the update check.
constexpr int NetTimeoutMs = 3000;

// NetTimeoutMs, kept within 1..3000 ms.
int GetNetTimeoutMs();

// The certificate authorities that TLS connections trust: empty means the system's own list.
// Tests name a file holding their own test authority; verification itself is never turned off.
QString TrustedCaFile();
void SetTrustedCaFileForTesting(const QString &path);
