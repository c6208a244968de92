#pragma once

#include <atomic>

// A backend run as the slot below knows it.
class INetRun
{
public:
    virtual ~INetRun() = default;
    // Waits for the run's worker (its cancel flag is set); no further step or completion comes.
    virtual void Abort() = 0;
};

enum class TNetRunKind { None, Ftp, CalDav };

// The backend run that holds the network now. The sync coordinator runs one job at a time, so the
// FTP and the CalDAV runs share this one slot: the run, which backend it belongs to, and the cancel
// flag its transfers watch on their worker threads.

// `run` starts: it is the current run, of `kind`, not cancelled. UI thread.
void BeginNetRun(INetRun *run, TNetRunKind kind);
// `run` has ended its last step (its messages and completion may still be queued); it deletes
// itself. UI thread.
void EndNetRun(INetRun *run);
// A run of `kind` has begun and not ended. Any thread.
bool NetRunRunning(TNetRunKind kind);
// The flag the current run's transfers watch. Any thread.
const std::atomic_bool *NetRunCancelFlag();
bool NetRunCancelled();
// Asks a running run of `kind` to end as soon as possible; true when this call asked (the caller
// logs it), false when none runs or it was asked already. Any thread.
bool CancelNetRun(TNetRunKind kind);
// Aborts and deletes a run of `kind` at once (the window is going away). UI thread.
void AbortNetRunNow(TNetRunKind kind);
