/*
 * Answers desktop notification calls on the session bus, logging them in public lists, while the
 * set of open ids decides how the next Notify is numbered.
 */
#include "tests/platform/FakeNotificationServer.h"

#include <QDBusConnectionInterface>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
}

TFakeNotificationServer::TFakeNotificationServer()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                          QStringLiteral("fake-notifications")))
{
    // Stops at the first step that fails, such as when another process already owns the name.
    m_registered = m_bus.isConnected() && m_bus.registerService(kService)
        && m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                QDBusConnection::ExportAllSlots);
}

TFakeNotificationServer::~TFakeNotificationServer()
{
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    m_bus.unregisterService(kService);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
}

uint TFakeNotificationServer::Notify(const QString &appName, uint replacesId,
                                     const QString &appIcon, const QString &summary,
                                     const QString &body, const QStringList &actions,
                                     const QVariantMap &hints, int expireTimeout)
{
    // Comes before the refusal check, so a refused call is logged too but uses up no id.
    notifies.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    if (refuseNotify) {
        sendErrorReply(QStringLiteral("org.freedesktop.Notifications.Error.Denied"),
                       QStringLiteral("notifications are turned off"));
        // Qt D-Bus ignores this value once an error reply is sent.
        return 0;
    }
    // Ids start at 1, so replacesId 0 gets a new one. Replacing 1 while it is open returns 1;
    // after it closes, the next new id.
    const uint id = open.contains(replacesId) ? replacesId : ++m_lastId;
    open.insert(id);
    return id;
}

void TFakeNotificationServer::CloseNotification(uint id)
{
    // Ids that aren't open are logged as well.
    closed.append(id);
    open.remove(id);
}

QStringList TFakeNotificationServer::GetCapabilities()
{
    return {QStringLiteral("body"), QStringLiteral("body-markup")};
}
