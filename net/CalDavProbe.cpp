/*
 * Tries a settings address on a worker thread and hands one result to a callback. The address
 * itself is checked first, and the account is searched for task calendars only when that check
 * neither settles the matter nor meets a refused login. CalDAV errors end up in the result's
 * Problem, so the callback has one place to look.
 */
#include "net/CalDavProbe.h"

#include "net/CalDavClient.h"
#include "net/NetConfig.h"
#include "system/LogHelper.h"

namespace {

TCalDavProbe Probe(const TCalDavSettings &settings, const TCalDavLimits &limits)
{
    TCalDavProbe probe;
    if (!CalDavSettingsComplete(settings)) {
        probe.Problem.Kind = TCalDavProblemKind::NotSet;
        return probe;
    }
    const TCalDavTarget target{settings.Url, settings.User, settings.Password};
    try {
        TCalDavDiscovery discovery(target, limits);
        // With true, a 401 or 403 comes back in Refused instead of being thrown, so it is turned
        // into a problem below.
        const TCalDavAddress address = discovery.Check(true);
        if (address.Kind == TCalDavAddress::TaskCalendar) {
            probe.IsTaskCalendar = true;
            return probe;
        }
        if (address.Kind == TCalDavAddress::Missing) {
            probe.Problem = {TCalDavProblemKind::NotFound, CalDavUrlForDisplay(settings.Url)};
            return probe;
        }
        if (address.Refused) {
            probe.Problem = CalDavStatusProblem(address.Refused, settings.Url, QString());
            return probe;
        }
        probe.What = address.WhatKind;
        const TCalDavFound found = discovery.Discover();
        probe.Calendars = found.Calendars;
        probe.Home = found.Home;
        // Calendars found leave Problem unset, even though What says the address is something
        // else. With none, a redirect's target tells the user more than the kind of resource.
        if (found.Calendars.isEmpty())
            probe.Problem = address.MovedTo.isEmpty()
                ? TCalDavProblem{TCalDavProblemKind::NotTaskCalendar,
                                 CalDavUrlForDisplay(settings.Url), address.WhatKind}
                : TCalDavProblem{TCalDavProblemKind::Moved, address.MovedTo};
    } catch (const ECalDavError &e) {
        WriteLog(QStringLiteral("CalDAV: trying the address failed: ") + e.message(), etWarning);
        probe.Problem = e.problem();
    }
    return probe;
}

} // namespace

TCalDavProbeRun::TCalDavProbeRun(const TCalDavSettings &settings,
                                 std::function<void(const TCalDavProbe &)> done, QObject *parent)
    : m_settings(settings), m_done(std::move(done))
{
    setParent(parent);
}

TCalDavProbeRun::~TCalDavProbeRun()
{
    // The flag goes up before Stop() so that running requests end early. Both belong here, as the
    // worker reads m_cancel through a pointer and the member is gone once this destructor ends.
    m_cancel = true;
    Stop();
}

void TCalDavProbeRun::Start()
{
    TCalDavLimits limits;
    limits.ConnectTimeoutMs = GetNetTimeoutMs();
    limits.Cancel = &m_cancel;
    // One point in time for the whole probe: check and discovery share it rather than each getting
    // the full span.
    limits.Deadline = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(GetUserTransferDeadlineMs());
    const TCalDavSettings settings = m_settings;
    RunOnWorker<TCalDavProbe>(
        [settings, limits] { return Probe(settings, limits); },
        [this](TCalDavProbe &probe, std::exception_ptr error) {
            // Probe() catches ECalDavError itself, so only other exceptions arrive here.
            if (error)
                probe.Problem = {TCalDavProblemKind::Other, QStringLiteral("internal error")};
            if (m_done)
                m_done(probe);
        });
}
