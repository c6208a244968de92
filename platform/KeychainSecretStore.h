#pragma once

#include "settings/SecretStore.h"

#include <atomic>
#include <memory>

// The credential store of the desktop through QtKeychain (Secret Service on Linux, Keychain on
// macOS, Credential Manager on Windows). Secrets are filed under the service name and the name
// given to each call. Each call starts a job and returns; the job's end or a timer answers.
// Needs a QCoreApplication, and calls from its thread.
class TKeychainSecretStore final : public ISecretStore
{
public:
    explicit TKeychainSecretStore(QString service = QStringLiteral("Tidora"));

    void ReadSecret(const QString &name, std::chrono::milliseconds timeout,
                    TSecretDone done) override;
    void WriteSecret(const QString &name, const QString &secret, std::chrono::milliseconds timeout,
                     TSecretDone done) override;
    void DeleteSecret(const QString &name, std::chrono::milliseconds timeout,
                      TSecretDone done) override;

private:
    QString m_service;
    // Calls given up on that the store has not answered yet. While one is pending the store is
    // queueing behind it (an unlock prompt nobody answers), so later calls fail at once.
    std::shared_ptr<std::atomic<int>> m_unanswered = std::make_shared<std::atomic<int>>(0);
};
