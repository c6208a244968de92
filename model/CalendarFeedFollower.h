#pragma once

#include "dates/HolidayCalendar.h"
#include "model/CalendarFeed.h"
#include "model/TaskList.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TTaskDocument;

// Keeps "tidora.ics" in step with everything it is made of: the document's list (its Changed
// signal), the local holidays that place the reminders and the language of its texts. A change
// starts a single-shot timer (DelayMs) that later changes do not restart; when it runs out the
// list, a copy of the holidays and the texts as they stand go to a worker thread, which writes the
// feed (TCalendarFeed: only when its events changed). A job queued while an older one still waits
// replaces it. Nothing is written before Start (start-up has loaded the list: a feed of the empty
// list before that would empty the user's calendar) nor while calendar sync is off.
//
// Used from the thread that created it (the user-interface thread); Written comes back there.
class TCalendarFeedFollower final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCalendarFeedFollower)

public:
    static constexpr int DelayMs = 200;

    // An empty path means GetCalendarFeedPath(), looked up at every write. The texts start as
    // the Italian ones and the holidays as the calendar's (LocalHolidays()).
    explicit TCalendarFeedFollower(TTaskDocument &document, QString path = QString(),
                                   QObject *parent = nullptr);
    // Writes what is still queued (not what waits for its timer), then stops the worker.
    ~TCalendarFeedFollower() override;

    // Start-up has loaded the list: from now on the feed follows it (at once, when sync is on).
    void Start();
    bool Started() const { return m_started; }
    // Calendar sync on or off. Turned on, the feed of the whole list is written; turned off, a
    // write not yet begun is dropped and the last feed stays as it is.
    void SetEnabled(bool on);
    bool Enabled() const { return m_enabled; }

    // What the feed is made of besides the list.
    void OnHolidaysChanged(const QList<TLocalHoliday> &holidays);
    void OnLanguageChanged(const QString &languageCode); // "en" English, else Italian

    // What waits for its timer is written now; returns once nothing is queued or being written
    // (the quit's last write).
    void Flush();

    QString Path() const;
    // A change waits for its timer.
    bool Pending() const { return m_delay.isActive(); }
    // Writes the worker finished so far (tests).
    int WritesFinished() const { return m_finishedCount.load(); }

signals:
    // After every write the worker did, with its TCalendarFeed::TResult.
    void Written(int result);

private:
    struct TJob {
        TTaskList List;
        TCalendarFeedTexts Texts;
        QList<TLocalHoliday> Holidays;
    };
    void Schedule();
    void Queue();
    void Run();
    void OnWritten(int result);
    void DropFinished();

    TTaskDocument &m_document;
    const QString m_path;
    QTimer m_delay;
    bool m_started = false;
    bool m_enabled = false;
    TCalendarFeedTexts m_texts = TCalendarFeedTexts::Italian();
    QList<TLocalHoliday> m_holidays;

    // Shared with the worker.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<TJob> m_pending;
    // Lists the worker is done with: released here, on the owner's thread, where the list's chunks
    // are let go everywhere else.
    std::vector<TTaskList> m_done;
    bool m_busy = false;
    bool m_stop = false;
    std::atomic<int> m_finishedCount{0};

    TCalendarFeed m_feed; // the worker's own
    std::thread m_thread; // last: started once everything above is made
};
