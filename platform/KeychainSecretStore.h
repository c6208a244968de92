#pragma once

#include "settings/SecretStore.h"

#include <atomic>
#include <memory>

// The credential store of the desktop through QtKeychain (Secret Service on Linux, Keychain on
// macOS, Credential Manager on Windows). Secrets are filed under the service name and the name
// given to each call. Calls wait in a local event loop, bounded by a timer; needs a
// QCoreApplication on the calling thread.
class TKeychainSecretStore final : public ISecretStore
{
public:
    explicit TKeychainSecretStore(QString service = QStringLiteral("Tidora"));

    TSecretResult ReadSecret(const QString &name, std::chrono::milliseconds timeout) override;
    TSecretResult WriteSecret(const QString &name, const QString &secret,
                              std::chrono::milliseconds timeout) override;
    TSecretResult DeleteSecret(const QString &name, std::chrono::milliseconds timeout) override;

private:
    QString m_service;
    // Calls given up on that the store has not answered yet. While one is pending the store is
    // queueing behind it (an unlock prompt nobody answers), so later calls fail at once.
    std::shared_ptr<std::atomic<int>> m_unanswered = std::make_shared<std::atomic<int>>(0);
};
