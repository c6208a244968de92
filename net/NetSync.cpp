#include "net/NetSync.h"

#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/SyncBase.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "model/TaskMerge.h"
#include "model/UndoRedoHelper.h"
#include "net/FtpClient.h"
#include "net/NetConfig.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"
#include "system/UserMessage.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <optional>
#include <stdexcept>

namespace {

std::atomic_bool g_transferRunning{false};
std::atomic_bool g_cancel{false};

// How often a save downloads and merges again when the server's file keeps changing under it.
constexpr int kMaxMergeRounds = 3;

const QString &AlreadyRunning()
{
    static const QString text = QStringLiteral("an FTP transfer is already running");
    return text;
}

class TTransferGuard
{
public:
    TTransferGuard()
    {
        g_cancel = false;
        g_transferRunning = true;
    }
    ~TTransferGuard()
    {
        g_transferRunning = false;
        g_cancel = false;
    }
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

// The overall deadline of one operation and the limits of each transfer in it.
class TRunLimits
{
public:
    explicit TRunLimits(const TNetRunOptions &options)
        : m_totalMs(options.OverallTimeoutMs < 0 ? GetUserTransferDeadlineMs()
                                                 : options.OverallTimeoutMs),
          m_start(std::chrono::steady_clock::now())
    {
    }

