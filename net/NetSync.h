#pragma once

#include <QString>

class TTaskList;

// The FTP connection settings as the options tab holds them at the moment of a transfer (an
// edited but unsaved value counts at once).
struct TFtpSettings {
    QString Server; // "host" or "host:port", as typed
    QString Dir;
    QString User;
    QString Password;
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
    // The refresh after a load, whether it succeeded or not.
    virtual void ResetColourFilter() = 0;
    virtual void UpdateSortNotify() = 0;
};

// The remote file, and the download's temporary file in the data folder.
QString RemoteTasksFileName();
QString NetLoadTempFilePath();

// A host of 6 or more characters, a user name and a password.
bool FtpLoginComplete(const TFtpSettings &settings);

// Saves the list to the local task file (with its backup), then uploads that file as
// "tasks.tsv" into the remote directory, replacing it. Failures are logged and shown. True when
// the upload succeeded.
bool NetSaveToFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view);

// Downloads "tasks.tsv"; when a complete file holding tasks arrived, backs up the local task
// file, replaces it and the list (one undo step) and resets the colour filter. Otherwise the
// list and the local file stay as they were, and an empty list is filled from the local file.
// True when the list was replaced.
bool NetLoadFromFTP(const TFtpSettings &settings, TTaskList &list, INetSyncView &view);

// One transfer at a time: while one runs (the window keeps processing events meanwhile), a
// further save or load is refused with an Error log line, and for a load a message box.
bool NetTransferRunning();
