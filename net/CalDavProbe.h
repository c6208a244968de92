#pragma once

#include "net/CalDavDiscovery.h"
#include "net/CalDavProblem.h"
#include "net/CalDavSync.h"
#include "net/WorkerSteps.h"

#include <atomic>
#include <functional>

// What trying an address found, without writing anything.
struct TCalDavProbe {
    bool IsTaskCalendar = false;        // the address itself is a task calendar
    QVector<TCalDavCalendar> Calendars; // otherwise: the account's task calendars found from it
    QString Home;                       // the calendar home found (empty: none)
    TCalDavWhat What = TCalDavWhat::Unknown; // what the address is, when no task calendar
    TCalDavProblem Problem; // set when the address cannot be used and no task calendar was found
};

// Tries the address of the settings the way a manual sync starts (is it a task calendar; if
// not, which task calendars the account has) with reads only: PROPFIND, never a write. The
// network part runs on a worker thread; `done` comes once on the UI thread, unless the probe
// is deleted first (which cancels the requests and waits for them).
class TCalDavProbeRun final : public TWorkerSteps
{
public:
    TCalDavProbeRun(const TCalDavSettings &settings, std::function<void(const TCalDavProbe &)> done,
                    QObject *parent);
    ~TCalDavProbeRun() override;

    void Start();

private:
    TCalDavSettings m_settings;
    std::function<void(const TCalDavProbe &)> m_done;
    std::atomic_bool m_cancel{false};
};
