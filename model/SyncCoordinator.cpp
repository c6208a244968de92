/*
 * Runs synchronisation jobs one at a time and carries out the merge they share. A job that is
 * submitted while another runs waits in line, and Ended hands over to the next through the event
 * loop. Reconcile first merges as a trial to count deletions, asks about large ones (first here,
 * then on the server), and Apply merges again into the document. Its result reaches the caller
 * through the event loop, and not at all once the coordinator is gone. StoreBase comes after that,
 * when the agreed state is to be recorded.
 */
#include "model/SyncCoordinator.h"

#include "model/SyncBase.h"
#include "model/TaskDocument.h"
#include "model/TaskWriter.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>

namespace {

// Each deadline the merge moves from the server's side is logged with its task: a date edited
// elsewhere, or read differently there (an older file without its date form). A task is the same
// one by its identity, or by its title when the server's side replaced it by one of another
// identity (a line matched by none of its fields).
void LogDatesMovedByServer(const QString &who, const TTaskList &before, const TTaskList &after)
{
    QHash<QString, int> beforeByID;
    for (int i = 0; i < before.Count(); ++i)
        beforeByID.insert(before.At(i).StableID, i);
    QSet<QString> afterIDs;
    // Of several added tasks with the same title, the last one's date is kept; this only affects
    // the log.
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
            WriteLog(who
                         + QStringLiteral(": \"%1\": due date %2 -> %3, from the server")
                               .arg(task.Title, old.DueDate, task.DueDate),
                     etInfo);
    }
    for (int i = 0; i < before.Count(); ++i) {
        const TTaskItem &old = before.At(i);
        // What remains is gone from the merged list. It is logged only if a task with the same
        // title came in with another date, as one whose line was replaced under a new identity.
        if (afterIDs.contains(old.StableID))
            continue;
        const auto added = addedDueByTitle.constFind(old.Title);
        if (added != addedDueByTitle.constEnd() && *added != old.DueDate)
            WriteLog(who
                         + QStringLiteral(": \"%1\": due date %2 -> %3, from the server")
                               .arg(old.Title, old.DueDate, *added),
                     etInfo);
    }
}

// The list as the server can hold it, with its deletions.
TTaskList ShownList(const TReconcileRequest &request, const TTaskList &list)
{
    if (!request.Shown)
        return list;
    TTaskList shown;
    for (int i = 0; i < list.Count(); ++i)
        shown.Add(request.Shown(list.At(i)));
    // Shown converts tasks only. Without this copy the merge would see a list in which nothing had
    // been deleted.
    shown.Tombstones() = list.Tombstones();
    return shown;
}

// The merged list for the list as it stands: tasks the merge left as they were on the server's
// side stay exactly as they are here.
bool MergedList(const TReconcileRequest &request, const TMergeOptions &options,
                const TTaskList &current, TTaskList &result, TTaskMergeResult *merge)
{
    *merge = MergeTaskLists(request.Base, ShownList(request, current), request.Server, options);
    // With no conversion the merge saw the real list, so its own verdict holds. With one, it
    // compared against the converted list, and the change has to be worked out again below against
    // the list as it stands.
    if (!request.Shown) {
        if (!merge->ChangesLocal)
            return false;
        result = merge->Merged;
        return true;
    }
    // Merged tasks are traced back by InternalID, so Shown must leave that field as it is;
    // otherwise a task counts as new and its local form is not restored.
    QHash<qint64, int> indexById;
    for (int i = 0; i < current.Count(); ++i)
        indexById.insert(current.At(i).InternalID, i);
    bool changed = merge->Merged.Count() != current.Count()
        || merge->Merged.Tombstones() != current.Tombstones();
    for (int i = 0; i < merge->Merged.Count(); ++i) {
        TTaskItem task = merge->Merged.At(i);
        const int at = indexById.value(task.InternalID, -1);
        // The merged task went through Shown and may lack what the server cannot hold. When it
        // still matches on the server's terms, the local task is put back whole, so those details
        // survive.
        if (at >= 0 && current.At(at).StableID == task.StableID
            && (request.SameOnServer ? request.SameOnServer(current.At(at), task)
                                     : current.At(at) == task))
            task = current.At(at);
        // A different position counts as a change too: swapping two tasks gives at 1 for i 0. A
        // task not found has at -1, which differs from every i, so current.At is not reached with
        // -1.
        changed = changed || at != i || current.At(at) != task;
        result.Add(task);
    }
    result.Tombstones() = merge->Merged.Tombstones();
    // The result is filled on this path even when nothing changed, so the caller must go by the
    // returned value.
    return changed;
}

} // namespace

TSyncCoordinator::TSyncCoordinator(TTaskDocument &document, TTaskWriter &writer, QObject *parent)
    : QObject(parent), m_document(document), m_writer(writer)
{
}

TSyncCoordinator::~TSyncCoordinator()
{
    AbortAll();
}

