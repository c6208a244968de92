#pragma once

#include "model/SyncCoordinator.h"

#include <QString>
#include <QStringList>

#include <functional>

class TTaskDocument;

// The FTP connection settings as the options tab holds them at the moment of a transfer (an
// edited but unsaved value counts at once).
struct TFtpSettings {
    QString Server; // "host" or "host:port", as typed
    QString Dir;
    QString User;
    QString Password;
    // Local files a save uploads next to "tasks.tsv" (under their own file names), after it and
    // in the same way. A failed one is logged and leaves the task-file upload standing.
    QStringList ExtraUploads = {};
};

// How one save or load runs.
constexpr int kUserTransferDeadline = -1;
struct TNetRunOptions {
    // The whole operation (download, merge and upload together) ends by then, failing like a
    // time-out. kUserTransferDeadline: 120 s (GetUserTransferDeadlineMs). 0: no time at all.
    int OverallTimeoutMs = kUserTransferDeadline;
    // False: failures are only logged, no message box is shown and no question is asked (a quit
    // must never wait for one): where a question would come, the local list stays as it is,
    // nothing is uploaded, and the question comes at the next load that may ask
    // (SyncQuestionPending).
    bool ShowMessages = true;
    // False: a save does not write the local task file before it starts (the caller just did);
    // a merge that brings tasks in still writes it.
    bool SaveLocalFirst = true;
};

// The window's side of a transfer. Every call comes on the user-interface thread.
class INetSyncView
{
public:
    virtual ~INetSyncView() = default;
    virtual void ShowWaitAnimation() = 0;
    virtual void HideWaitAnimation() = 0;
};

// Called once when a started save or load has ended, with its result (true: the upload went
// through, or the list was loaded), after its messages were shown.
using TNetDone = std::function<void(bool ok)>;

// The remote file, and the download's temporary file in the data folder.
QString RemoteTasksFileName();
QString NetLoadTempFilePath();

// A host of 6 or more characters, a user name and a password.
bool FtpLoginComplete(const TFtpSettings &settings);

// Synchronisation. Every upload names its generation and the one it was merged from; after every
// successful load or save the state both sides then agree on is kept, with the StableIDs of its
// tasks, as a generation of the base (SyncBase), once the local task file holds it. Both
// operations merge the two lists by task and field (MergeTaskLists) against the agreed state the
// server's copy descends from (or none), so an edit made on another installation since is never
// lost; a task is deleted only where a deletion was recorded (a tombstone), never because one side
// lacks it. Counts are logged at Info; tasks left in two versions are also shown in one message
// box. The rules in front of the merge:
// - A server file that is no task file (CheckTaskFile) is never merged nor uploaded over: its
//   bytes are kept in the data folder (KeepRefusedServerCopy, model/SyncBase.h), one message box says so and where, and
//   the list stays. Only a manual save may replace it, after a Yes/No question naming the copy.
// - Deletions recorded on the server that would remove many tasks here, and deletions made here
//   that would remove many from the server (IsBulkDeletion), ask first. No keeps those tasks, under
//   new StableIDs, and uploads them again.
// Where a question cannot be asked (a quit) the list stays, nothing is uploaded, and a mark makes
// the next load that may ask a whole synchronisation that asks it.

// Both run as jobs of the sync coordinator (SyncCoordinator): one run of any backend at a time, a
// run asked for while another runs waiting for it. Each runs as steps on the user-interface
// thread's event loop, the network part of each step on a worker thread, so the window stays live
// and nothing runs in the middle of a step; a question stops the run until it is answered. The
// list may change while they run: a result is merged into the list as it stands when it arrives
// (through the task document, clearing its undo history), never replacing what was made
// meanwhile. Both return true (the run is started or waits); `view` must outlive the transfer.

// Saves the list to the local task file (with its backup), downloads the server's file, merges
// it in, saves the result locally again, uploads the list as it then stands under a temporary
// name and renames it over "tasks.tsv". If the server's file changed between the download and
// the rename, it merges again (a few times at most). Later edits go with the next save.
bool StartNetSaveToFTP(const TFtpSettings &settings, TTaskDocument &document, INetSyncView &view,
                       const TNetRunOptions &options, TNetDone done);

// Downloads "tasks.tsv"; when a complete task file holding tasks arrived, merges it into the list
// under the rules above, writes the local task file (after its backup) and resets the colour
// filter. Otherwise the list and the local file stay exactly as they were. It uploads only where
// an answer asks for it (No to a deletion, KeepLocal) or a quit left a question for it.
bool StartNetLoadFromFTP(const TFtpSettings &settings, TTaskDocument &document, INetSyncView &view,
                         const TNetRunOptions &options, TNetDone done);

// A save or load is running (from its start until its last step; its messages and `done` come
// after). Any thread.
bool NetTransferRunning();

// Ends the running save or load as soon as possible (within about a second), failing like a
// time-out; logs one line. The cancelled operation shows no message box (its failure is logged),
// so nothing holds back the quit that cancelled it; its `done` still comes. Does nothing when
// none runs. Safe to call from any thread.
void CancelNetTransfer();

// Cancels the running transfer and waits for its worker, then drops it without running any more
// of its steps or its `done` (the window is going away). UI thread.
void AbortNetTransferNow();
