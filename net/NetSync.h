#pragma once

#include <QString>
#include <QStringList>

class TTaskList;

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
    // False: failures are only logged, no message box is shown (a quit must never wait for one).
    bool ShowMessages = true;
    // False: a save does not write the local task file before it starts (the caller just did);
    // a merge that brings tasks in still writes it.
    bool SaveLocalFirst = true;
};

// The window's side of a transfer. Every call comes on the thread that started the transfer.
class INetSyncView
{
public:
    virtual ~INetSyncView() = default;
    virtual void ShowWaitAnimation() = 0;
    virtual void HideWaitAnimation() = 0;
    // Called again and again while the transfer runs on its worker thread: the window processes
    // its pending events here, so it repaints and the user can go on working.
    virtual void ProcessPendingEvents() = 0;
    // The refresh after a load, whether it succeeded or not, and after a save whose merge changed
    // the list.
    virtual void ResetColourFilter() = 0;
    virtual void UpdateSortNotify() = 0;
};

// The remote file, and the download's temporary file in the data folder.
QString RemoteTasksFileName();
QString NetLoadTempFilePath();

// A host of 6 or more characters, a user name and a password.
bool FtpLoginComplete(const TFtpSettings &settings);

// Synchronisation. After every successful load or save the server's file is kept as the base
// copy (SyncBase), the common ancestor of the next one. With a base from the same server, folder
// and user, both operations merge the two lists (TaskMerge) instead of replacing one by the
// other, so an edit made on another installation since is never lost. Without one (the first
// sync, other settings) the server's copy replaces the list on a load and the local list replaces
// the server's copy on a save. A missing or empty server file never reads as "everything was
// deleted": it counts as no base. Counts are logged at Info; tasks left in two versions are
// also shown in one message box.

// Saves the list to the local task file (with its backup), downloads the server's file, merges
// it in (one undo step and a refresh when that brought anything), saves the result locally again,
// uploads it under a temporary name and renames it over "tasks.tsv". If the server's file changed
// between the download and the rename, it merges again (a few times at most). Failures are logged
// and shown. True when the upload succeeded.
bool NetSaveToFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view,
                  const TNetRunOptions &options = TNetRunOptions());

// Downloads "tasks.tsv"; when a complete file holding tasks arrived, merges it into the list (or
// replaces the list without a base) as one undo step, writes the local task file (after its
// backup) and resets the colour filter. Otherwise the list and the local file stay exactly as
// they were. True when the list was loaded. The refresh runs either way.
bool NetLoadFromFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view,
                    const TNetRunOptions &options = TNetRunOptions());

// One transfer at a time: while one runs (the window keeps processing events meanwhile), a
// further save or load is refused with an Error log line. Message boxes of an operation are
// shown only after it has stopped running. Safe to call from any thread.
bool NetTransferRunning();

// Ends the running save or load as soon as possible (within about a second), failing like a
// time-out; logs one line. The cancelled operation shows no message box (its failure is logged),
// so nothing holds back the quit that cancelled it. Does nothing when none runs. Safe to call
// from any thread.
void CancelNetTransfer();
