#include "net/NetSync.h"

#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "model/UndoRedoHelper.h"
#include "net/FtpClient.h"
#include "net/NetConfig.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/UserMessage.h"

#include <QFile>
#include <QSaveFile>

#include <chrono>
#include <exception>
#include <future>
#include <stdexcept>

namespace {

bool g_transferRunning = false;

const QString &AlreadyRunning()
{
    static const QString text = QStringLiteral("an FTP transfer is already running");
    return text;
}

class TTransferGuard
{
public:
    TTransferGuard() { g_transferRunning = true; }
    ~TTransferGuard() { g_transferRunning = false; }
    TTransferGuard(const TTransferGuard &) = delete;
    TTransferGuard &operator=(const TTransferGuard &) = delete;
};

// Shown for the whole operation, hidden also when an error escapes.
class TWaitAnimation
{
public:
    explicit TWaitAnimation(INetSyncView &view) : m_view(view) { m_view.ShowWaitAnimation(); }
    ~TWaitAnimation() { m_view.HideWaitAnimation(); }
    TWaitAnimation(const TWaitAnimation &) = delete;
    TWaitAnimation &operator=(const TWaitAnimation &) = delete;

private:
    INetSyncView &m_view;
};

// Runs the network part on a worker thread while the calling thread keeps the window alive.
// The future's destructor waits for the worker, also when event processing throws.
template <typename Work>
auto RunKeepingWindowAlive(INetSyncView &view, Work work) -> decltype(work())
{
    auto done = std::async(std::launch::async, std::move(work));
    do {
        view.ProcessPendingEvents();
    } while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
    return done.get();
}

void ShowMessageSafely(const QString &text, const QString &operation)
{
    try {
        ShowUserMessage(text);
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Main: suppressed exception while showing UI message (")
                     + operation + QStringLiteral("): ") + QString::fromUtf8(e.what()),
                 etError);
    }
}

TFtpTarget TargetOf(const TFtpSettings &settings)
{
    return TFtpTarget{settings.Server, settings.Dir, settings.User, settings.Password};
}

TFtpOptions TransferOptions()
{
    // A fresh connection per transfer gets the same bounded waits for a save as for a load.
    TFtpOptions options;
    options.ConnectTimeoutMs = GetNetTimeoutMs();
    options.ResponseTimeoutMs = GetNetTimeoutMs();
    options.StallTimeoutMs = GetNetTimeoutMs();
    return options;
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
    return bytes;
}

// Replaces the file only once the new contents are completely written.
void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // flush() first: commit() misses a failure in writing out the buffered tail.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
        && file.commit())
        return;
    throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
}

} // namespace

QString RemoteTasksFileName()
{
    return QStringLiteral("tasks.tsv");
}

QString NetLoadTempFilePath()
{
    return GetDataFolder() + QStringLiteral("/tasks_netload.tmp");
}

bool FtpLoginComplete(const TFtpSettings &settings)
{
    return settings.Server.length() > 5 && !settings.User.isEmpty()
        && !settings.Password.isEmpty();
}

bool NetTransferRunning()
{
    return g_transferRunning;
}

bool NetSaveToFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view)
{
    const TCatalogue &cat = Cat();
    if (g_transferRunning) {
        WriteLog(cat.sErrorNetSave + AlreadyRunning(), etError);
        return false;
    }
    TTransferGuard running;
    TWaitAnimation wait(view);

    // The upload sends whatever the file holds, also when this save failed (it logs that).
    SaveTasks(list);
    try {
        if (!FtpLoginComplete(settings)) {
            WriteLog(cat.sErrorMissingFTPLogin, etInfo);
            return false;
        }
        const QByteArray bytes = ReadWholeFile(GetTasksFilePath());
        const TFtpTarget target = TargetOf(settings);
        RunKeepingWindowAlive(view, [target, bytes] {
            FtpUpload(target, RemoteTasksFileName(), bytes, TransferOptions());
        });
        WriteLog(cat.sNetSaved, etInfo);
        return true;
    } catch (const std::exception &e) {
        WriteLog(cat.sErrorNetSave + QString::fromUtf8(e.what()), etError);
        ShowMessageSafely(cat.sErrorNetSave, QStringLiteral("NetSave"));
    }
    return false;
}

bool NetLoadFromFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view)
{
    const TCatalogue &cat = Cat();
    if (g_transferRunning) {
        WriteLog(cat.sErrorNetLoad + AlreadyRunning(), etError);
        ShowMessageSafely(cat.sErrorNetLoad, QStringLiteral("NetLoad"));
        return false;
    }
    TTransferGuard running;
    TWaitAnimation wait(view);

    const QString tempPath = NetLoadTempFilePath();
    // A file left by an interrupted run must not stand in for an empty download.
    QFile::remove(tempPath);
    bool loaded = false;
    try {
        if (!FtpLoginComplete(settings)) {
            WriteLog(cat.sErrorMissingFTPLogin, etInfo);
        } else {
            const TFtpTarget target = TargetOf(settings);
            const QByteArray bytes = RunKeepingWindowAlive(view, [target] {
                return FtpDownload(target, RemoteTasksFileName(), TransferOptions());
            });
            WriteLog(cat.sLoadingStream + QString::number(bytes.size()), etInfo);
            if (bytes.size() < 1)
                WriteLog(cat.sErrorMissingStream, etInfo);
            else if (bytes.contains('\0'))
                throw std::runtime_error("tasks.tsv on the server is not a task file");
            else
                WriteWholeFile(tempPath, bytes);

            TTaskList fresh;
            if (LoadTasksFromFile(tempPath, fresh)) {
                // Text that holds no task at all (an error page, a wrong file) would silently
                // empty the list: it is refused like any other broken download.
                if (fresh.IsEmpty())
                    throw std::runtime_error("tasks.tsv on the server holds no task");
                const QString localPath = GetTasksFilePath();
                CreateBackup(localPath, GetDataFolder());
                WriteWholeFile(localPath, bytes);
                if (!list.IsEmpty())
                    PushUndoSnapshot(list);
                list = std::move(fresh);
                WriteLog(cat.sNetLoaded, etInfo);
                loaded = true;
            }
        }
    } catch (const std::exception &e) {
        WriteLog(cat.sErrorNetLoad + QString::fromUtf8(e.what()), etError);
        ShowMessageSafely(cat.sErrorNetLoad, QStringLiteral("NetLoad"));
    }

    QFile::remove(tempPath);
    if (loaded)
        view.ResetColourFilter();
    else if (list.IsEmpty())
        LoadTasks(list);
    view.UpdateSortNotify();
    return loaded;
}
