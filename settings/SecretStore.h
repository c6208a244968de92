#pragma once

#include <QString>

#include <chrono>
#include <memory>

// What a call to the credential store came to.
enum class TSecretStatus {
    Ok,          // done; for a read, the secret is in `value`
    NotFound,    // no secret under that name (a delete of a missing secret is Ok)
    Unavailable, // the store could not be reached, refused, or did not answer in time
};

struct TSecretResult {
    TSecretStatus status = TSecretStatus::Unavailable;
    QString value; // the secret read
    QString error; // why, when not Ok
};

// The user's credential store. Every call returns within about `timeout`, whatever the store does:
// a store that waits for an unlock prompt must not hang the program.
class ISecretStore
{
public:
    virtual ~ISecretStore() = default;
    virtual TSecretResult ReadSecret(const QString &name, std::chrono::milliseconds timeout) = 0;
    virtual TSecretResult WriteSecret(const QString &name, const QString &secret,
                                      std::chrono::milliseconds timeout) = 0;
    virtual TSecretResult DeleteSecret(const QString &name, std::chrono::milliseconds timeout) = 0;
};

// The wait the program allows one store call.
constexpr std::chrono::milliseconds SecretStoreTimeout{3000};

// The store the settings use. Until main hands in the real one it is a store that is never
// reachable; an empty pointer restores that one.
void SetSecretStore(std::shared_ptr<ISecretStore> store);
std::shared_ptr<ISecretStore> GetSecretStore();
