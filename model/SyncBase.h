#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The server's task file as it was after the last successful load or save, with the server,
// folder and user it came from: the common ancestor of the next synchronisation. It lives in the
// data folder under a name outside the backup pattern, so pruning backups never takes it.
struct TSyncBase {
    QString Server;
    QString Dir;
    QString User;
    QByteArray Bytes;
};

QString SyncBaseFilePath();

// The stored base, or nothing when there is none or it cannot be read.
std::optional<TSyncBase> ReadSyncBase();

// Replaces the stored base once the new one is completely written; false (after a log line)
// when it cannot be written, in which case the old one is removed, since it no longer tells
// what the server holds.
bool WriteSyncBase(const TSyncBase &base);

// A question a synchronisation could not ask (a quit never waits for one: it keeps the local list
// and uploads nothing) is left as a mark beside the base; the next load that may ask runs as a
// whole synchronisation, so the question comes then.
QString SyncQuestionMarkPath();
bool SyncQuestionPending();
void SetSyncQuestionPending(bool pending);
