#pragma once

#include "system/NotificationPresenter.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;

// Shows the reminder through the freedesktop notification service on D-Bus. Notify and
// CloseNotification go out asynchronously so a slow notification server never stalls the window;
// only the check that a server exists asks the bus daemon directly, with a short time-out.
class TDBusNotificationPresenter final : public QObject, public INotificationPresenter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDBusNotificationPresenter)

public:
    explicit TDBusNotificationPresenter(QObject *parent = nullptr);
    // Tests hand in a connection of their own.
    explicit TDBusNotificationPresenter(const QDBusConnection &bus, QObject *parent = nullptr);
    ~TDBusNotificationPresenter() override;

    void Present(const QString &name, const QString &title, const QString &body,
                 int badge) override;
    void ClearAll() override;

    // The server's id of the notification on screen; 0 when none is known yet.
    uint CurrentId() const { return m_id; }
    // No Notify awaits its answer and none waits to be sent.
    bool IsIdle() const { return !m_inFlight && !m_next; }

    // The body as sent: markup characters escaped (servers read the body as markup) and one
    // line feed per line end.
    static QString BodyForServer(const QString &body);

private:
    struct TRequest {
        QString title;
        QString body;
        int badge = 0;
    };

    void EnsureServiceAvailable() const;
    void SendNotify(const TRequest &request);
    void NotifyFinished(QDBusPendingCallWatcher *watcher);
    void SendClose(uint id);

    QDBusConnection m_bus;
    uint m_id = 0;                    // shown last; replaced by the next Notify
    bool m_inFlight = false;          // a Notify awaits its id
    bool m_closeWhenAnswered = false; // ClearAll came while the id was unknown
    std::optional<TRequest> m_next;   // the newest request made while one was in flight
    bool m_closeSent = false;
};
