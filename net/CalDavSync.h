#pragma once

#include "net/CalDavProblem.h"

#include <QString>
#include <QStringList>

#include <functional>

class TTaskDocument;

// The calendar collection as the options tab holds it at the moment of a sync.
struct TCalDavSettings {
    QString Url; // a calendar collection, https:// (http:// only to this machine)
    QString User;
    QString Password;
};

// What one sync did.
struct TCalDavCounts {
    int Sent = 0;      // resources written (PUT)
    int Received = 0;  // tasks added or changed here from the server
    int Deleted = 0;   // tasks deleted here because the server deleted them, and DELETEs sent
    int Conflicts = 0; // 412 answers, and tasks edited differently on both sides (held twice)
    int Requests = 0;  // HTTP requests made
    // Titles of the tasks this sync left out of step with the server (their rows carry a mark,
    // SyncMarks): a copy that does not read, a write the server refused. The rest went on.
    QStringList NotSynced;
    // The task calendar found from the address of the settings and synced with instead of it
    // (empty: the address itself was used); it should replace that address.
    QString ResolvedUrl;
    // Why a sync that did not end well failed (None: it ended early without a failure, a
    // question left for later). The caller words it: no message is shown here.
    TCalDavProblem Problem;
};

struct TCalDavRunOptions {
    // The whole sync ends by then, failing like a time-out. -1: 120 s (GetUserTransferDeadlineMs).
    int OverallTimeoutMs = -1;
    // A manual sync: a missing collection may be created (the
    // coordinator's question), and an address that is no task calendar leads to the account's
    // task calendars (one is used, among several the user chooses, none: one may be created).
    bool Manual = false;
    // At quit nothing is asked: a sync that would ask stops before its merge, and the next one
    // asks.
    bool AtQuit = false;
};

using TCalDavDone = std::function<void(bool ok, const TCalDavCounts &counts)>;

// Two-way sync of the task list with a CalDAV calendar collection, one VTODO per task
// (VTodoMapping). Lists the collection's ETags (sync-collection with the stored token, a full
// listing when the token expired, else PROPFIND), fetches what changed (calendar-multiget), merges
// per task and field against the CalDAV base through the sync coordinator into the list as it
// stands, then writes each change conditionally: PUT with If-Match or If-None-Match: *, DELETE
// with If-Match (only for a deletion made here, a tombstone). A 412 starts another round (a few at
// most). One log line per sync gives the counts.
//
// A task is deleted here only on evidence: the sync report names its resource removed, or a
// complete listing (every member with an ETag, no 507) leaves it out; each such deletion leaves a
// tombstone here. A member without an ETag or that does not read, a failed or partial listing,
// and a missing calendar delete nothing. A calendar whose sync token is refused and whose full
// listing holds none of the base's resources as they were (href and ETag) was made anew, maybe
// refilled by another installation: nothing in it is taken as deleted, everything here is sent.
//
// Nothing is written to what is not a task calendar: a manual sync, and the first sync at an
// address (no CalDAV base for it), check that the address is a calendar that takes VTODO. An
// automatic sync ends there with "not a task calendar"; a manual one looks for the account's task
// calendars from the address (TCalDavDiscovery) and syncs with the one used (ResolvedUrl).
//
// Runs as a job of the sync coordinator (one run of any backend at a time; this one waits while
// another runs), as steps on the user-interface thread's event loop with the network part of each
// on a worker thread; edits made meanwhile are kept. True when the sync started or waits; a
// setting that cannot work ends it at once (logged), `done` still coming with its Problem.
bool StartCalDavSync(const TCalDavSettings &settings, TTaskDocument &document,
                     const TCalDavRunOptions &options, TCalDavDone done);

// A URL and a user name are set.
bool CalDavSettingsComplete(const TCalDavSettings &settings);

bool CalDavSyncRunning();
// Ends the running sync as soon as its current request ends; its `done` still comes.
void CancelCalDavSync();
// Cancels and waits for the worker, then drops the sync without its further steps or `done`.
void AbortCalDavSyncNow();

// Tests: called on the worker thread after the listing and fetching and before the writes of
// each round. An empty function removes it.
void SetCalDavBeforeWriteHookForTesting(std::function<void()> hook);
