#include "net/NetSync.h"

#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/SyncBase.h"
#include "model/TaskFileHelper.h"
#include "model/TaskWriter.h"
#include "model/TaskList.h"
#include "model/TaskMerge.h"
#include "model/TaskDocument.h"
#include "net/FtpClient.h"
#include "net/NetConfig.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"
#include "system/UserMessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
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

// The merged list: the local tasks the plan keeps (with their identities), then the server's
// lines it takes; only the tasks taken are made.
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

class TSyncRun;
TSyncRun *g_run = nullptr; // the running save or load (UI thread only)
int g_endsToCome = 0;      // runs whose messages and `done` are still queued (UI thread only)

// One save or load as a chain of steps. Each network step runs on a worker thread; its result
// comes back through the event loop to the next step, which runs on the user-interface thread
// and works on the list as it stands then. Nothing else runs in the middle of a step.
class TSyncRun final : public QObject
{
public:
    enum class TKind { Save, Load };

    TSyncRun(TKind kind, const TFtpSettings &settings, TTaskDocument &document,
             INetSyncView &view, const TNetRunOptions &options, TNetDone done)
        : m_kind(kind), m_settings(settings), m_document(document), m_view(view),
          m_options(options), m_limits(options), m_done(std::move(done))
    {
    }

    ~TSyncRun() override
    {
        if (m_worker.valid())
            m_worker.wait();
    }

    void Start()
    {
        g_cancel = false;
        g_transferRunning = true;
        m_view.ShowWaitAnimation();
        m_startList = m_document.Tasks();
        OnUiThread([this] { m_kind == TKind::Save ? BeginSave() : BeginLoad(); });
    }

    // The window is going away: no further step, no `done`.
    void Abort()
    {
        g_cancel = true;
        if (m_worker.valid())
            m_worker.wait();
        m_aborted = true;
    }

private:
    struct TStepResult {
        QByteArray Bytes;
        TFtpFileState State;
        std::exception_ptr Error;
    };
    using TWork = std::function<QByteArray(const TFtpOptions &, TFtpFileState *)>;
    using TThen = std::function<void(const TStepResult &)>;

    // Runs `step` now (on the UI thread), turning an error into the end of the run.
    void OnUiThread(const std::function<void()> &step)
    {
        if (m_aborted)
            return;
        TUserMessageHold held;
        try {
            step();
        } catch (const std::exception &e) {
            Fail(QString::fromUtf8(e.what()));
        }
        m_messages = held.Take() + m_messages;
        if (m_finished)
            Complete();
    }

    // The network work on a worker; `then` gets its result on the UI thread.
    void OnWorker(TWork work, TThen then)
    {
        const TFtpOptions ftp = m_limits.Next();
        m_worker = std::async(std::launch::async, [this, work = std::move(work),
                                                   then = std::move(then), ftp]() mutable {
            auto result = std::make_shared<TStepResult>();
            try {
                result->Bytes = work(ftp, &result->State);
            } catch (...) {
                result->Error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                this,
                [this, result, then = std::move(then)] {
                    m_worker.wait();
                    OnUiThread([&] { then(*result); });
                },
                Qt::QueuedConnection);
        });
    }

    // ---- save ----

    void BeginSave()
    {
        // The local file is written first, whatever the network does next.
        if (m_options.SaveLocalFirst)
            TaskWriter().Save(m_document.Tasks());
        if (!FtpLoginComplete(m_settings)) {
            WriteLog(Cat().sErrorMissingFTPLogin, etInfo);
            Finish(false);
            return;
        }
        m_base = BaseLinesFor(m_settings);
        DownloadForSave();
    }

