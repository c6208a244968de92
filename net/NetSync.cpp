#include "net/NetSync.h"

#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/SyncBase.h"
#include "model/TaskFileCheck.h"
#include "model/TaskFileHelper.h"
#include "model/TaskIdentity.h"
#include "model/TaskWriter.h"
#include "model/TaskList.h"
#include "model/TaskMerge.h"
#include "model/TaskDocument.h"
#include "net/FtpClient.h"
#include "net/NetConfig.h"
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

// The valid tasks of task-file contents, each with a StableID.
TTaskList ListOfBytes(const QByteArray &bytes)
{
    TTaskList list;
    for (const QString &line : CanonicalTaskLines(bytes))
        list.Add(TTaskItem::FromLine(line));
    AssignMissingStableIDs(list);
    return list;
}

// The stored base when it came from this server, folder and user.
std::optional<TTaskList> BaseFor(const TFtpSettings &settings)
{
    const std::optional<TSyncBase> base = ReadSyncBase();
    if (!base || base->Server != settings.Server || base->Dir != settings.Dir
        || base->User != settings.User)
        return std::nullopt;
    return ListOfBytes(base->Bytes);
}

void KeepBase(const TFtpSettings &settings, const QByteArray &serverBytes)
{
    WriteSyncBase(TSyncBase{settings.Server, settings.Dir, settings.User, serverBytes});
}

QString FiveFields(TTaskItem task)
{
    task.StableID.clear();
    return task.ToLine();
}

// The indexes of the tasks of `from` that `in` no longer holds: none with the same StableID, and
// none left with the same five fields (a file written without identities).
QVector<int> MissingTasks(const TTaskList &from, const TTaskList &in)
{
    QSet<QString> ids;
    for (int i = 0; i < from.Count(); ++i)
        ids.insert(from.At(i).StableID);
    QSet<QString> inIds;
    QHash<QString, int> inFields; // tasks of `in` that match no task of `from` by StableID
    for (int i = 0; i < in.Count(); ++i) {
        const TTaskItem &task = in.At(i);
        inIds.insert(task.StableID);
        if (task.StableID.isEmpty() || !ids.contains(task.StableID))
            ++inFields[FiveFields(task)];
    }
    QVector<int> missing;
    for (int i = 0; i < from.Count(); ++i) {
        const TTaskItem &task = from.At(i);
        if (!task.StableID.isEmpty() && inIds.contains(task.StableID))
            continue;
        int &left = inFields[FiveFields(task)];
        if (left > 0)
            --left;
        else
            missing << i;
    }
    return missing;
}

// A deletion large enough to ask about first: more than half of the tasks and at least 5, or all.
bool IsBulk(int removed, int count)
{
    constexpr int kBulkAtLeast = 5;
    return removed > 0 && (removed == count || (removed * 2 > count && removed >= kBulkAtLeast));
}

