#include "platform/KeychainSecretStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <functional>

namespace {

TSecretResult Unavailable(const QString &why)
{
    return {TSecretStatus::Unavailable, {}, why};
}

using TJobResult = std::function<TSecretResult(QKeychain::Job &)>;

// One call waiting for its job: the first of the job's end and the timeout answers it, once.
// It owns itself and goes once it has answered.
class TPendingCall final : public QObject
{
public:
    TPendingCall(TSecretDone done, std::chrono::milliseconds timeout)
        : m_done(std::move(done)), m_timeout(timeout)
    {
        m_timer.setSingleShot(true);
    }

    // Starts the job. The job deletes itself once it finishes (autoDelete), also when that
    // happens after the call gave up: deleting it earlier would leave the backend calling back
    // into a freed job.
    void Start(QKeychain::Job *job, const std::shared_ptr<std::atomic<int>> &unanswered,
               TJobResult onFinished)
    {
        job->setAutoDelete(true);
        job->setInsecureFallback(false); // never a clear-text file in place of the store
        QObject::connect(job, &QKeychain::Job::finished, this,
                         [this, onFinished = std::move(onFinished)](QKeychain::Job *j) {
                             Answer(onFinished(*j));
                         });
        QObject::connect(&m_timer, &QTimer::timeout, this, [this, job = QPointer(job), unanswered] {
            // Given up on: until the job ends, later calls fail at once.
            if (job) {
                ++*unanswered;
                QObject::connect(job, &QKeychain::Job::finished, job,
                                 [unanswered]() { --*unanswered; });
            }
            Answer(Unavailable(QStringLiteral("the credential store did not answer within %1 ms")
                                   .arg(qint64(m_timeout.count()))));
        });
        m_timer.start(m_timeout);
        job->start();
    }

private:
    void Answer(TSecretResult result)
    {
        if (m_answered)
            return;
        m_answered = true;
        m_timer.stop();
        // Through the event loop also when the job ended inside start(): never from the call.
        AnswerSecretCallLater(std::move(m_done), std::move(result));
        deleteLater();
    }

    TSecretDone m_done;
    std::chrono::milliseconds m_timeout;
    QTimer m_timer{this};
    bool m_answered = false;
};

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

void TKeychainSecretStore::ReadSecret(const QString &name, std::chrono::milliseconds timeout,
                                      TSecretDone done)
{
    if (const QString why = Precondition(*m_unanswered); !why.isEmpty())
        return AnswerSecretCallLater(std::move(done), Unavailable(why));
    auto *job = new QKeychain::ReadPasswordJob(m_service); // owns itself, see TPendingCall
    job->setKey(name);
    (new TPendingCall(std::move(done), timeout))
        ->Start(job, m_unanswered, [](QKeychain::Job &j) -> TSecretResult {
            if (j.error() != QKeychain::NoError)
                return Failure(j);
            return {TSecretStatus::Ok, static_cast<QKeychain::ReadPasswordJob &>(j).textData(), {}};
        });
}

void TKeychainSecretStore::WriteSecret(const QString &name, const QString &secret,
                                       std::chrono::milliseconds timeout, TSecretDone done)
{
    if (const QString why = Precondition(*m_unanswered); !why.isEmpty())
        return AnswerSecretCallLater(std::move(done), Unavailable(why));
    auto *job = new QKeychain::WritePasswordJob(m_service); // owns itself, see TPendingCall
    job->setKey(name);
    job->setTextData(secret);
    (new TPendingCall(std::move(done), timeout))
        ->Start(job, m_unanswered, [](QKeychain::Job &j) -> TSecretResult {
            if (j.error() != QKeychain::NoError)
                return Unavailable(j.errorString());
            return {TSecretStatus::Ok, {}, {}};
        });
}

void TKeychainSecretStore::DeleteSecret(const QString &name, std::chrono::milliseconds timeout,
                                        TSecretDone done)
{
    if (const QString why = Precondition(*m_unanswered); !why.isEmpty())
        return AnswerSecretCallLater(std::move(done), Unavailable(why));
    auto *job = new QKeychain::DeletePasswordJob(m_service); // owns itself, see TPendingCall
    job->setKey(name);
    (new TPendingCall(std::move(done), timeout))
        ->Start(job, m_unanswered, [](QKeychain::Job &j) -> TSecretResult {
            if (j.error() != QKeychain::NoError)
                return Failure(j);
            return {TSecretStatus::Ok, {}, {}};
        });
}
