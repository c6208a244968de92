#include "platform/KeychainSecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <functional>

namespace {

TSecretResult Unavailable(const QString &why)
{
    return {TSecretStatus::Unavailable, {}, why};
}

// Starts the job and waits for its end or the timeout. The job deletes itself once it finishes
// (autoDelete), also when that happens after we stopped waiting: deleting it earlier would leave
// the backend calling back into a freed job.
TSecretResult RunJob(QKeychain::Job *job, std::chrono::milliseconds timeout,
                     const std::shared_ptr<std::atomic<int>> &unanswered,
                     const std::function<TSecretResult(QKeychain::Job &)> &onFinished)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // never a clear-text file in place of the store

    bool done = false;
    TSecretResult result;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *j) {
        done = true;
        result = onFinished(*j);
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeout);
    job->start();
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (done)
        return result;

    ++*unanswered;
    QObject::connect(job, &QKeychain::Job::finished, job, [unanswered]() { --*unanswered; });
    return Unavailable(QStringLiteral("the credential store did not answer within %1 ms")
                           .arg(qint64(timeout.count())));
}

QString Precondition(const std::atomic<int> &unanswered)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return QStringLiteral("no application event loop");
    if (QThread::currentThread() != app->thread())
        return QStringLiteral("the credential store is used from the main thread only");
    if (unanswered.load() > 0)
        return QStringLiteral("an earlier call to the credential store has not been answered");
    return {};
}

TSecretResult Failure(const QKeychain::Job &job)
{
    if (job.error() == QKeychain::EntryNotFound)
        return {TSecretStatus::NotFound, {}, job.errorString()};
    return Unavailable(job.errorString());
}

} // namespace

TKeychainSecretStore::TKeychainSecretStore(QString service) : m_service(std::move(service)) {}

TSecretResult TKeychainSecretStore::ReadSecret(const QString &name,
                                               std::chrono::milliseconds timeout)
{
    if (const QString why = Precondition(*m_unanswered); !why.isEmpty())
        return Unavailable(why);
    auto *job = new QKeychain::ReadPasswordJob(m_service); // owns itself, see RunJob
    job->setKey(name);
    return RunJob(job, timeout, m_unanswered, [](QKeychain::Job &j) -> TSecretResult {
        if (j.error() != QKeychain::NoError)
            return Failure(j);
        return {TSecretStatus::Ok, static_cast<QKeychain::ReadPasswordJob &>(j).textData(), {}};
    });
}

TSecretResult TKeychainSecretStore::WriteSecret(const QString &name, const QString &secret,
                                                std::chrono::milliseconds timeout)
{
    if (const QString why = Precondition(*m_unanswered); !why.isEmpty())
        return Unavailable(why);
    auto *job = new QKeychain::WritePasswordJob(m_service); // owns itself, see RunJob
    job->setKey(name);
    job->setTextData(secret);
    return RunJob(job, timeout, m_unanswered, [](QKeychain::Job &j) -> TSecretResult {
        if (j.error() != QKeychain::NoError)
            return Unavailable(j.errorString());
        return {TSecretStatus::Ok, {}, {}};
    });
}

TSecretResult TKeychainSecretStore::DeleteSecret(const QString &name,
                                                 std::chrono::milliseconds timeout)
{
    if (const QString why = Precondition(*m_unanswered); !why.isEmpty())
        return Unavailable(why);
    auto *job = new QKeychain::DeletePasswordJob(m_service); // owns itself, see RunJob
    job->setKey(name);
    return RunJob(job, timeout, m_unanswered, [](QKeychain::Job &j) -> TSecretResult {
        if (j.error() != QKeychain::NoError)
            return Failure(j);
        return {TSecretStatus::Ok, {}, {}};
    });
}