void TSyncCoordinator::Submit(std::unique_ptr<ISyncJob> job)
{
    // Between Ended and StartNext no job is running although one is due. The flag makes a new job
    // line up behind it instead of overtaking it, and while it is set the queue is not empty, so
    // front() has a job to name.
    if (m_running || m_startQueued) {
        WriteLog(job->Name() + QStringLiteral(" waits for the running ")
                     + (m_running ? m_running->Name() : m_waiting.front()->Name()),
                 etInfo);
        m_waiting.push_back(std::move(job));
        return;
    }
    // Stored before Start, so that a job which ends within Start is recognised by Ended.
    m_running = std::move(job);
    m_running->Start();
}

void TSyncCoordinator::Ended(ISyncJob *job)
{
    // A job that AbortAll has already taken out of m_running is ignored here, and so starts no
    // successor.
    if (!m_running || m_running.get() != job)
        return;
    // The job is still on the stack: it goes once its call has returned (from the event loop, or
    // with the next job that ends, or with the coordinator).
    m_ended = std::move(m_running);
    QMetaObject::invokeMethod(
        this, [this] { m_ended.reset(); }, Qt::QueuedConnection);
    if (m_waiting.empty())
        return;
    m_startQueued = true;
    QMetaObject::invokeMethod(this, &TSyncCoordinator::StartNext, Qt::QueuedConnection);
}

void TSyncCoordinator::StartNext()
{
    m_startQueued = false;
    // The queued call still arrives after CancelAll or AbortAll emptied the queue, and a job
    // submitted since may already be running. In both cases there is nothing to start.
    if (m_running || m_waiting.empty())
        return;
    m_running = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_running->Start();
}

void TSyncCoordinator::CancelAll()
{
    for (const auto &job : m_waiting)
        WriteLog(job->Name() + QStringLiteral(" dropped: it had not started"), etInfo);
    // Emptied before the running job is cancelled: if Cancel makes it end at once, Ended finds no
    // successor. The running job itself stays in m_running until it reports its end.
    m_waiting.clear();
    m_startQueued = false;
    if (m_running)
        m_running->Cancel();
}

void TSyncCoordinator::AbortAll()
{
    m_waiting.clear();
    m_startQueued = false;
    if (!m_running)
        return;
    // Taken out of m_running first, so a call to Ended from within Abort does nothing. The job is
    // destroyed when this function returns.
    std::unique_ptr<ISyncJob> job = std::move(m_running);
    job->Abort();
}

void TSyncCoordinator::Ask(const TSyncQuestion &question, bool mayAsk,
                           std::function<void(TSyncAnswer)> answer)
{
    // With nobody to ask, the answer is Later and comes within this call, whereas a real answer
    // comes from the event loop. Callers must work with both.
    if (!mayAsk || !m_questions) {
        answer(TSyncAnswer::Later);
        return;
    }
    // The answer resumes the run from the event loop, never from inside the box's own call.
    const QPointer<TSyncCoordinator> self(this);
    m_questions->Ask(question, [self, answer = std::move(answer)](TSyncAnswer given) {
        QMetaObject::invokeMethod(
            qApp,
            [self, answer, given] {
                if (self)
                    answer(given);
            },
            Qt::QueuedConnection);
    });
}

