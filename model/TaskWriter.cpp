#include "model/TaskWriter.h"

#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/TaskFileHelper.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QMetaObject>

#include <exception>

TTaskWriter::TTaskWriter(QObject *parent) : QObject(parent), m_thread([this] { Run(); }) {}

TTaskWriter::~TTaskWriter()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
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
        QMetaObject::invokeMethod(
            this, [this] { OnWritten(false, QStringLiteral("no data folder")); },
            Qt::QueuedConnection);
        return;
    }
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
        m_idle.wait(lock, [this] { return !m_pending && !m_busy; });
    }
    DropFinished();
}

void TTaskWriter::SaveNow(const TTaskList &list)
{
    Flush();
    SaveTasks(list);
}

bool TTaskWriter::WriteNow(const TTaskList &list, QString *error)
{
    Flush();
    const bool ok = WriteTasksInFolder(GetDataFolder(), list, error);
    m_failing = !ok;
    return ok;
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
        if (!m_pending)
            return; // stopped with nothing left to write
        TJob job = std::move(*m_pending);
        m_pending.reset();
        m_busy = true;
        lock.unlock();
        QString error;
        const bool ok = WriteTasksInFolder(job.Folder, job.List, &error);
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
    m_failing = !ok;
    ++m_finishedCount;
    emit Written(ok, error);
}

void TTaskWriter::DropFinished()
{
    std::vector<TTaskList> done;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        done.swap(m_done);
    }
}

TTaskWriter &TaskWriter()
{
    static TTaskWriter writer;
    return writer;
}
