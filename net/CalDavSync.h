#pragma once

#include <QString>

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
};

struct TCalDavRunOptions {
    // The whole sync ends by then, failing like a time-out. -1: 120 s (GetUserTransferDeadlineMs).
    int OverallTimeoutMs = -1;
    // A manual sync: errors go to a message box, and a missing collection may be created.
    bool Manual = false;
    // At quit nothing is asked: a listing that lost most tasks keeps them (and logs it).
    bool AtQuit = false;
    // The window's questions, on the user-interface thread. Missing ones answer No.
    // Create the missing collection at `url`?
    std::function<bool(const QString &url)> AskCreateCollection;
    // The server lost `lost` of the `total` tasks here: delete them here as well?
    std::function<bool(int lost, int total)> AskBulkDeletion;
    // `removed` of the server's `total` tasks were deleted here: delete them on the server as
    // well? No puts them back here.
    std::function<bool(int removed, int total)> AskServerDeletion;
};

using TCalDavDone = std::function<void(bool ok, const TCalDavCounts &counts)>;

// Two-way sync of the task list with a CalDAV calendar collection, one VTODO per task
// (VTodoMapping). Lists the collection's ETags (sync-collection with the stored token, a full
// listing when the token expired, else PROPFIND), fetches what changed (calendar-multiget), merges
// per task and field against the CalDAV base (MergeTaskLists) into the list as it stands (through
// the document), then writes each change conditionally: PUT with If-Match or If-None-Match: *,
// DELETE with If-Match. A 412 starts another round (a few at most). A resource that does not read
// is skipped and logged, never taken as deleted. One log line per sync gives the counts.
//
// Runs as steps on the user-interface thread's event loop with the network part of each on a
// worker thread; edits made meanwhile are kept. False (with a log line, without `done`) when a
// sync is already running.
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
