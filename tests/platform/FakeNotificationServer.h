#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

// An org.freedesktop.Notifications server on a bus connection of its own, recording every call.
// Ids are handed out like real servers do: a replaced notification keeps its id.
class TFakeNotificationServer final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct TNotify {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    TFakeNotificationServer();
    ~TFakeNotificationServer() override;
    bool IsRegistered() const { return m_registered; }

    QList<TNotify> notifies;
    QList<uint> closed;
    QSet<uint> open;           // notifications on screen
    bool refuseNotify = false; // answer Notify with an error

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    uint m_lastId = 0;
};
