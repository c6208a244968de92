/*
 * Hands list snapshots to a worker thread that writes them to disk, and keeps a stamp and a base
 * list that say what the file last held. Save leaves a job in m_pending, Run takes it, compares
 * the stamp, writes with m_mutex released and passes the list back through m_done. The result
 * reaches OnWritten as a queued call. SaveNow and WriteNow flush first and then write on the
 * caller's thread, so two writes never overlap. A found outside change sets m_outsideHeld, which
 * makes the worker refuse jobs until it is cleared.
 */
#include "model/TaskWriter.h"

#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/TaskFileHelper.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QMetaObject>

#include <exception>
#include <utility>

// m_thread is declared last in the class, so the mutex, conditions and flags that Run uses exist
// before the worker starts.
TTaskWriter::TTaskWriter(QObject *parent) : QObject(parent), m_thread([this] { Run(); }) {}

TTaskWriter::~TTaskWriter()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so the worker cannot miss it between testing its wait condition and
        // going to sleep.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TTaskWriter::Save(const TTaskList &snapshot)
{
    const QString folder = GetDataFolder();
    DropFinished();
    if (folder.isEmpty()) {
        // A failed lookup: no write to a path at the root.
        WriteLog(Cat().sErrorSavingFile + QStringLiteral("tasks.tsv - no data folder"), etError);
        // Queued, so Written is emitted after Save has returned, just as for a failure on the
        // worker.
        QMetaObject::invokeMethod(
            this, [this] { OnWritten(false, QStringLiteral("no data folder")); },
            Qt::QueuedConnection);
        return;
    }
    // Declared outside the locked block, so a replaced snapshot is released on this thread after
    // the mutex is free. With A being written, saving B and then C writes A and C only.
    std::optional<TJob> replaced;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        replaced.swap(m_pending);
        m_pending = TJob{folder, snapshot};
    }
    m_wake.notify_one();
}

void TTaskWriter::Flush()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Run clears m_pending and sets m_busy under one lock, so a job just taken never looks
        // idle here. The queued OnWritten of the last write may still be to come when this
        // returns.
        m_idle.wait(lock, [this] { return !m_pending && !m_busy; });
    }
    DropFinished();
}

void TTaskWriter::SaveNow(const TTaskList &list)
{
    Flush();
    CheckBeforeWriteNow();
    SaveTasks(list);
    // SaveTasks tells of a failure itself: the file is taken as ours only when it holds the list.
    if (!GetDataFolder().isEmpty())
        NoteWritten(GetTasksFilePath(), list, true);
}

bool TTaskWriter::WriteNow(const TTaskList &list, QString *error)
{
    Flush();
    CheckBeforeWriteNow();
    const QString folder = GetDataFolder();
    const bool ok = WriteTasksInFolder(folder, list, error);
    // Set directly because this path emits no Written and does not count in m_finishedCount.
    m_failing = !ok;
    if (ok)
        NoteWritten(folder + QStringLiteral("/tasks.tsv"), list);
    return ok;
}

void TTaskWriter::SetWatchingOutsideChanges(bool on)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_watching = on;
    if (!on)
        m_outsideHeld = false;
}

void TTaskWriter::NoteRead(const TTaskFileStamp &stamp, const TTaskList &list)
{
    // Waits out a running write, whose NoteWritten would otherwise replace the stamp set below.
    Flush();
    // Declared before the lock, so the old base is destroyed only after the mutex is released.
    TTaskList old;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stamp = stamp;
    old = std::exchange(m_base, list);
}

TTaskFileStamp TTaskWriter::Stamp()
{
    Flush();
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_stamp;
}

TTaskList TTaskWriter::Base()
{
    Flush();
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_base;
}

bool TTaskWriter::OutsideChangeHeld()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_outsideHeld;
}

void TTaskWriter::AcceptOutsideVersion(const TTaskFileStamp &stamp, const TTaskList &list)
{
    // The new stamp goes in before the hold is lifted. In the other order the worker could compare
    // with the old stamp and report the same change again.
    NoteRead(stamp, list);
    ReleaseOutsideHold();
}

void TTaskWriter::ReleaseOutsideHold()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_outsideHeld = false;
}

