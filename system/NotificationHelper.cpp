/*
 * Turns a task list into one reminder. Tasks due today become text lines, and the joined text and
 * its count go to the installed presenter, whose std::exception is logged instead of reaching the
 * caller. The atomic presenter pointer is the state shared by all of this; it is not owned, so
 * whoever installs a presenter must set another or null before destroying it.
 */
#include "system/NotificationHelper.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/TaskList.h"
#include "model/TaskModel.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <atomic>
#include <exception>

namespace {

std::atomic<INotificationPresenter *> g_presenter{nullptr};

void LogNotificationError(const QString &reason)
{
    WriteLog(Cat().sErrorNotifications + u'\n' + reason, etInfo);
}

} // namespace

void SetNotificationPresenter(INotificationPresenter *presenter)
{
    g_presenter.store(presenter);
}

INotificationPresenter *NotificationPresenter()
{
    return g_presenter.load();
}

QString ColourEmoji(const TTaskItem &task)
{
    // Index 0 and below, and anything above 5, give no square and no blank, so callers can prepend
    // the result as it is.
    switch (task.ImageIndex) {
    case 1: return QStringLiteral(u"\U0001F7E6 ");
    case 2: return QStringLiteral(u"\U0001F7E8 ");
    case 3: return QStringLiteral(u"\U0001F7E7 ");
    case 4: return QStringLiteral(u"\U0001F7E5 ");
    case 5: return QStringLiteral(u"\U0001F7E9 ");
    default: return QString();
    }
}

namespace {

QString NotificationLine(const TTaskItem &task, const QDate &today)
{
    QDate due;
    if (!TryStrToDate(task.DueDate, due))
        return QString(); // not a date: simply not a reminder
    // Only today counts; an overdue task gives no line. An index above 5 passes, so such a task is
    // listed without a square.
    if (task.ImageIndex <= 0 || due != today)
        return QString();
    return ColourEmoji(task) + DateToText(due) + QStringLiteral(" - ") + task.Title
        + QStringLiteral("\r\n");
}

} // namespace

QString TaskNotificationLine(const TTaskItem &task)
{
    return NotificationLine(task, Today());
}

void NotifyDueTasks(const TTaskList &list)
{
    QString body;
    int count = 0;
    // Today read once: each reading of the local time costs a time-zone lookup.
    const QDate today = Today();
    for (int i = 0; i < list.Count(); ++i) {
        const QString line = NotificationLine(list.At(i), today);
        // A line is either empty or ends in "\r\n", so the size tells whether the task counts.
        if (line.size() > 1) {
            ++count;
            body += line;
        }
    }
    if (count > 0)
        PresentTasksNotification(QString::number(count) + QStringLiteral(" tasks"), body, count);
}

void PresentTasksNotification(const QString &title, const QString &body, int count)
{
    // Loaded once, so the null check and the call use the same pointer even if another thread
    // replaces it in between.
    INotificationPresenter *presenter = NotificationPresenter();
    if (!presenter)
        return;
    try {
        presenter->Present(kTasksNotificationName, title, body, count);
    } catch (const std::exception &e) {
        LogNotificationError(QString::fromUtf8(e.what()));
    }
}

void ClearNotifications()
{
    INotificationPresenter *presenter = NotificationPresenter();
    if (!presenter)
        return;
    // Runs in every list refresh: a service gone away must not break the refresh.
    try {
        presenter->ClearAll();
    } catch (const std::exception &e) {
        LogNotificationError(QString::fromUtf8(e.what()));
    }
}
