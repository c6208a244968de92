#include "net/NetSync.h"

#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/SyncBase.h"
#include "model/SyncBaseKey.h"
#include "model/SyncCoordinator.h"
#include "model/TaskDocument.h"
#include "model/TaskFileCheck.h"
#include "model/TaskFileHelper.h"
#include "model/TaskIdentity.h"
#include "model/TaskList.h"
#include "model/TaskMerge.h"
#include "model/TaskWriter.h"
#include "net/FtpClient.h"
#include "net/NetConfig.h"
#include "net/NetRunSlot.h"
#include "net/WorkerSteps.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"
#include "system/UserMessage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVector>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// How often a save downloads and merges again when the server's file keeps changing under it.
constexpr int kMaxMergeRounds = 3;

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
        if (NetRunCancelled())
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
        options.Cancel = NetRunCancelFlag();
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

// The stored base when it came from this server, folder and user (typed either way).
TSyncBase BaseFor(const TFtpSettings &settings)
{
    const std::optional<TSyncBase> base = ReadSyncBase();
    const QString key = FtpBaseKey(settings.Server, settings.Dir, settings.User);
    if (!base || base->Key != key)
        return TSyncBase{key, {}};
    return *base;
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

// One save or load as a chain of steps. Each network step runs on a worker thread; its result
// comes back through the event loop to the next step, which runs on the user-interface thread
// and works on the list as it stands then. Nothing else runs in the middle of a step.
class TSyncRun final : public TWorkerSteps, public INetRun
{
public:
    enum class TKind { Save, Load };

    TSyncRun(TKind kind, const TFtpSettings &settings, TTaskDocument &document, INetSyncView &view,
             const TNetRunOptions &options, TNetDone done)
        : m_kind(kind), m_settings(settings), m_document(document), m_view(view),
          m_options(options), m_limits(options), m_done(std::move(done))
    {
    }

    void Start()
    {
        BeginNetRun(this, TNetRunKind::Ftp);
        m_view.ShowWaitAnimation();
        OnUiThread([this] { m_kind == TKind::Save ? BeginSave() : BeginLoad(); });
    }

    // The window is going away: no further step, no `done`.
    void Abort() override { Stop(); }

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

    // The network work on a worker; `then` gets its result, or its error, on the UI thread.
    void OnWorker(TWork work, TThen then)
    {
        const TFtpOptions ftp = m_limits.Next();
        RunOnWorker<TStepResult>(
            [work = std::move(work), ftp] {
                TStepResult result;
                result.Bytes = work(ftp, &result.State);
                return result;
            },
            [this, then = std::move(then)](TStepResult &result, std::exception_ptr error) {
                result.Error = error;
                OnUiThread([&] { then(result); });
            });
    }

    // ---- both: download, the rules in front of the merge, the merge ----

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
        m_upload = true;
        m_syncBase = BaseFor(m_settings);
        Download();
    }

    void BeginLoad()
    {
        // A file left by an interrupted run must not stand in for an empty download.
        QFile::remove(NetLoadTempFilePath());
        if (!FtpLoginComplete(m_settings)) {
            WriteLog(Cat().sErrorMissingFTPLogin, etInfo);
            Finish(false);
            return;
        }
        // A quit left a question: this load is a whole synchronisation, which asks it.
        if (m_options.ShowMessages && SyncQuestionPending()) {
            WriteLog(QStringLiteral("Sync: the last quit left a question; synchronising"), etInfo);
            m_upload = true;
        }
        m_syncBase = BaseFor(m_settings);
        Download();
    }

    void Download()
    {
        const TFtpTarget target = TargetOf(m_settings);
        auto tooLarge = std::make_shared<QString>();
        const bool load = m_kind == TKind::Load;
        OnWorker(
            [target, tooLarge, load](const TFtpOptions &ftp, TFtpFileState *state) {
                try {
                    return FtpDownload(target, RemoteTasksFileName(), ftp, state);
                } catch (const EFtpFileMissing &) {
                    if (load)
                        throw;
                    *state = TFtpFileState(); // a missing file is an empty one
                    return QByteArray();
                } catch (const EFtpTooLarge &e) {
                    *tooLarge = e.message();
                    return QByteArray();
                }
            },
            [this, tooLarge](const TStepResult &step) {
                if (step.Error)
                    std::rethrow_exception(step.Error);
                Reconcile(step, *tooLarge);
            });
    }

    // The downloaded file against the list as it stands now: the rules, then the merge.
    void Reconcile(const TStepResult &download, const QString &tooLarge)
    {
        m_download = download.State;
        m_downloadBytes = download.Bytes;
        m_whole = tooLarge.isEmpty();
        const TTaskFileCheck check = tooLarge.isEmpty() ? CheckTaskFile(download.Bytes)
                                                        : TTaskFileCheck{false, tooLarge, {}};
        if (!check.Ok) {
            RefuseServerFile(download.Bytes, check.Reason);
            return;
        }
        m_server = TaskListOfFileBytes(download.Bytes);
        m_lineage = ReadSyncLineage(download.Bytes);
        if (m_kind == TKind::Load)
            WriteLog(Cat().sLoadingStream + QString::number(download.Bytes.size()), etInfo);
        if (m_kind == TKind::Load && m_server.IsEmpty() && m_server.Tombstones().IsEmpty()) {
            // Nothing to load: the list and the local file stay.
            if (download.Bytes.isEmpty()) {
                WriteLog(Cat().sErrorMissingStream, etInfo);
                // The reader finds no file to read, and says so itself.
                TTaskList none;
                LoadTasksFromFile(NetLoadTempFilePath(), none);
                Finish(false);
                return;
            }
            throw std::runtime_error("tasks.tsv on the server holds no task");
        }
        Merge();
    }

    // Not a task file: nothing merged, nothing uploaded over it (unless a manual save is told to).
    void RefuseServerFile(const QByteArray &bytes, const QString &reason)
    {
        WriteLog(QStringLiteral("Sync: tasks.tsv on the server is not a task file (") + reason
                     + QStringLiteral("); not merged, nothing uploaded"),
                 etWarning);
        const QString copy = bytes.isEmpty() ? QStringLiteral("-") : KeepRefusedServerCopy(bytes);
        if (!copy.isEmpty() && copy != QStringLiteral("-"))
            WriteLog(QStringLiteral("Sync: the server's file is kept in ") + copy, etInfo);
        if (m_kind == TKind::Save && MayAsk()) {
            const QPointer<TSyncRun> self(this);
            SyncCoordinator()
                .Ask(TSyncQuestion{TSyncQuestionKind::ReplaceBadServerFile,
                                   Cat().sSyncReplaceBadServerFile.arg(reason, copy)},
                     true, [self](TSyncAnswer answer) {
                         if (!self)
                             return;
                         self->OnUiThread([&] {
                             if (answer == TSyncAnswer::Yes) {
                                 WriteLog(QStringLiteral(
                                              "Sync: replacing the server's file, as asked"),
                                          etInfo);
                                 self->m_server = TTaskList();
                                 self->m_lineage = TSyncLineage();
                                 self->Upload();
                                 return;
                             }
                             WriteLog(QStringLiteral("Sync: the server's file stays"), etInfo);
                             self->Finish(false);
                         });
                     });
            return;
        }
        m_messages << Cat().sSyncBadServerFile.arg(reason, copy);
        Finish(false);
    }

    // The state the server's copy and this list last agreed on, when the copy descends from one.
    TTaskList BaseList() const
    {
        const TSyncGeneration *generation = m_syncBase.For(m_lineage);
        return generation ? generation->Tasks : TTaskList();
    }

    // The server's list into the list as it stands, under the coordinator's rules: deletions big
    // enough are asked about first, from the event loop; the run waits meanwhile.
    void Merge()
    {
        TReconcileRequest request;
        request.Document = &m_document;
        request.Who = QStringLiteral("Sync");
        const TSyncGeneration *generation = m_syncBase.For(m_lineage);
        if (generation)
            request.Base = generation->Tasks;
        else
            WriteLog(QStringLiteral("Sync: no agreed state for this server copy's generation; "
                                    "merging both lists as they are"),
                     etInfo);
        request.Server = m_server;
        request.SendsDeletions = m_upload;
        request.MayAsk = MayAsk();
        request.MarkPending = true;
        const QPointer<TSyncRun> self(this);
        SyncCoordinator().Reconcile(request, [self](const TReconcileResult &result) {
            if (self)
                self->OnUiThread([&] { self->AfterMerge(result); });
        });
    }

    void AfterMerge(const TReconcileResult &result)
    {
        if (result.Deferred) {
            Finish(false);
            return;
        }
        AddCounts(m_counts, result.Counts);
        m_merged = true;
        if (result.KeptHere)
            m_upload = true; // the tasks kept here go up again
        // The list now holds all of the server's copy: an agreed state for later copies of it.
        m_syncBase.Keep(TSyncGeneration{m_lineage.Gen, result.ServerMatched});
        m_baseChanged = true;
        if (result.ListChanged)
            m_saveLocal = true;
        Continue();
    }

    // After the merge: the local file, then the upload or the end of a load.
    void Continue()
    {
        if (m_saveLocal && !(m_kind == TKind::Load && !m_upload)) {
            TaskWriter().Save(m_document.Tasks());
            m_saveLocal = false;
        }
        if (m_upload) {
            Upload();
            return;
        }
        EndLoad();
    }

    // Questions may be asked: the run shows messages (not a quit's) and was not cancelled.
    bool MayAsk() const { return m_options.ShowMessages && !NetRunCancelled(); }

    // The agreed states, once "tasks.tsv" holds the list they were agreed with: a base on disk
    // never runs ahead of the task file.
    void StoreBase()
    {
        if (!m_baseChanged)
            return;
        const TSyncBase base = m_syncBase;
        SyncCoordinator().StoreBase(&m_document, [&base] { WriteSyncBase(base); });
        m_baseChanged = false;
    }

    // ---- the upload ----

    void Upload()
    {
        // The list as it stands now, under a generation of its own that names the copy it was
        // merged from; edits made from here on go with the next save.
        const TSyncLineage lineage = TSyncLineage::After(m_lineage);
        const TTaskList uploaded = m_document.Tasks();
        const QByteArray upload = WithSyncLineage(EncodeTaskLines(uploaded), lineage);
        const TFtpTarget target = TargetOf(m_settings);
        const TFtpFileState expected = m_download;
        const std::optional<QByteArray> expectedBytes = m_whole
            ? std::optional<QByteArray>(m_downloadBytes)
            : std::nullopt;
        OnWorker(
            [target, upload, expected, expectedBytes](const TFtpOptions &ftp, TFtpFileState *) {
                FtpUploadReplacing(target, RemoteTasksFileName(), upload, ftp, &expected,
                                   expectedBytes ? &*expectedBytes : nullptr);
                return QByteArray();
            },
            [this, lineage, uploaded](const TStepResult &step) {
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
                        Download();
                        return;
                    }
                }
                m_syncBase.Keep(TSyncGeneration{lineage.Gen, uploaded});
                m_baseChanged = true;
                StoreBase();
                if (m_kind == TKind::Save)
                    WriteLog(Cat().sNetSaved, etInfo);
                m_uploaded = true;
                if (m_kind == TKind::Load) {
                    EndLoad();
                    return;
                }
                if (m_merged)
                    LogMerge(m_counts, m_messages);
                SetSyncQuestionPending(false);
                m_extras = m_settings.ExtraUploads;
                UploadNextExtra();
            });
    }

    // A load's end without an upload of its own (or after it).
    void EndLoad()
    {
        if (!m_uploaded)
            StoreBase();
        if (m_merged)
            LogMerge(m_counts, m_messages);
        if (m_options.ShowMessages)
            SetSyncQuestionPending(false);
        WriteLog(Cat().sNetLoaded, etInfo);
        Finish(true);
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
        m_cancelled = NetRunCancelled();
        EndNetRun(this);
        m_view.HideWaitAnimation();
    }

    // After the last step: its messages and `done`, from the event loop.
    void Complete()
    {
        if (m_completed)
            return;
        m_completed = true;
        deleteLater();
        QMetaObject::invokeMethod(
            qApp,
            [messages = m_messages, done = m_done, ok = m_ok, cancelled = m_cancelled,
             show = m_options.ShowMessages,
             operation = m_kind == TKind::Save ? QStringLiteral("NetSave")
                                               : QStringLiteral("NetLoad")] {
                if (show && !cancelled)
                    ShowMessagesSafely(messages, operation);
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
    TSyncBase m_syncBase;       // the agreed states with this server (saved by StoreBase)
    bool m_baseChanged = false; // m_syncBase holds a state not yet stored
    TTaskList m_server;         // the server's list of the last download
    TSyncLineage m_lineage;     // its generation
    TFtpFileState m_download;   // the state of the server's file at that download
    QByteArray m_downloadBytes; // its bytes
    bool m_whole = true;        // the download holds the whole file
    TMergeCounts m_counts;
    bool m_upload = false; // the run uploads (a save; a load where an answer asks it)
    bool m_saveLocal = false;
    bool m_merged = false;
    bool m_uploaded = false;
    bool m_finished = false;
    bool m_completed = false;
    bool m_ok = false;
    bool m_cancelled = false;
    int m_round = 1;
    QStringList m_extras;
    QStringList m_messages;
};

// An FTP save or load as the coordinator runs it.
class TFtpJob final : public ISyncJob
{
public:
    TFtpJob(TSyncRun::TKind kind, const TFtpSettings &settings, TTaskDocument &document,
            INetSyncView &view, const TNetRunOptions &options, TNetDone done)
        : m_kind(kind), m_settings(settings), m_document(document), m_view(view),
          m_options(options), m_done(std::move(done))
    {
    }

    QString Name() const override
    {
        return m_kind == TSyncRun::TKind::Save ? QStringLiteral("FTP save")
                                               : QStringLiteral("FTP load");
    }

    void Start() override
    {
        // The run's end comes from the event loop, maybe after this job was dropped (the
        // window went away): then nothing more is done.
        const std::weak_ptr<bool> alive = m_alive;
        auto *run = new TSyncRun(m_kind, m_settings, m_document, m_view, m_options,
                                 [this, alive, done = m_done](bool ok) {
                                     if (alive.expired())
                                         return;
                                     SyncCoordinator().Ended(this);
                                     if (done)
                                         done(ok);
                                 });
        run->Start(); // deletes itself after its end
    }

    void Cancel() override { CancelNetTransfer(); }
    void Abort() override { AbortNetTransferNow(); }

private:
    const TSyncRun::TKind m_kind;
    const TFtpSettings m_settings;
    TTaskDocument &m_document;
    INetSyncView &m_view;
    const TNetRunOptions m_options;
    const TNetDone m_done;
    const std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

bool StartRun(TSyncRun::TKind kind, const TFtpSettings &settings, TTaskDocument &document,
              INetSyncView &view, const TNetRunOptions &options, TNetDone done)
{
    SyncCoordinator().Submit(
        std::make_unique<TFtpJob>(kind, settings, document, view, options, std::move(done)));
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
    return NetRunRunning(TNetRunKind::Ftp);
}

void CancelNetTransfer()
{
    if (CancelNetRun(TNetRunKind::Ftp))
        WriteLog(QStringLiteral("FTP: transfer cancelled"), etWarning);
}

bool StartNetSaveToFTP(const TFtpSettings &settings, TTaskDocument &document, INetSyncView &view,
                       const TNetRunOptions &options, TNetDone done)
{
    return StartRun(TSyncRun::TKind::Save, settings, document, view, options, std::move(done));
}

bool StartNetLoadFromFTP(const TFtpSettings &settings, TTaskDocument &document, INetSyncView &view,
                         const TNetRunOptions &options, TNetDone done)
{
    return StartRun(TSyncRun::TKind::Load, settings, document, view, options, std::move(done));
}

void AbortNetTransferNow()
{
    AbortNetRunNow(TNetRunKind::Ftp);
}
