/*
 * Keeps the one current network run, its kind and its cancel flag. BeginNetRun fills the slot;
 * EndNetRun clears it only for the run that still holds it.
 */
#include "net/NetRunSlot.h"

namespace {

std::atomic<TNetRunKind> g_running{TNetRunKind::None};
std::atomic_bool g_cancel{false};
INetRun *g_run = nullptr; // UI thread only
TNetRunKind g_kind = TNetRunKind::None;

} // namespace

void BeginNetRun(INetRun *run, TNetRunKind kind)
{
    g_run = run;
    g_kind = kind;
    g_cancel = false;
    g_running = kind;
}

void EndNetRun(INetRun *run)
{
    if (g_run != run)
        return;
    g_run = nullptr;
    g_kind = TNetRunKind::None;
    g_running = TNetRunKind::None;
    g_cancel = false;
}

bool NetRunRunning(TNetRunKind kind)
{
    return kind != TNetRunKind::None && g_running == kind;
}

const std::atomic_bool *NetRunCancelFlag()
{
    return &g_cancel;
}

bool NetRunCancelled()
{
    return g_cancel;
}

bool CancelNetRun(TNetRunKind kind)
{
    // exchange returns the previous value, so only the first request during a run gives true.
    return NetRunRunning(kind) && !g_cancel.exchange(true);
}

void AbortNetRunNow(TNetRunKind kind)
{
    if (!g_run || g_kind != kind)
        return;
    INetRun *run = g_run;
    // Emptied before Abort, so an EndNetRun for this run made from inside it returns at once.
    g_run = nullptr;
    g_cancel = true;
    run->Abort();
    delete run;
    g_kind = TNetRunKind::None;
    g_running = TNetRunKind::None;
    g_cancel = false;
}
