#include "settings/SecretStore.h"

#include <QObject>

#include <mutex>

namespace {

class TNoSecretStore final : public ISecretStore
{
public:
    void ReadSecret(const QString &, std::chrono::milliseconds, TSecretDone done) override
    {
        AnswerSecretCallLater(std::move(done), None());
    }
    void WriteSecret(const QString &, const QString &, std::chrono::milliseconds,
                     TSecretDone done) override
    {
        AnswerSecretCallLater(std::move(done), None());
    }
    void DeleteSecret(const QString &, std::chrono::milliseconds, TSecretDone done) override
    {
        AnswerSecretCallLater(std::move(done), None());
    }

private:
    static TSecretResult None()
    {
        return {TSecretStatus::Unavailable, {}, QStringLiteral("no credential store")};
    }
};

std::mutex g_lock;
std::shared_ptr<ISecretStore> g_store;

} // namespace

void AnswerSecretCallLater(TSecretDone done, TSecretResult result)
{
    // A context of the calling thread, so that the answer comes on that thread's event loop.
    auto *context = new QObject;
    // Queued even though the context lives on this same thread: a direct call would run `done`
    // before the caller returned. The thread must run an event loop, or the answer never arrives.
    QMetaObject::invokeMethod(
        context,
        [context, done = std::move(done), result = std::move(result)] {
            // Scheduled before `done` runs, so the context is released even when `done` is empty.
            context->deleteLater();
            if (done)
                done(result);
        },
        Qt::QueuedConnection);
}

void SetSecretStore(std::shared_ptr<ISecretStore> store)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_store = std::move(store);
}

std::shared_ptr<ISecretStore> GetSecretStore()
{
    std::lock_guard<std::mutex> g(g_lock);
    // Created on first use, and again after SetSecretStore was given null; under the lock, so
    // concurrent callers share one instance.
    if (!g_store)
        g_store = std::make_shared<TNoSecretStore>();
    return g_store;
}
