#include "platform/DBusNotificationPresenter.h"

#include "BuildConfig.h"

#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppName = QStringLiteral("Tidora");

// The bus daemon answers at once; a daemon that does not is treated as no service at all.
constexpr int kBusDaemonTimeoutMs = 1000;

std::runtime_error Failure(const QString &what)
{
    return std::runtime_error(what.toStdString());
}

QDBusMessage AskBusDaemon(const QDBusConnection &bus, const QString &method,
                          const QVariantList &args)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      method);
    msg.setArguments(args);
    return bus.call(msg, QDBus::Block, kBusDaemonTimeoutMs);
}

} // namespace

TDBusNotificationPresenter::TDBusNotificationPresenter(QObject *parent)
    : TDBusNotificationPresenter(QDBusConnection::sessionBus(), parent)
{
}

TDBusNotificationPresenter::TDBusNotificationPresenter(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
}

TDBusNotificationPresenter::~TDBusNotificationPresenter()
{
    // The withdrawal at quit is queued on the connection; a round trip to the bus daemon makes
    // sure it has left the process before the process ends.
    if (m_closeSent && QCoreApplication::instance() && m_bus.isConnected())
        AskBusDaemon(m_bus, QStringLiteral("GetId"), {});
}

QString TDBusNotificationPresenter::BodyForServer(const QString &body)
{
    QString text = body;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}

void TDBusNotificationPresenter::EnsureServiceAvailable() const
{
    if (!m_bus.isConnected())
        throw Failure(QStringLiteral("no D-Bus session bus: ") + m_bus.lastError().message());

    const QDBusMessage owner = AskBusDaemon(m_bus, QStringLiteral("NameHasOwner"), {kService});
    if (owner.type() != QDBusMessage::ReplyMessage)
        throw Failure(QStringLiteral("D-Bus session bus: ") + owner.errorMessage());
    if (owner.arguments().value(0).toBool())
        return;

    // A server that the bus starts on demand counts as present.
    const QDBusMessage activatable = AskBusDaemon(m_bus, QStringLiteral("ListActivatableNames"),
                                                  {});
    if (activatable.type() == QDBusMessage::ReplyMessage
        && activatable.arguments().value(0).toStringList().contains(kService))
        return;
    throw Failure(QStringLiteral("no notification service (") + kService
                  + QStringLiteral(") on the D-Bus session bus"));
}

void TDBusNotificationPresenter::Present(const QString &name, const QString &title,
                                         const QString &body, int badge)
{
    Q_UNUSED(name) // the server tells notifications apart by id, kept in m_id
    EnsureServiceAvailable();
    TRequest request{title, body, badge};
    if (m_inFlight) {
        // Sent when the id of the one in flight is known, so that it replaces that one.
        m_next = request;
        m_closeWhenAnswered = false;
        return;
    }
    SendNotify(request);
}

void TDBusNotificationPresenter::SendNotify(const TRequest &request)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    // No badge exists in the protocol; servers that care may read the count here.
    hints.insert(QStringLiteral("x-tidora-count"), request.badge);
    // The launcher entry gives the server the program's name and icon.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(TIDORA_APP_ID));

    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                      QStringLiteral("Notify"));
    msg.setArguments({kAppName, m_id, QString(), request.title, BodyForServer(request.body),
                      QStringList(), hints, -1});
    m_inFlight = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(msg), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            &TDBusNotificationPresenter::NotifyFinished);
}

void TDBusNotificationPresenter::NotifyFinished(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    m_inFlight = false;
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        // Too late to throw to the caller: log it as the reminder logs a refusal.
        WriteLog(Cat().sErrorNotifications + QLatin1Char('\n') + reply.error().message(), etInfo);
    } else {
        m_id = reply.value();
    }

    if (m_next) {
        const TRequest next = *m_next;
        m_next.reset();
        SendNotify(next);
    } else if (m_closeWhenAnswered) {
        m_closeWhenAnswered = false;
        SendClose(m_id);
        m_id = 0;
    }
}

void TDBusNotificationPresenter::ClearAll()
{
    m_next.reset();
    if (m_inFlight) {
        m_closeWhenAnswered = true;
        return;
    }
    SendClose(m_id);
    m_id = 0;
}

void TDBusNotificationPresenter::SendClose(uint id)
{
    if (id == 0 || !m_bus.isConnected())
        return;
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                      QStringLiteral("CloseNotification"));
    msg.setArguments({id});
    // Nothing to do with the answer: a notification the user already dismissed is just gone.
    m_bus.asyncCall(msg);
    m_closeSent = true;
}
