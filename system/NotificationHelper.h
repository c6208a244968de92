#pragma once

#include <QString>

#include "system/NotificationPresenter.h"

struct TTaskItem;
class TTaskList;

// The name of the program's one notification.
inline const QString kTasksNotificationName = QStringLiteral("Tidora... tasks");

// Presents one notification listing the tasks due today (title "N tasks"); none when no task is.
void NotifyDueTasks(const TTaskList &list);

// "<square> <due date> - <title>\r\n" for a task due today and not completed, else empty.
QString TaskNotificationLine(const TTaskItem &task);

// The coloured square (and one blank) of the task's colour; empty for completed tasks and for
// indexes beyond the colour table.
QString ColourEmoji(const TTaskItem &task);

// Shows the notification through the presenter; a refusal is logged at level Info. Nothing
// happens while no presenter is set.
void PresentTasksNotification(const QString &title, const QString &body, int count);

// Withdraws every notification of the program.
void ClearNotifications();