    void DownloadForSave()
    {
        const TFtpTarget target = TargetOf(m_settings);
        auto whole = std::make_shared<bool>(true);
        OnWorker(
            [target, whole](const TFtpOptions &ftp, TFtpFileState *state) {
                try {
                    return FtpDownload(target, RemoteTasksFileName(), ftp, state);
                } catch (const EFtpFileMissing &) {
                    *state = TFtpFileState(); // a missing file is an empty one
                    return QByteArray();
                } catch (const EFtpTooLarge &e) {
                    *whole = false;
                    // Not a task file this program wrote: nothing to merge, the save replaces it.
                    WriteLog(QStringLiteral("Sync: ") + e.message()
                                 + QStringLiteral("; not merged"),
                             etWarning);
                    return QByteArray();
                }
            },
            [this, whole](const TStepResult &step) {
                if (step.Error)
                    std::rethrow_exception(step.Error);
                MergeAndUpload(step, *whole);
            });
    }

    // `whole`: the download holds the server's file entirely, so the upload can compare bytes
    // where the server's clock is too coarse to show a change.
    void MergeAndUpload(const TStepResult &download, bool whole)
    {
        const QStringList serverLines = CanonicalTaskLines(download.Bytes);
        // An empty server file while the base holds tasks is not "all deleted": no merge.
        if (m_base && !serverLines.isEmpty()) {
            TMergeCounts counts;
            const bool changed = MergeIntoList(*m_base, serverLines, &counts);
            AddCounts(m_counts, counts);
            m_merged = true;
            if (changed)
                TaskWriter().Save(m_document.Tasks());
        }
        // The list as it stands now; edits made from here on go with the next save.
        const QByteArray upload = EncodeTaskLines(m_document.Tasks());
        const TFtpTarget target = TargetOf(m_settings);
        const TFtpFileState expected = download.State;
        const std::optional<QByteArray> expectedBytes =
            whole ? std::optional<QByteArray>(download.Bytes) : std::nullopt;
        OnWorker(
            [target, upload, expected, expectedBytes](const TFtpOptions &ftp, TFtpFileState *) {
                FtpUploadReplacing(target, RemoteTasksFileName(), upload, ftp, &expected,
                                   expectedBytes ? &*expectedBytes : nullptr);
                return QByteArray();
            },
            [this, upload, serverLines](const TStepResult &step) {
                if (step.Error) {
                    try {
                        std::rethrow_exception(step.Error);
                    } catch (const EFtpRemoteChanged &) {
                        if (++m_round > kMaxMergeRounds)
                            throw EFtpError(
                                QStringLiteral("tasks.tsv keeps changing on the server"));
                        WriteLog(QStringLiteral("Sync: tasks.tsv changed on the server meanwhile; "
                                                "merging again"),
                                 etInfo);
                        // The list now holds what that download held (merged, or replaced where
                        // there was nothing to merge): it is the ancestor of the next round.
                        m_base = serverLines;
                        DownloadForSave();
                        return;
                    }
                }
                KeepBase(m_settings, upload);
                WriteLog(Cat().sNetSaved, etInfo);
                if (m_merged)
                    LogMerge(m_counts, m_messages);
                m_uploaded = true;
                m_extras = m_settings.ExtraUploads;
                UploadNextExtra();
            });
    }

    // The extra files, one after another; a failed one is logged and the save still stands.
    void UploadNextExtra()
    {
        if (m_extras.isEmpty()) {
            Finish(true);
            return;
        }
        const QString path = m_extras.takeFirst();
        const QString name = QFileInfo(path).fileName();
        QByteArray bytes;
        try {
            bytes = ReadWholeFile(path);
        } catch (const std::exception &e) {
            LogExtraFailure(name, e);
            UploadNextExtra();
            return;
        }
        const TFtpTarget target = TargetOf(m_settings);
        try {
            OnWorker(
                [target, name, bytes](const TFtpOptions &ftp, TFtpFileState *) {
                    FtpUploadReplacing(target, name, bytes, ftp);
                    return QByteArray();
                },
                [this, name](const TStepResult &step) {
                    if (step.Error) {
                        try {
                            std::rethrow_exception(step.Error);
                        } catch (const std::exception &e) {
                            LogExtraFailure(name, e);
                        }
                    } else {
                        WriteLog(QStringLiteral("FTP: uploaded ") + name, etInfo);
                    }
                    UploadNextExtra();
                });
        } catch (const std::exception &e) {
            LogExtraFailure(name, e);
            m_extras.clear();
            Finish(true);
        }
    }

