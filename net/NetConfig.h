#pragma once

#include <QString>

#include <mutex>
#include <utility>

// The one network time-out of the program: FTP transfers and the update check.
constexpr int NetTimeoutMs = 3000;

// NetTimeoutMs, kept within 1..3000 ms.
int GetNetTimeoutMs();

// The longest a transfer the user started may take as a whole (connect, login, every transfer
// of the operation), besides the per-step limits above: a server that trickles a few bytes a
// second would otherwise hold it for ever.
constexpr int UserTransferDeadlineMs = 120000;

// UserTransferDeadlineMs, or what a test set (a value of 0 or less restores the default).
int GetUserTransferDeadlineMs();
void SetUserTransferDeadlineForTesting(int ms);

// The certificate authorities that TLS connections trust: empty means the system's own list.
// Tests name a file holding their own test authority; verification itself is never turned off.
QString TrustedCaFile();
void SetTrustedCaFileForTesting(const QString &path);

// A value that tests may set while worker threads read it.
template <typename T>
class TTestValue
{
public:
    T Get() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_value;
    }
    void Set(T value)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_value = std::move(value);
    }

private:
    mutable std::mutex m_lock;
    T m_value{};
};

// The hosts and files above.
using TTestOverride = TTestValue<QString>;