// The bytes of a server file that is no task file, kept in the data folder; an earlier copy of
// the same bytes is used again. The path, or empty when it cannot be written.
QString KeepServerCopy(const QByteArray &bytes)
{
    const QDir folder(GetDataFolder());
    for (const QString &name : folder.entryList({ServerCopyPattern()}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        if (TryReadWholeFile(path) == bytes)
            return path;
    }
    const QString path = folder.filePath(
        QStringLiteral("server-copy_")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"))
        + QStringLiteral(".tsv.bad"));
    QString reason;
    if (TryWriteFileAtomically(path, bytes, &reason))
        return path;
    WriteLog(QStringLiteral("Sync: cannot keep the server's file in ") + path
                 + QStringLiteral(": ") + reason,
             etError);
    return QString();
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

// Each deadline the merge moves from the server's side is logged with its task: a date edited
// elsewhere, or read differently there (an older file without its date form). A task is the same
// one by its identity, or by its title when the server's side replaced it by one of another
// identity (a line matched by none of its fields).
void LogDatesMovedByServer(const TTaskList &before, const TTaskList &after)
{
    QHash<QString, int> beforeByID;
    for (int i = 0; i < before.Count(); ++i)
        beforeByID.insert(before.At(i).StableID, i);
    QSet<QString> afterIDs;
    QHash<QString, QString> addedDueByTitle; // tasks the merge brought in
    for (int i = 0; i < after.Count(); ++i) {
        const TTaskItem &task = after.At(i);
        afterIDs.insert(task.StableID);
        const auto found = beforeByID.constFind(task.StableID);
        if (found == beforeByID.constEnd()) {
            addedDueByTitle.insert(task.Title, task.DueDate);
            continue;
        }
        const TTaskItem &old = before.At(*found);
        if (old.DueDate != task.DueDate)
            WriteLog(QStringLiteral("Sync: \"%1\": due date %2 -> %3, from the server")
                         .arg(task.Title, old.DueDate, task.DueDate),
                     etInfo);
    }
    for (int i = 0; i < before.Count(); ++i) {
        const TTaskItem &old = before.At(i);
        if (afterIDs.contains(old.StableID))
            continue;
        const auto added = addedDueByTitle.constFind(old.Title);
        if (added != addedDueByTitle.constEnd() && *added != old.DueDate)
            WriteLog(QStringLiteral("Sync: \"%1\": due date %2 -> %3, from the server")
                         .arg(old.Title, old.DueDate, *added),
                     etInfo);
    }
}

class TSyncRun;
TSyncRun *g_run = nullptr; // the running save or load (UI thread only)
int g_endsToCome = 0;      // runs whose messages and `done` are still queued (UI thread only)

// One save or load as a chain of steps. Each network step runs on a worker thread; its result
// comes back through the event loop to the next step, which runs on the user-interface thread
// and works on the list as it stands then. Nothing else runs in the middle of a step.
class TSyncRun final : public TWorkerSteps
{
public:
    enum class TKind { Save, Load };

    TSyncRun(TKind kind, const TFtpSettings &settings, TTaskDocument &document,
             INetSyncView &view, const TNetRunOptions &options, TNetDone done)
        : m_kind(kind), m_settings(settings), m_document(document), m_view(view),
          m_options(options), m_limits(options), m_done(std::move(done))
    {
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
        Stop();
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
        m_base = BaseFor(m_settings);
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
            WriteLog(QStringLiteral("Sync: the last quit left a question; synchronising"),
                     etInfo);
            m_upload = true;
        }
        m_base = BaseFor(m_settings);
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
        m_server = ListOfBytes(download.Bytes);
        if (m_kind == TKind::Load)
            WriteLog(Cat().sLoadingStream + QString::number(download.Bytes.size()), etInfo);
        // A server list emptied since the last sync is a deletion of every task: the merge asks.
        const bool emptiedSinceBase = !download.Bytes.isEmpty() && m_base.has_value()
                                      && !m_base->IsEmpty() && !m_document.Tasks().IsEmpty();
        if (m_kind == TKind::Load && m_server.IsEmpty() && !emptiedSinceBase) {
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

        const TTaskList &current = m_document.Tasks();
        bool base = m_base.has_value();
        // An empty list with a base that holds tasks was never loaded (or its file was lost):
        // merging would read it as "everything deleted here".
        if (m_kind == TKind::Load && base && current.IsEmpty() && !m_base->IsEmpty())
            base = false;
        if (!base)
            ReconcileWithoutBase();
        else
            MergeWithBase();
    }

    // Not a task file: nothing merged, nothing uploaded over it (unless a manual save is told to).
    void RefuseServerFile(const QByteArray &bytes, const QString &reason)
    {
        WriteLog(QStringLiteral("Sync: tasks.tsv on the server is not a task file (") + reason
                     + QStringLiteral("); not merged, nothing uploaded"),
                 etWarning);
        const QString copy = bytes.isEmpty() ? QStringLiteral("-") : KeepServerCopy(bytes);
        if (!copy.isEmpty() && copy != QStringLiteral("-"))
            WriteLog(QStringLiteral("Sync: the server's file is kept in ") + copy, etInfo);
        if (m_kind == TKind::Save && m_options.ShowMessages) {
            const TSyncAnswer answer =
                Ask(TSyncQuestionKind::ReplaceBadServerFile,
                    Cat().sSyncReplaceBadServerFile.arg(reason, copy));
            if (answer == TSyncAnswer::Yes) {
                WriteLog(QStringLiteral("Sync: replacing the server's file, as asked"), etInfo);
                m_replaceAsked = true;
                Upload();
                return;
            }
            WriteLog(QStringLiteral("Sync: the server's file stays"), etInfo);
            Finish(false);
            return;
        }
        m_messages << Cat().sSyncBadServerFile.arg(reason, copy);
        Finish(false);
    }

    void ReconcileWithoutBase()
    {
        const TTaskList &current = m_document.Tasks();
        if (current.IsEmpty() || m_server.IsEmpty()) {
            // One side is empty: the other side's list.
            if (!m_server.IsEmpty())
                TakeServerList(false);
            Continue();
            return;
        }
        if (m_replaceAsked) {
            Continue(); // this run already chose to replace the server's list
            return;
        }
        // One side holds every task of the other (as the list stood when this run began):
        // nothing to decide, the larger list loses nothing. What changed here since the run
        // began stays.
        if (MissingTasks(m_startList, m_server).isEmpty()) {
            ApplyMerge(m_startList, false);
            Continue();
            return;
        }
        if (MissingTasks(m_server, m_startList).isEmpty()) {
            ApplyMerge(m_server, false);
            Continue();
            return;
        }
        const TSyncAnswer answer =
            Ask(TSyncQuestionKind::NoBase,
                Cat().sSyncNoBase.arg(current.Count()).arg(m_server.Count()),
                {Cat().sSyncMergeBoth, Cat().sSyncUseServer, Cat().sSyncKeepLocal});
        switch (answer) {
        case TSyncAnswer::MergeBoth: {
            WriteLog(QStringLiteral("Sync: no base; merging both lists, as asked"), etInfo);
            ApplyMerge(TTaskList(), false);
            break;
        }
        case TSyncAnswer::UseServer:
            WriteLog(QStringLiteral("Sync: no base; taking the server's list, as asked"), etInfo);
            TakeServerList(true);
            break;
        case TSyncAnswer::KeepLocal:
            WriteLog(QStringLiteral("Sync: no base; replacing the server's list, as asked"),
                     etInfo);
            m_replaceAsked = true;
            m_upload = true;
            break;
        default:
            Defer(QStringLiteral("no base, and both lists hold tasks"));
            return;
        }
        Continue();
    }

    void MergeWithBase()
    {
        const TTaskList &current = m_document.Tasks();
        const TTaskMergeResult merge = MergeTaskLists(*m_base, current, m_server);
        const int removed = int(MissingTasks(current, merge.Merged).size());
        const bool serverEmptied = m_server.IsEmpty() && !m_base->IsEmpty();
        bool keepRemoved = false;
        if (removed > 0 && (serverEmptied || IsBulk(removed, current.Count()))) {
            const TSyncAnswer answer =
                Ask(TSyncQuestionKind::DeleteLocalTasks,
                    Cat().sSyncDeleteLocal.arg(removed).arg(current.Count()));
            if (answer == TSyncAnswer::Later) {
                Defer(QStringLiteral("the merge would delete %1 of %2 tasks")
                          .arg(removed)
                          .arg(current.Count()));
                return;
            }
            keepRemoved = answer == TSyncAnswer::No;
            WriteLog(QStringLiteral("Sync: the merge deletes %1 of %2 tasks; %3, as asked")
                         .arg(removed)
                         .arg(current.Count())
                         .arg(keepRemoved ? QStringLiteral("kept and uploaded again")
                                          : QStringLiteral("deleted")),
                     etInfo);
            if (keepRemoved)
                m_upload = true;
        }
        ApplyMerge(*m_base, keepRemoved);
        Continue();
    }

    // Merges the server's list into the list as it stands; `keepRemoved`: local tasks the merge
    // drops stay.
    void ApplyMerge(const TTaskList &base, bool keepRemoved)
    {
        TMergeCounts counts;
        const TTaskList server = m_server;
        TaskWriter().BackupBeforeTransferResult();
        const bool changed = m_document.ApplyTransferResult(
            [&](const TTaskList &current, TTaskList &result) {
                TTaskMergeResult merge = MergeTaskLists(base, current, server);
                counts = merge.Counts;
                if (keepRemoved) {
                    for (const int i : MissingTasks(current, merge.Merged)) {
                        merge.Merged.Add(current.At(i));
                        merge.ChangesLocal = true;
                    }
                    counts.RemovedByServer = 0;
                }
                if (!merge.ChangesLocal)
                    return false;
                LogDatesMovedByServer(current, merge.Merged);
                result = std::move(merge.Merged);
                return true;
            });
        AddCounts(m_counts, counts);
        m_merged = true;
        if (changed)
            m_saveLocal = true;
    }

    // The server's list replaces this one (`backup`: the local file is backed up first).
    void TakeServerList(bool backup)
    {
        if (backup) {
            CreateBackup(GetTasksFilePath(), GetDataFolder());
            m_backedUp = true;
        }
        const TTaskList server = m_server;
        if (!backup)
            TaskWriter().BackupBeforeTransferResult();
        const bool changed =
            m_document.ApplyTransferResult([&](const TTaskList &, TTaskList &result) {
                result = server;
                return true;
            });
        m_tookServer = true;
        if (changed)
            m_saveLocal = true;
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

    // A question that cannot be asked now (or was left open): nothing changes, nothing is
    // uploaded, the next load that may ask brings it again.
    void Defer(const QString &what)
    {
        WriteLog(QStringLiteral("Sync: ") + what
                     + QStringLiteral("; the list stays, nothing uploaded; asked at the next "
                                      "start"),
                 etWarning);
        SetSyncQuestionPending(true);
        Finish(false);
    }

    // Asks the view between two steps; Later where no question may be asked.
    TSyncAnswer Ask(TSyncQuestionKind kind, const QString &text, const QStringList &choices = {})
    {
        if (!m_options.ShowMessages || g_cancel)
            return TSyncAnswer::Later;
        return m_view.Ask(TSyncQuestion{kind, text, choices});
    }

    // ---- the upload ----

    void Upload()
    {
        // The list as it stands now; edits made from here on go with the next save.
        if (!m_replaceAsked) {
            const TTaskList server = m_server;
            const QVector<int> removed = MissingTasks(server, m_document.Tasks());
            if (IsBulk(int(removed.size()), server.Count())) {
                const TSyncAnswer answer =
                    Ask(TSyncQuestionKind::RemoveServerTasks,
                        Cat().sSyncRemoveFromServer.arg(removed.size()).arg(server.Count()));
                if (answer == TSyncAnswer::Later) {
                    Defer(QStringLiteral("the upload would remove %1 of %2 tasks from the server")
                              .arg(removed.size())
                              .arg(server.Count()));
                    return;
                }
                WriteLog(QStringLiteral("Sync: the upload removes %1 of %2 tasks from the "
                                        "server; %3, as asked")
                             .arg(removed.size())
                             .arg(server.Count())
                             .arg(answer == TSyncAnswer::No
                                      ? QStringLiteral("kept and uploaded again")
                                      : QStringLiteral("removed")),
                         etInfo);
                if (answer == TSyncAnswer::No) {
                    m_document.ApplyTransferResult([&](const TTaskList &current,
                                                       TTaskList &result) {
                        result = current;
                        for (const int i : MissingTasks(server, current))
                            result.Add(server.At(i));
                        return result.Count() != current.Count();
                    });
                    TaskWriter().Save(m_document.Tasks());
                }
                // The answer stands for the rounds that follow.
                m_replaceAsked = true;
            }
        }
        const QByteArray upload = EncodeTaskLines(m_document.Tasks());
        const TFtpTarget target = TargetOf(m_settings);
        const TFtpFileState expected = m_download;
        const std::optional<QByteArray> expectedBytes =
            m_whole ? std::optional<QByteArray>(m_downloadBytes) : std::nullopt;
        OnWorker(
            [target, upload, expected, expectedBytes](const TFtpOptions &ftp, TFtpFileState *) {
                FtpUploadReplacing(target, RemoteTasksFileName(), upload, ftp, &expected,
                                   expectedBytes ? &*expectedBytes : nullptr);
                return QByteArray();
            },
            [this, upload](const TStepResult &step) {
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
                        // The list now holds what that download held (merged, or taken where
                        // there was nothing to merge): it is the ancestor of the next round.
                        m_base = m_server;
                        Download();
                        return;
                    }
                }
                KeepBase(m_settings, upload);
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
        if (!m_uploaded) {
            if (m_tookServer && EncodeTaskLines(m_document.Tasks()) == EncodeTaskLines(m_server)
                && !m_base.has_value()) {
                // The server's file as it came, after a backup of the local one.
                TaskWriter().Flush();
                const QString localPath = GetTasksFilePath();
                if (!m_backedUp)
                    CreateBackup(localPath, GetDataFolder());
                WriteFileAtomically(localPath, m_downloadBytes);
            } else {
                TaskWriter().Save(m_document.Tasks());
            }
            KeepBase(m_settings, m_downloadBytes);
        }
        if (m_merged)
            LogMerge(m_counts, m_messages);
        if (m_options.ShowMessages)
            SetSyncQuestionPending(false);
        WriteLog(Cat().sNetLoaded, etInfo);
        m_view.ResetColourFilter();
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
    TTaskList m_startList; // the list when the run began
    std::optional<TTaskList> m_base;
    TTaskList m_server;          // the server's list of the last download
    TFtpFileState m_download;    // the state of the server's file at that download
    QByteArray m_downloadBytes;  // its bytes
    bool m_whole = true;         // the download holds the whole file
    TMergeCounts m_counts;
    bool m_upload = false;       // the run uploads (a save; a load where an answer asks it)
    bool m_replaceAsked = false; // the user chose to replace the server's list (no more asking)
    bool m_tookServer = false;
    bool m_backedUp = false;
    bool m_saveLocal = false;
    bool m_merged = false;
    bool m_uploaded = false;
    bool m_finished = false;
    bool m_ok = false;
    bool m_cancelled = false;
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

QString ServerCopyPattern()
{
    return QStringLiteral("server-copy_*.tsv.bad");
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