    static void LogExtraFailure(const QString &name, const std::exception &e)
    {
        WriteLog(QStringLiteral("FTP: upload of ") + name + QStringLiteral(" failed: ")
                     + QString::fromUtf8(e.what()),
                 etError);
    }

    // ---- load ----

    void BeginLoad()
    {
        // A file left by an interrupted run must not stand in for an empty download.
        QFile::remove(NetLoadTempFilePath());
        if (!FtpLoginComplete(m_settings)) {
            WriteLog(Cat().sErrorMissingFTPLogin, etInfo);
            Finish(false);
            return;
        }
        const TFtpTarget target = TargetOf(m_settings);
        OnWorker(
            [target](const TFtpOptions &ftp, TFtpFileState *) {
                return FtpDownload(target, RemoteTasksFileName(), ftp);
            },
            [this](const TStepResult &step) {
                if (step.Error)
                    std::rethrow_exception(step.Error);
                ApplyLoad(step.Bytes);
            });
    }

    void ApplyLoad(const QByteArray &bytes)
    {
        const TCatalogue &cat = Cat();
        const QString tempPath = NetLoadTempFilePath();
        WriteLog(cat.sLoadingStream + QString::number(bytes.size()), etInfo);
        if (bytes.size() < 1)
            WriteLog(cat.sErrorMissingStream, etInfo);
        else if (bytes.contains('\0'))
            throw std::runtime_error("tasks.tsv on the server is not a task file");
        else
            WriteFileAtomically(tempPath, bytes);

        TTaskList fresh;
        const bool read = LoadTasksFromFile(tempPath, fresh);
        QFile::remove(tempPath);
        if (!read) {
            Finish(false);
            return;
        }
        // Text that holds no task at all (an error page, a wrong file) would silently empty the
        // list: it is refused like any other broken download.
        if (fresh.IsEmpty())
            throw std::runtime_error("tasks.tsv on the server holds no task");
        const std::optional<QStringList> stored = BaseLinesFor(m_settings);
        // An empty list with a base that holds tasks was never loaded (or its file was lost):
        // merging would read it as "everything deleted here".
        const bool base = stored.has_value() && !(m_startList.IsEmpty() && !stored->isEmpty());
        // Without a base the server's list is taken, but what changed here since the load began
        // stays: the list as it was then stands in for the base.
        QStringList ancestor = LinesOf(m_startList);
        if (base)
            ancestor = stored.value();
        const QStringList serverLines = LinesOf(fresh);
        TMergeCounts counts;
        const bool changed = MergeIntoList(ancestor, serverLines, &counts);
        if (!base && !changed && LinesOf(m_document.Tasks()) == serverLines) {
            // The server's file as it came, after a backup of the local one.
            const QString localPath = GetTasksFilePath();
            CreateBackup(localPath, GetDataFolder());
            WriteFileAtomically(localPath, bytes);
        } else {
            TaskWriter().Save(m_document.Tasks());
        }
        if (base)
            LogMerge(counts, m_messages);
        KeepBase(m_settings, bytes);
        WriteLog(cat.sNetLoaded, etInfo);
        m_view.ResetColourFilter();
        Finish(true);
    }

    // The server's lines merged into the list as it stands, against `ancestor` (a backup of the
    // local file first); true when the list changed.
    bool MergeIntoList(const QStringList &ancestor, const QStringList &serverLines,
                       TMergeCounts *counts)
    {
        TaskWriter().BackupBeforeTransferResult();
        return m_document.ApplyTransferResult([&](const TTaskList &current, TTaskList &result) {
            const TMergePlan plan = PlanTaskMerge(ancestor, LinesOf(current), serverLines);
            *counts = plan.Counts;
            if (!plan.ChangesLocal(current.Count()))
                return false;
            result = MergedList(current, serverLines, plan);
            return true;
        });
    }

