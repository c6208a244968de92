#pragma once

#include <QString>

#include <chrono>
#include <functional>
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

using TSecretDone = std::function<void(const TSecretResult &)>;

// The user's credential store. Every call returns at once and answers later: `done` is called
// exactly once, on the calling thread, from its event loop (never from inside the call), at the
// latest about `timeout` after the call, whatever the store does: a store that waits for an unlock
// prompt must not hold the program. No call waits in an event loop of its own.
class ISecretStore
{
public:
    virtual ~ISecretStore() = default;
    virtual void ReadSecret(const QString &name, std::chrono::milliseconds timeout,
                            TSecretDone done) = 0;
    virtual void WriteSecret(const QString &name, const QString &secret,
                             std::chrono::milliseconds timeout, TSecretDone done) = 0;
    virtual void DeleteSecret(const QString &name, std::chrono::milliseconds timeout,
                              TSecretDone done) = 0;
};

// The wait the program allows one store call.
constexpr std::chrono::milliseconds SecretStoreTimeout{3000};

// Calls `done(result)` from the calling thread's event loop, after the running call has returned:
// how a store gives an answer it already knows.
void AnswerSecretCallLater(TSecretDone done, TSecretResult result);

// The store the settings use. Until main hands in the real one it is a store that is never
// reachable; an empty pointer restores that one.
void SetSecretStore(std::shared_ptr<ISecretStore> store);
std::shared_ptr<ISecretStore> GetSecretStore();
