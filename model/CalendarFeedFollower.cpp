/*
 * Carries changes from the owner's thread to a worker that writes the feed. Schedule starts
 * m_delay, whose timeout runs Queue, which fills m_pending and wakes Run; the result comes back as
 * a queued call to OnWritten. m_mutex guards m_pending, m_busy, m_stop and m_done, through which
 * used lists return to be freed.
 */
#include "model/CalendarFeedFollower.h"

#include "model/TaskDocument.h"

#include <QMetaObject>

#include <utility>

TCalendarFeedFollower::TCalendarFeedFollower(TTaskDocument &document, QString path, QObject *parent)
    : QObject(parent), m_document(document), m_path(std::move(path)), m_holidays(LocalHolidays()),
      m_feed(m_path), m_thread([this] { Run(); })
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(DelayMs);
    connect(&m_delay, &QTimer::timeout, this, &TCalendarFeedFollower::Queue);
    connect(&m_document, &TTaskDocument::Changed, this, &TCalendarFeedFollower::Schedule);
}

// Run tests m_pending before it returns, so a job queued before m_stop is set is still written.
// The join waits until the lock's scope has ended, since the worker needs m_mutex to finish.
TCalendarFeedFollower::~TCalendarFeedFollower()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TCalendarFeedFollower::Start()
{
    m_started = true;
    Schedule();
}

void TCalendarFeedFollower::SetEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        Schedule();
        return;
    }
    m_delay.stop();
    // Declared before the lock and so destroyed after it: the dropped job's list is freed with
    // m_mutex already released.
    std::optional<TJob> dropped;
    const std::lock_guard<std::mutex> lock(m_mutex);
    dropped.swap(m_pending);
}

void TCalendarFeedFollower::OnHolidaysChanged(const QList<TLocalHoliday> &holidays)
{
    if (holidays == m_holidays)
        return;
    m_holidays = holidays;
    Schedule();
}

void TCalendarFeedFollower::OnLanguageChanged(const QString &languageCode)
{
    const TCalendarFeedTexts texts = languageCode == QLatin1String("en")
        ? TCalendarFeedTexts::English()
        : TCalendarFeedTexts::Italian();
    if (texts == m_texts)
        return;
    m_texts = texts;
    Schedule();
}

void TCalendarFeedFollower::Schedule()
{
    // With changes at 0 and 150 ms the job is queued at about 200, so steady editing cannot put
    // the write off for ever.
    if (m_started && m_enabled && !m_delay.isActive())
        m_delay.start();
}

void TCalendarFeedFollower::Queue()
{
    m_delay.stop();
    if (!m_started || !m_enabled)
        return;
    DropFinished();
    std::optional<TJob> replaced;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        replaced.swap(m_pending);
        m_pending = TJob{m_document.Tasks(), m_texts, m_holidays};
    }
    m_wake.notify_one();
}

void TCalendarFeedFollower::Flush()
{
    if (m_delay.isActive())
        Queue();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Run empties m_pending before it writes, so m_busy is tested too, or the wait could end
        // in the middle of a write.
        m_idle.wait(lock, [this] { return !m_pending && !m_busy; });
    }
    DropFinished();
}

QString TCalendarFeedFollower::Path() const
{
    return m_path.isEmpty() ? GetCalendarFeedPath() : m_path;
}

void TCalendarFeedFollower::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending; });
        if (!m_pending)
            return; // stopped with nothing left to write
        TJob job = std::move(*m_pending);
        m_pending.reset();
        m_busy = true;
        // Sync runs unlocked, so Queue can leave a newer job meanwhile; the next wait finds
        // m_pending set and takes it at once.
        lock.unlock();
        const TCalendarFeed::TResult result = m_feed.Sync(job.List, job.Texts, job.Holidays);
        lock.lock();
        m_done.push_back(std::move(job.List));
        m_busy = false;
        ++m_finishedCount;
        m_idle.notify_all();
        QMetaObject::invokeMethod(
            this, [this, result] { OnWritten(result); }, Qt::QueuedConnection);
    }
}

void TCalendarFeedFollower::OnWritten(int result)
{
    DropFinished();
    emit Written(result);
}

void TCalendarFeedFollower::DropFinished()
{
    std::vector<TTaskList> done;
    const std::lock_guard<std::mutex> lock(m_mutex);
    done.swap(m_done);
}
