#pragma once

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
// Used from the thread that created it (the user-interface thread); Written comes back there.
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
    // quit's last write.
    void SaveNow(const TTaskList &list);
    // Flushes, then writes `list` on this thread without a message for the user: true when it is
    // on disk, else false with the reason in `error` (logged).
    bool WriteNow(const TTaskList &list, QString *error = nullptr);
    // Before a transfer's result replaces the list: flushes, then backs up the task file as it is
    // (skipped when the newest backup holds the same bytes).
    void BackupBeforeTransferResult();

    // The last write failed, and none has succeeded since.
    bool Failing() const { return m_failing; }
    // Writes finished so far (tests).
    int WritesFinished() const { return m_finishedCount; }

signals:
    // After every write; `error` is the reason of a failed one.
    void Written(bool ok, const QString &error);

private:
    struct TJob {
        QString Folder;
        TTaskList List;
    };
    void Run();
    void OnWritten(bool ok, const QString &error);
    void DropFinished();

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
    int m_finishedCount = 0;
    std::thread m_thread;
};

// The program's one writer.
TTaskWriter &TaskWriter();
