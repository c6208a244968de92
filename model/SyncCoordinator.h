#pragma once

#include "model/TaskList.h"
#include "model/TaskMerge.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>

class TTaskDocument;
class TTaskWriter;

// The decisions a synchronisation leaves to the user.
enum class TSyncQuestionKind {
    DeleteLocalTasks,     // Yes/No: deletions recorded elsewhere would delete many tasks here
    RemoveServerTasks,    // Yes/No: deletions made here would remove many tasks from the server
    ReplaceBadServerFile, // Yes/No: a manual save may replace a server file that is no task file
    CreateCalendar,       // Yes/No: the calendar collection is missing; make it?
    ChooseCalendar,       // one of Choices (Yes after Choose), or none
};
// One of the answers a ChooseCalendar question offers.
struct TSyncChoice {
    QString Name;
    QString Address;
};
struct TSyncQuestion {
    TSyncQuestion() = default;
    TSyncQuestion(TSyncQuestionKind kind, QString text) : Kind(kind), Text(std::move(text)) {}

    TSyncQuestionKind Kind = TSyncQuestionKind::DeleteLocalTasks;
    QString Text;                 // the question, in the current language
    QVector<TSyncChoice> Choices; // ChooseCalendar: what may be chosen
    // ChooseCalendar: the one who answers calls it with the index of the choice made, then
    // answers Yes (No or Later: none chosen).
    std::function<void(int)> Choose;
};
enum class TSyncAnswer {
    Yes,
    No,
    Later, // no decision: nothing changes now, the question comes again at the next sync
};

// Who answers: the window, with a box that does not block (its answer comes later, through the
// event loop). A box closed without an answer answers Later.
class ISyncQuestions
{
public:
    virtual ~ISyncQuestions() = default;
    virtual void Ask(const TSyncQuestion &question, std::function<void(TSyncAnswer)> answer) = 0;
};

// One run of a backend (an FTP save or load, a CalDAV sync), made by the network layer and run
// by the coordinator when no other runs. Start begins it; when it has ended (its messages and
// its own completion delivered) it calls TSyncCoordinator::Ended with itself, once.
class ISyncJob
{
public:
    virtual ~ISyncJob() = default;
    virtual QString Name() const = 0;
    virtual void Start() = 0;
    // Ends the run as soon as possible; its completion still comes.
    virtual void Cancel() = 0;
    // Stops the run at once without any further step or completion (the window is going away).
    virtual void Abort() = 0;
};

// The merge a backend asks for, against the list as it stands.
struct TReconcileRequest {
    TTaskDocument *Document = nullptr; // the list to merge into; null: the coordinator's
    QString Who;                       // the log lines' prefix ("Sync", "CalDAV")
    TTaskList Base;                    // the last agreed state (empty: none)
    TTaskList Server;                  // the server's tasks with the deletions it records
    // The run sends the result to the server: deletions made here leave it (and are asked about
    // when they are many).
    bool SendsDeletions = true;
    // False where nobody may be asked (a quit): a question defers the run instead.
    bool MayAsk = true;
    // A deferred question leaves the mark that makes the next FTP load a whole synchronisation.
    bool MarkPending = false;
    // Where nobody may be asked, deletions from elsewhere are declined (the tasks stay) instead
    // of deferring the run.
    bool KeepWhenUnasked = false;
    // The merge is one undo step and the history stays (an outside edit of the task file);
    // otherwise the history is cleared (undoing a transfer's merge would delete its tasks
    // everywhere).
    bool UndoStep = false;
    // The bulk-deletion question about tasks here ("%1" of "%2"); empty: the sync's.
    QString DeleteLocalQuestion;
    // The list as the server can hold it (a CalDAV task shows fewer details); empty: as it is.
    std::function<TTaskItem(const TTaskItem &)> Shown;
    // True when the task here stays as it is although the merge gave `merged` (it differs only
    // in what the server cannot hold); empty: only when equal.
    std::function<bool(const TTaskItem &here, const TTaskItem &merged)> SameOnServer;
};

struct TReconcileResult {
    bool Deferred = false; // a question could not be asked: nothing changed
    bool KeptHere = false; // No to deleting here: the tasks stay, to be uploaded again
    bool ListChanged = false;
    TMergeCounts Counts;
    TTaskList ServerMatched; // the server's tasks under the StableIDs the merge matched
};

// Owns the synchronisation runs of every backend: one at a time (a run asked for while another
// runs waits for it), the one merge with its bulk-deletion rule and questions, the result applied
// through the document, and the order of the writes at the end (the task file, then the base).
// Lives on the user-interface thread.
class TSyncCoordinator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSyncCoordinator)

public:
    TSyncCoordinator(TTaskDocument &document, TTaskWriter &writer, QObject *parent = nullptr);
    ~TSyncCoordinator() override;

    TTaskDocument &Document() { return m_document; }

    // Not owned; null (the default) answers every question Later.
    void SetQuestions(ISyncQuestions *questions) { m_questions = questions; }

    // Runs the job now, or after the ones before it.
    void Submit(std::unique_ptr<ISyncJob> job);
    // Called by the running job when it has ended; the next one starts from the event loop.
    void Ended(ISyncJob *job);
    // A job runs or waits.
    bool Busy() const { return m_running || !m_waiting.empty(); }
    bool Running() const { return m_running != nullptr; }
    // Cancels the running job and drops the waiting ones (logged).
    void CancelAll();
    // Aborts the running job and drops the waiting ones, without completions.
    void AbortAll();

    // Asks `question`; Later without asking where nobody may be asked.
    void Ask(const TSyncQuestion &question, bool mayAsk, std::function<void(TSyncAnswer)> answer);

    // The merge of `request.Server` into the list, with the bulk-deletion questions first (a
    // deletion from elsewhere is asked about before it is applied, one made here before it
    // leaves; No keeps the tasks under new StableIDs). The result goes through the document after
    // a backup of the task file. `then` gets what was done, always from the event loop.
    void Reconcile(const TReconcileRequest &request,
                   std::function<void(const TReconcileResult &)> then);

    // Writes a base once "tasks.tsv" holds the list of `document` (null: the coordinator's) as it
    // stands (the writer's queue flushed first): a base never runs ahead of the task file.
    void StoreBase(TTaskDocument *document, const std::function<void()> &write);

private:
    void StartNext();
    void Apply(const TReconcileRequest &request, const TMergeOptions &options,
               std::function<void(const TReconcileResult &)> then);

    TTaskDocument &m_document;
    TTaskWriter &m_writer;
    ISyncQuestions *m_questions = nullptr;
    std::unique_ptr<ISyncJob> m_running;
    std::unique_ptr<ISyncJob> m_ended; // the last job that ended, until its call has returned
    std::deque<std::unique_ptr<ISyncJob>> m_waiting;
    bool m_startQueued = false;
};

// The program's one coordinator (of its document and writer).
TSyncCoordinator &SyncCoordinator();