void TTaskWriter::CheckBeforeWriteNow()
{
    TTaskFileStamp stamp;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_watching)
            return;
        stamp = m_stamp;
    }
    const QString path = GetTasksFilePath();
    // A stamp for another path, as after a change of data folder, tells nothing about this file.
    if (stamp.Path() != path)
        return;
    bool held = OutsideChangeHeld();
    if (!held && stamp.Compare() == TTaskFileStamp::TState::Changed) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_outsideHeld = held = true;
    }
    if (!held)
        return;
    // Emitted without m_mutex, which is not recursive: a slot that calls AcceptOutsideVersion or
    // ReleaseOutsideHold locks it again. A cleared hold afterwards is the sign that the change was
    // dealt with.
    emit OutsideChange(true);
    if (!OutsideChangeHeld())
        return;
    // Nobody brought it in: the outside version is kept in a backup before the write replaces it.
    WriteLog(QStringLiteral("tasks.tsv was changed by another program; it is kept in a backup and "
                            "the list written over it"),
             etWarning);
    try {
        CreateBackup(path, GetDataFolder());
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorBackup + QString::fromUtf8(e.what()), etInfo);
    }
    ReleaseOutsideHold();
}

void TTaskWriter::NoteWritten(const QString &path, const TTaskList &list, bool verify)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_watching)
            return;
    }
    // The bytes the write put there: what the file holds, unless another program wrote after us
    // (then the next write finds it).
    const TTaskFileStamp stamp = TTaskFileStamp::OfBytes(path, EncodeTaskLines(list));
    // On a mismatch the old stamp and base stay, so the next check still compares with the last
    // known content.
    if (verify && stamp.Compare() == TTaskFileStamp::TState::Changed)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stamp = stamp;
    m_done.push_back(std::exchange(m_base, list));
}

void TTaskWriter::BackupBeforeTransferResult()
{
    Flush();
    const QString folder = GetDataFolder();
    if (folder.isEmpty())
        return;
    try {
        BackupTaskFile(folder + QStringLiteral("/tasks.tsv"), folder);
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorBackup + QString::fromUtf8(e.what()), etInfo);
    }
}

void TTaskWriter::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending; });
        // The job is tested before m_stop matters, so a snapshot queued before destruction is
        // still written.
        if (!m_pending)
            return; // stopped with nothing left to write
        TJob job = std::move(*m_pending);
        m_pending.reset();
        m_busy = true;
        const QString path = job.Folder + QStringLiteral("/tasks.tsv");
        // Copied under the lock, so that Save need not wait for the file comparison or the write.
        const bool watching = m_watching;
        const bool held = m_outsideHeld;
        const TTaskFileStamp stamp = m_stamp;
        lock.unlock();
        bool refused = watching && held;
        if (watching && !held && stamp.Path() == path) {
            switch (stamp.Compare()) {
            case TTaskFileStamp::TState::Changed: refused = true; break;
            case TTaskFileStamp::TState::Removed:
                WriteLog(QStringLiteral("tasks.tsv was removed by another program; the list is "
                                        "written again"),
                         etWarning);
                break;
            default: break;
            }
        }
        if (refused) {
            // The list goes out again once the outside change is in.
            lock.lock();
            m_done.push_back(std::move(job.List));
            m_busy = false;
            m_idle.notify_all();
            // Only a newly found change is announced; jobs refused during an existing hold raise
            // no further signal.
            if (!held) {
                m_outsideHeld = true;
                QMetaObject::invokeMethod(
                    this, [this] { emit OutsideChange(false); }, Qt::QueuedConnection);
            }
            continue;
        }
        QString error;
        const bool ok = WriteTasksInFolder(job.Folder, job.List, &error);
        // Runs before the lock is retaken, as NoteWritten locks m_mutex itself. m_busy is still
        // true, so Flush returns only once stamp and base are up to date.
        if (ok)
            NoteWritten(path, job.List);
        lock.lock();
        m_done.push_back(std::move(job.List));
        m_busy = false;
        m_idle.notify_all();
        QMetaObject::invokeMethod(
            this, [this, ok, error] { OnWritten(ok, error); }, Qt::QueuedConnection);
    }
}

void TTaskWriter::OnWritten(bool ok, const QString &error)
{
    DropFinished();
    // State is updated before the signal, so slots see the new Failing and WritesFinished values.
    m_failing = !ok;
    ++m_finishedCount;
    emit Written(ok, error);
}

void TTaskWriter::DropFinished()
{
    // The lists are swapped out under the lock but destroyed after it, so freeing them does not
    // hold up the worker.
    std::vector<TTaskList> done;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        done.swap(m_done);
    }
}

TTaskWriter &TaskWriter()
{
    // Built at the first call, and its queued calls arrive on the thread that made that call.
    static TTaskWriter writer;
    return writer;
}
