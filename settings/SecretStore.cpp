#include "settings/SecretStore.h"

#include <mutex>

namespace {

class TNoSecretStore final : public ISecretStore
{
public:
    TSecretResult ReadSecret(const QString &, std::chrono::milliseconds) override { return None(); }
    TSecretResult WriteSecret(const QString &, const QString &, std::chrono::milliseconds) override
    {
        return None();
    }
    TSecretResult DeleteSecret(const QString &, std::chrono::milliseconds) override
    {
        return None();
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

void SetSecretStore(std::shared_ptr<ISecretStore> store)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_store = std::move(store);
}

std::shared_ptr<ISecretStore> GetSecretStore()
{
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_store)
        g_store = std::make_shared<TNoSecretStore>();
    return g_store;
}