void TSyncCoordinator::Reconcile(const TReconcileRequest &request,
                                 std::function<void(const TReconcileResult &)> done)
{
    // The run goes on from the event loop, never from inside the step that asked.
    const QPointer<TSyncCoordinator> self(this);
    // The call is posted to qApp, which outlives the coordinator, so the check of the pointer is
    // what keeps it from running afterwards.
    const auto then = [self, done = std::move(done)](const TReconcileResult &result) {
        QMetaObject::invokeMethod(
            qApp,
            [self, done, result] {
                if (self)
                    done(result);
            },
            Qt::QueuedConnection);
    };
    const TTaskList &current = (request.Document ? *request.Document : m_document).Tasks();
    TTaskList ignored;
    TTaskMergeResult preview;
    // A trial run with default options: only its counts are used, and neither the document nor the
    // file is touched.
    MergedList(request, TMergeOptions(), current, ignored, &preview);
    const int here = current.Count();
    const int removedHere = preview.Counts.RemovedByServer;
    const int there = request.Server.Count();
    // Where the request sends no deletions, tasks missing here are not removed from the server, so
    // there is nothing to ask about.
    const int removedThere = request.SendsDeletions ? preview.Counts.RemovedFromServer : 0;
    const bool askHere = IsBulkDeletion(removedHere, here);
    const bool askThere = IsBulkDeletion(removedThere, there);

    // Deferring ends the run before Apply, so no backup is made and no list changed. The mark is
    // set only for requests that want the question again at a later load.
    const auto defer = [request, then](const QString &what) {
        WriteLog(request.Who + QStringLiteral(": ") + what
                     + QStringLiteral("; the list stays, nothing uploaded; asked at the next "
                                      "start"),
                 etWarning);
        if (request.MarkPending)
            SetSyncQuestionPending(true);
        TReconcileResult result;
        result.Deferred = true;
        then(result);
    };
    // The second question (deletions made here), then the merge.
    const auto askThereThenApply = [this, request, then, defer, askThere, removedThere,
                                    there](TMergeOptions options) {
        // The options already hold the answer to the first question, so both answers reach the one
        // merge in Apply.
        if (!askThere) {
            Apply(request, options, then);
            return;
        }
        Ask(TSyncQuestion{TSyncQuestionKind::RemoveServerTasks,
                          Cat().sSyncRemoveFromServer.arg(removedThere).arg(there)},
            request.MayAsk,
            [this, request, then, defer, removedThere, there, options](TSyncAnswer answer) mutable {
                // Later at this point also drops an answer given to the first question, because
                // nothing has been applied yet.
                if (answer == TSyncAnswer::Later) {
                    defer(QStringLiteral("the upload would remove %1 of %2 tasks from the server")
                              .arg(removedThere)
                              .arg(there));
                    return;
                }
                options.KeepRemovedThere = answer == TSyncAnswer::No;
                WriteLog(request.Who
                             + QStringLiteral(": the upload removes %1 of %2 tasks from the "
                                              "server; %3, as asked")
                                   .arg(removedThere)
                                   .arg(there)
                                   .arg(options.KeepRemovedThere
                                            ? QStringLiteral("kept and uploaded again")
                                            : QStringLiteral("removed")),
                         etInfo);
                Apply(request, options, then);
            });
    };
    if (!askHere) {
        askThereThenApply(TMergeOptions());
        return;
    }
    // A request's own question text needs two placeholders: the first takes the number of tasks to
    // delete, the second the size of the list.
    const QString question = request.DeleteLocalQuestion.isEmpty() ? Cat().sSyncDeleteLocal
                                                                   : request.DeleteLocalQuestion;
    Ask(TSyncQuestion{TSyncQuestionKind::DeleteLocalTasks, question.arg(removedHere).arg(here)},
        request.MayAsk, [request, defer, askThereThenApply, removedHere, here](TSyncAnswer answer) {
            // Keeping the tasks stands in for an answer only when the request itself forbids
            // asking. If the user puts the question off, the run is deferred even with
            // KeepWhenUnasked.
            if (answer == TSyncAnswer::Later && request.KeepWhenUnasked && !request.MayAsk)
                answer = TSyncAnswer::No;
            if (answer == TSyncAnswer::Later) {
                defer(QStringLiteral("the merge would delete %1 of %2 tasks")
                          .arg(removedHere)
                          .arg(here));
                return;
            }
            TMergeOptions options;
            options.KeepRemovedHere = answer == TSyncAnswer::No;
            WriteLog(request.Who
                         + QStringLiteral(": the merge deletes %1 of %2 tasks; %3, as asked")
                               .arg(removedHere)
                               .arg(here)
                               .arg(options.KeepRemovedHere
                                        ? QStringLiteral("kept and uploaded again")
                                        : QStringLiteral("deleted")),
                     etInfo);
            askThereThenApply(options);
        });
}

void TSyncCoordinator::Apply(const TReconcileRequest &request, const TMergeOptions &options,
                             std::function<void(const TReconcileResult &)> then)
{
    TReconcileResult result;
    result.KeptHere = options.KeepRemovedHere;
    // The backup must precede the change below, or it would hold the merged list.
    m_writer.BackupBeforeTransferResult();
    TTaskMergeResult merge;
    TTaskDocument &document = request.Document ? *request.Document : m_document;
    // The merge is done afresh on the list the document passes in, since the user may have edited
    // it while a question was open. The trial's counts can be out of date by then, so the reported
    // ones come from this merge.
    result.ListChanged = document.ApplyTransferResult(
        [&](const TTaskList &current, TTaskList &merged) {
            if (!MergedList(request, options, current, merged, &merge))
                return false;
            LogDatesMovedByServer(request.Who, current, merged);
            return true;
        },
        request.UndoStep);
    // Set also when the list did not change: the callback fills the merge before it returns false,
    // and the caller still gets the counts and the matched server list.
    result.Counts = merge.Counts;
    result.ServerMatched = std::move(merge.ServerMatched);
    then(result);
}

void TSyncCoordinator::StoreBase(TTaskDocument *document, const std::function<void()> &write)
{
    // The list goes to disk before the base. If the program stops in between, the old base is
    // still a state both sides once held. The other way round, the base could name tasks the saved
    // list lacks, and the next merge would take them for deleted here.
    m_writer.Save((document ? *document : m_document).Tasks());
    m_writer.Flush();
    if (SyncBaseWriteAllowed())
        write();
}

TSyncCoordinator &SyncCoordinator()
{
    // Built at the first call, after the document and the writer, since arguments are evaluated
    // before the constructor runs.
    static TSyncCoordinator coordinator(TaskDocument(), TaskWriter());
    return coordinator;
}