    // ---- the end ----

    void Fail(const QString &reason)
    {
        const TCatalogue &cat = Cat();
        if (m_kind == TKind::Save) {
            WriteLog(cat.sErrorNetSave + reason, etError);
            m_messages << cat.sErrorNetSave;
        } else {
            WriteLog(cat.sErrorNetLoad + reason, etError);
            m_messages.prepend(cat.sErrorNetLoad);
        }
        QFile::remove(NetLoadTempFilePath());
        Finish(m_uploaded);
    }

    // Ends the run once: the running mark and the wait animation go first, so a box shown next
    // does not count as part of the transfer (it would hold a quit back); a cancelled run shows
    // none at all.
    void Finish(bool ok)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_ok = ok;
        m_cancelled = g_cancel;
        g_transferRunning = false;
        g_cancel = false;
        g_run = nullptr;
        m_view.HideWaitAnimation();
    }

    // After the last step: its messages and `done`, from the event loop.
    void Complete()
    {
        deleteLater();
        ++g_endsToCome;
        QMetaObject::invokeMethod(
            qApp,
            [messages = m_messages, done = m_done, ok = m_ok, cancelled = m_cancelled,
             show = m_options.ShowMessages,
             operation = m_kind == TKind::Save ? QStringLiteral("NetSave")
                                               : QStringLiteral("NetLoad")] {
                if (show && !cancelled)
                    ShowMessagesSafely(messages, operation);
                --g_endsToCome;
                if (done)
                    done(ok);
            },
            Qt::QueuedConnection);
    }

    const TKind m_kind;
    const TFtpSettings m_settings;
    TTaskDocument &m_document;
    INetSyncView &m_view;
    const TNetRunOptions m_options;
    const TRunLimits m_limits;
    const TNetDone m_done;
    std::future<void> m_worker;
    TTaskList m_startList; // the list when the run began
    std::optional<QStringList> m_base;
    TMergeCounts m_counts;
    bool m_merged = false;
    bool m_uploaded = false;
    bool m_finished = false;
    bool m_ok = false;
    bool m_cancelled = false;
    bool m_aborted = false;
    int m_round = 1;
    QStringList m_extras;
    QStringList m_messages;
};

bool StartRun(TSyncRun::TKind kind, const TFtpSettings &settings, TTaskDocument &document,
              INetSyncView &view, const TNetRunOptions &options, TNetDone done)
{
    if (g_transferRunning || g_run) {
        WriteLog((kind == TSyncRun::TKind::Save ? Cat().sErrorNetSave : Cat().sErrorNetLoad)
                     + AlreadyRunning(),
                 etError);
        return false;
    }
    g_run = new TSyncRun(kind, settings, document, view, options, std::move(done));
    g_run->Start();
    return true;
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

bool NetTransferBusy()
{
    return g_transferRunning || g_endsToCome > 0;
}

void CancelNetTransfer()
{
    if (g_transferRunning && !g_cancel.exchange(true))
        WriteLog(QStringLiteral("FTP: transfer cancelled"), etWarning);
}

bool StartNetSaveToFTP(const TFtpSettings &settings, TTaskDocument &document, INetSyncView &view,
                       const TNetRunOptions &options, TNetDone done)
{
    return StartRun(TSyncRun::TKind::Save, settings, document, view, options, std::move(done));
}

bool StartNetLoadFromFTP(const TFtpSettings &settings, TTaskDocument &document,
                         INetSyncView &view, const TNetRunOptions &options, TNetDone done)
{
    return StartRun(TSyncRun::TKind::Load, settings, document, view, options, std::move(done));
}

void AbortNetTransferNow()
{
    if (!g_run)
        return;
    TSyncRun *run = g_run;
    g_run = nullptr;
    run->Abort();
    delete run;
    g_transferRunning = false;
    g_cancel = false;
}