    // The options of the next transfer; throws when the operation was cancelled or its time is up.
    TFtpOptions Next() const
    {
        if (g_cancel)
            throw EFtpError(QStringLiteral("cancelled"));
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - m_start)
                                 .count();
        const qint64 left = qint64(m_totalMs) - elapsed;
        if (left <= 0)
            throw EFtpError(
                QStringLiteral("time-out: the transfer did not end within %1 ms").arg(m_totalMs));
        TFtpOptions options;
        options.ConnectTimeoutMs = GetNetTimeoutMs();
        options.ResponseTimeoutMs = GetNetTimeoutMs();
        options.StallTimeoutMs = GetNetTimeoutMs();
        options.TotalTimeoutMs = int(left);
        options.Cancel = &g_cancel;
        return options;
    }

private:
    int m_totalMs;
    std::chrono::steady_clock::time_point m_start;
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

void ShowMessagesSafely(const QStringList &texts, const QString &operation)
{
    for (const QString &text : texts) {
        try {
            ShowUserMessage(text);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("Main: suppressed exception while showing UI message (")
                         + operation + QStringLiteral("): ") + QString::fromUtf8(e.what()),
                     etError);
        }
    }
}

TFtpTarget TargetOf(const TFtpSettings &settings)
{
    return TFtpTarget{settings.Server, settings.Dir, settings.User, settings.Password};
}

// The lines of the stored base when it came from this server, folder and user.
std::optional<QStringList> BaseLinesFor(const TFtpSettings &settings)
{
    const std::optional<TSyncBase> base = ReadSyncBase();
    if (!base || base->Server != settings.Server || base->Dir != settings.Dir
        || base->User != settings.User)
        return std::nullopt;
    return CanonicalTaskLines(base->Bytes);
}

void KeepBase(const TFtpSettings &settings, const QByteArray &serverBytes)
{
    WriteSyncBase(TSyncBase{settings.Server, settings.Dir, settings.User, serverBytes});
}

QStringList LinesOf(const TTaskList &list)
{
    QStringList lines;
    lines.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        lines << list.At(i).ToLine();
    return lines;
}

// The merged list: the local tasks the plan keeps (with their identities), then the server's.
TTaskList MergedList(const TTaskList &local, const TTaskList &server, const TMergePlan &plan)
{
    TTaskList merged;
    for (const int i : plan.KeepLocal)
        merged.Add(local.At(i));
    for (const int i : plan.TakeServer)
        merged.Add(server.At(i));
    return merged;
}

// The same with the server's side as lines: only the tasks taken are made.
TTaskList MergedList(const TTaskList &local, const QStringList &server, const TMergePlan &plan)
{
    TTaskList merged;
    for (const int i : plan.KeepLocal)
        merged.Add(local.At(i));
    for (const int i : plan.TakeServer)
        merged.Add(TTaskItem::FromLine(server.at(i)));
    return merged;
}

void AddCounts(TMergeCounts &total, const TMergeCounts &more)
{
    total.FromServer += more.FromServer;
    total.RemovedByServer += more.RemovedByServer;
    total.LocalKept += more.LocalKept;
    total.TwoVersions += more.TwoVersions;
}

void LogMerge(const TMergeCounts &counts, QStringList &messages)
{
    WriteLog(Cat()
                 .sSyncMerged.arg(counts.FromServer)
                 .arg(counts.RemovedByServer)
                 .arg(counts.LocalKept)
                 .arg(counts.TwoVersions),
             etInfo);
    if (counts.TwoVersions > 0)
        messages << Cat().sSyncTwoVersions + QString::number(counts.TwoVersions);
}

void UploadExtraFiles(const TFtpSettings &settings, INetSyncView &view, const TRunLimits &limits)
{
    const TFtpTarget target = TargetOf(settings);
    for (const QString &path : settings.ExtraUploads) {
        const QString name = QFileInfo(path).fileName();
        try {
            const QByteArray bytes = ReadWholeFile(path);
            const TFtpOptions options = limits.Next();
            RunKeepingWindowAlive(view, [target, name, bytes, options] {
                FtpUploadReplacing(target, name, bytes, options);
            });
            WriteLog(QStringLiteral("FTP: uploaded ") + name, etInfo);
        } catch (const std::exception &e) {
            WriteLog(QStringLiteral("FTP: upload of ") + name + QStringLiteral(" failed: ")
                         + QString::fromUtf8(e.what()),
                     etError);
        }
    }
}

bool RunSave(const TFtpSettings &settings, TTaskList &list, INetSyncView &view,
             const TNetRunOptions &options, QStringList &messages)
{
    const TCatalogue &cat = Cat();
    const TRunLimits limits(options);
    // The local file is written first, whatever the network does next.
    if (options.SaveLocalFirst)
        SaveTasks(list);
    bool listChanged = false;
    try {
        if (!FtpLoginComplete(settings)) {
            WriteLog(cat.sErrorMissingFTPLogin, etInfo);
            return false;
        }
        const TFtpTarget target = TargetOf(settings);
        std::optional<QStringList> base = BaseLinesFor(settings);
        TMergeCounts counts;
        bool merged = false;
        for (int round = 1;; ++round) {
            TFtpFileState state;
            QByteArray serverBytes;
            try {
                const TFtpOptions ftp = limits.Next();
                serverBytes = RunKeepingWindowAlive(view, [target, ftp, &state] {
                    return FtpDownload(target, RemoteTasksFileName(), ftp, &state);
                });
            } catch (const EFtpFileMissing &) {
                state = TFtpFileState(); // a missing file is an empty one
            } catch (const EFtpTooLarge &e) {
                // Not a task file this program wrote: nothing to merge, and the save replaces it.
                WriteLog(QStringLiteral("Sync: ") + e.message() + QStringLiteral("; not merged"),
                         etWarning);
            }
            const QStringList serverLines = CanonicalTaskLines(serverBytes);
            // An empty server file while the base holds tasks is not "all deleted": no merge.
            if (base && !serverLines.isEmpty()) {
                const QStringList localLines = LinesOf(list);
                const TMergePlan plan = PlanTaskMerge(*base, localLines, serverLines);
                AddCounts(counts, plan.Counts);
                merged = true;
                if (plan.ChangesLocal(list.Count())) {
                    if (!listChanged)
                        PushUndoSnapshot(list);
                    listChanged = true;
                    list = MergedList(list, serverLines, plan);
                    SaveTasks(list);
                }
            }

            const QByteArray upload = EncodeTaskLines(list);
            try {
                const TFtpOptions ftp = limits.Next();
                RunKeepingWindowAlive(view, [target, upload, ftp, state] {
                    FtpUploadReplacing(target, RemoteTasksFileName(), upload, ftp, &state);
                });
            } catch (const EFtpRemoteChanged &) {
                if (round >= kMaxMergeRounds)
                    throw EFtpError(QStringLiteral("tasks.tsv keeps changing on the server"));
                WriteLog(QStringLiteral("Sync: tasks.tsv changed on the server meanwhile; "
                                        "merging again"),
                         etInfo);
                // The list now holds what that download held (merged, or replaced where there
                // was nothing to merge): it is the ancestor of the next round.
                base = serverLines;
                continue;
            }
            KeepBase(settings, upload);
            break;
        }
        WriteLog(cat.sNetSaved, etInfo);
        if (merged)
            LogMerge(counts, messages);
        if (listChanged)
            view.UpdateSortNotify();
        UploadExtraFiles(settings, view, limits);
        return true;
    } catch (const std::exception &e) {
        WriteLog(cat.sErrorNetSave + QString::fromUtf8(e.what()), etError);
        messages << cat.sErrorNetSave;
    }
    if (listChanged)
        view.UpdateSortNotify();
    return false;
}

bool RunLoad(const TFtpSettings &settings, TTaskList &list, INetSyncView &view,
             const TNetRunOptions &options, QStringList &messages)
{
    const TCatalogue &cat = Cat();
    const TRunLimits limits(options);
    const QString tempPath = NetLoadTempFilePath();
    // A file left by an interrupted run must not stand in for an empty download.
    QFile::remove(tempPath);
    bool loaded = false;
    try {
        if (!FtpLoginComplete(settings)) {
            WriteLog(cat.sErrorMissingFTPLogin, etInfo);
        } else {
            const TFtpTarget target = TargetOf(settings);
            const TFtpOptions ftp = limits.Next();
            const QByteArray bytes = RunKeepingWindowAlive(view, [target, ftp] {
                return FtpDownload(target, RemoteTasksFileName(), ftp);
            });
            WriteLog(cat.sLoadingStream + QString::number(bytes.size()), etInfo);
            if (bytes.size() < 1)
                WriteLog(cat.sErrorMissingStream, etInfo);
            else if (bytes.contains('\0'))
                throw std::runtime_error("tasks.tsv on the server is not a task file");
            else
                WriteFileAtomically(tempPath, bytes);

            TTaskList fresh;
            if (LoadTasksFromFile(tempPath, fresh)) {
                // Text that holds no task at all (an error page, a wrong file) would silently
                // empty the list: it is refused like any other broken download.
                if (fresh.IsEmpty())
                    throw std::runtime_error("tasks.tsv on the server holds no task");
                std::optional<QStringList> base = BaseLinesFor(settings);
                // An empty list with a base that holds tasks was never loaded (or its file was
                // lost): merging would read it as "everything deleted here".
                if (base && list.IsEmpty() && !base->isEmpty())
                    base.reset();
                if (!base) {
                    const QString localPath = GetTasksFilePath();
                    CreateBackup(localPath, GetDataFolder());
                    WriteFileAtomically(localPath, bytes);
                    if (!list.IsEmpty())
                        PushUndoSnapshot(list);
                    list = std::move(fresh);
                } else {
                    const TMergePlan plan = PlanTaskMerge(*base, LinesOf(list), LinesOf(fresh));
                    if (plan.ChangesLocal(list.Count())) {
                        PushUndoSnapshot(list);
                        list = MergedList(list, fresh, plan);
                    }
                    SaveTasks(list);
                    LogMerge(plan.Counts, messages);
                }
                KeepBase(settings, bytes);
                WriteLog(cat.sNetLoaded, etInfo);
                loaded = true;
            }
        }
    } catch (const std::exception &e) {
        WriteLog(cat.sErrorNetLoad + QString::fromUtf8(e.what()), etError);
        messages.prepend(cat.sErrorNetLoad);
    }

    QFile::remove(tempPath);
    if (loaded)
        view.ResetColourFilter();
    view.UpdateSortNotify();
    return loaded;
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
    return settings.Server.length() > 5 && !settings.User.isEmpty() && !settings.Password.isEmpty();
}

bool NetTransferRunning()
{
    return g_transferRunning;
}

void CancelNetTransfer()
{
    if (g_transferRunning && !g_cancel.exchange(true))
        WriteLog(QStringLiteral("FTP: transfer cancelled"), etWarning);
}

namespace {

// One save or load: refused while another runs; the wait animation and the running mark last for
// the work only, and its messages (and those other actions raised meanwhile) are shown only
// after it: a box shown while the transfer counts as running would hold a quit back. A cancelled
// one (a quit ending it) shows none at all.
template <typename Work>
bool RunOneTransfer(const QString &refusedText, const QString &operation, INetSyncView &view,
                    const TNetRunOptions &options, Work work)
{
    if (g_transferRunning) {
        WriteLog(refusedText + AlreadyRunning(), etError);
        return false;
    }
    QStringList messages;
    bool done = false;
    bool cancelled = false;
    {
        TTransferGuard running;
        TUserMessageHold held;
        TWaitAnimation wait(view);
        done = work(messages);
        messages = held.Take() + messages;
        cancelled = g_cancel;
    }
    if (options.ShowMessages && !cancelled)
        ShowMessagesSafely(messages, operation);
    return done;
}

} // namespace

bool NetSaveToFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view,
                  const TNetRunOptions &options)
{
    return RunOneTransfer(Cat().sErrorNetSave, QStringLiteral("NetSave"), view, options,
                          [&](QStringList &messages) {
                              return RunSave(settings, list, view, options, messages);
                          });
}

bool NetLoadFromFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view,
                    const TNetRunOptions &options)
{
    return RunOneTransfer(Cat().sErrorNetLoad, QStringLiteral("NetLoad"), view, options,
                          [&](QStringList &messages) {
                              return RunLoad(settings, list, view, options, messages);
                          });
}
