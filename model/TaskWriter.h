#pragma once

#include "model/TaskFileStamp.h"
#include "model/TaskList.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The one writer of "tasks.tsv": snapshots of the list are queued and written one at a time by a
// worker thread, so no write holds the user-interface thread. A snapshot queued while an older
// one still waits replaces it (only the newest list matters). Each write follows the backup rule
// (BackupBeforeWrite) and the atomic write of WriteTasksInFolder.
//
// While outside changes are watched (SetWatchingOutsideChanges), each write first checks that
// "tasks.tsv" is still what this program last read (NoteRead) or wrote there; when another program
// has changed it, nothing is written and OutsideChange tells whoever watches, who brings the file
// in and then lets writes go on (AcceptOutsideVersion, ReleaseOutsideHold). Snapshots queued
// meanwhile are dropped: the list is saved again once the change is in.
//
// Used from the thread that created it (the user-interface thread); Written and OutsideChange
// come back there.
class TTaskWriter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTaskWriter)

public:
    explicit TTaskWriter(QObject *parent = nullptr);
    // Writes what is still queued, then stops the worker.
    ~TTaskWriter() override;

    // Queues a snapshot for the data folder as it is now (a copy shares the list's chunks).
    void Save(const TTaskList &snapshot);
    // Returns once nothing is queued and no write runs.
    void Flush();
    // Flushes, then writes `list` on this thread with SaveTasks (its messages included): the
    // quit's last write. An outside change found first is brought in at once (OutsideChange with
    // `now`), so `list` is read after it: callers pass the document's list.
    void SaveNow(const TTaskList &list);
    // Flushes, then writes `list` on this thread without a message for the user: true when it is
    // on disk, else false with the reason in `error` (logged). Outside changes as SaveNow.
    bool WriteNow(const TTaskList &list, QString *error = nullptr);
    // Before a transfer's result replaces the list: flushes, then backs up the task file as it is
    // (skipped when the newest backup holds the same bytes).
    void BackupBeforeTransferResult();

    // Outside changes. Off (the default), writes replace the file whatever it holds.
    void SetWatchingOutsideChanges(bool on);
    // The list was read from the file the stamp describes (the load).
    void NoteRead(const TTaskFileStamp &stamp, const TTaskList &list);
    // What the file held when last read or written, and that list (the base an outside change is
    // merged against). Flushes first.
    TTaskFileStamp Stamp();
    TTaskList Base();
    // An outside change found and not yet dealt with: writes wait.
    bool OutsideChangeHeld();
    // The outside change has been brought in: the file as it was read then, and its list, are
    // what this program last read. Writes go on.
    void AcceptOutsideVersion(const TTaskFileStamp &stamp, const TTaskList &list);
    // The outside change was not brought in now (a question left open): writes go on, and the next
    // one finds it again.
    void ReleaseOutsideHold();

    // The last write failed, and none has succeeded since.
    bool Failing() const { return m_failing; }
    // Writes finished so far (tests).
    int WritesFinished() const { return m_finishedCount; }

signals:
    // After every write; `error` is the reason of a failed one.
    void Written(bool ok, const QString &error);
    // "tasks.tsv" is not what this program last read or wrote; nothing was written. `now`: the
    // quit's write waits on this call, so the change must be dealt with before it returns.
    void OutsideChange(bool now);

private:
    struct TJob {
        QString Folder;
        TTaskList List;
    };
    void Run();
    void OnWritten(bool ok, const QString &error);
    void DropFinished();
    // Before a write on this thread: an outside change is reported and waited for; one nobody
    // dealt with is backed up before the write goes on.
    void CheckBeforeWriteNow();
    // After a write on this thread or the worker: the list is what the file holds now (with
    // `verify`, only when the file holds its bytes).
    void NoteWritten(const QString &path, const TTaskList &list, bool verify = false);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<TJob> m_pending;
    // Snapshots the worker has written: released here, on the owner's thread, so that the list's
    // chunks are only ever let go where the list itself changes.
    std::vector<TTaskList> m_done;
    bool m_busy = false;
    bool m_stop = false;
    bool m_failing = false;
    bool m_watching = false;
    bool m_outsideHeld = false;
    TTaskFileStamp m_stamp;
    TTaskList m_base;
    int m_finishedCount = 0;
    std::thread m_thread;
};

// The program's one writer.
TTaskWriter &TaskWriter();
