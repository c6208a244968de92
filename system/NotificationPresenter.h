#pragma once

#include <QString>

// What the reminder needs of the desktop's notification service. The real one speaks D-Bus;
// without one, reminders are simply not shown.
class INotificationPresenter
{
public:
    virtual ~INotificationPresenter() = default;
    // Shows one notification at once. Throws std::runtime_error when the service refuses.
    virtual void Present(const QString &name, const QString &title, const QString &body,
                         int badge) = 0;
    // Withdraws every notification this program has shown.
    virtual void ClearAll() = 0;
};

// The presenter used by the reminder; none by default. Not owned.
void SetNotificationPresenter(INotificationPresenter *presenter);
INotificationPresenter *NotificationPresenter();
