#pragma once

#include "model/TaskList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

// FTP has no compare-and-swap, so every copy this program uploads names its generation: a random
// token, the generation it was merged from (its parent) and a few older ones (its ancestors), as
// header items "gen=", "parent=" and "ancestors=" (comma-separated). A file written by an older
// version names none: its generation is then derived from its bytes ("l" and 15 hex digits).
struct TSyncLineage {
    QString Gen;
    QString Parent;
    QStringList Ancestors; // the parent's own descent, nearest first

    // The generations this copy descends from, nearest first (the parent, then its ancestry).
    QStringList Descent() const;
    // The lineage of a new upload merged from a copy of `from`.
    static TSyncLineage After(const TSyncLineage &from);
};

// The lineage a task file's header names (for a file without one, the generation its bytes give).
TSyncLineage ReadSyncLineage(const QByteArray &fileBytes);
// The same file with `lineage` in its header (any lineage it held replaced).
QByteArray WithSyncLineage(const QByteArray &fileBytes, const TSyncLineage &lineage);

// One state the server's copy and this installation agreed on: the tasks with their StableIDs,
// and the generation of the server's copy that held them.
struct TSyncGeneration {
    QString Gen;
    TTaskList Tasks;
};

// The FTP sync's base: the last agreed states for one server, folder and user (matched by
// FtpBaseKey), newest first, at most kKeptSyncGenerations. It lives in the data folder under a
// name outside the backup pattern, so pruning backups never takes it.
constexpr int kKeptSyncGenerations = 4;
struct TSyncBase {
    QString Key;
    QVector<TSyncGeneration> Generations;

    // The state a server copy of `lineage` can be merged against: the one of its own generation,
    // else the nearest it descends from; null when there is none (the merge then has no base).
    const TSyncGeneration *For(const TSyncLineage &lineage) const;
    // Puts `generation` first (replacing one of the same generation), keeping the newest few.
    void Keep(TSyncGeneration generation);
};

QString SyncBaseFilePath();

// The stored base (also one written by an earlier version, as one generation without a name),
// or nothing when there is none or it cannot be read.
std::optional<TSyncBase> ReadSyncBase();

// Replaces the stored base once the new one is completely written; false (after a log line)
// when it cannot be written, in which case the old one is removed, since it no longer tells
// what the server holds.
bool WriteSyncBase(const TSyncBase &base);

// Tests: called right before a sync base (FTP or CalDAV) is written, after the task file holding
// the same result is on disk; when it returns false the base is not written, as if the program
// had stopped there. An empty function removes it.
void SetBeforeSyncBaseWriteHookForTesting(std::function<bool()> hook);
// Runs that hook (TSyncCoordinator::StoreBase does): false when the base must not be written.
bool SyncBaseWriteAllowed();

// A server's file that is no task file is never merged: its bytes are kept in the data folder
// ("server-copy_yyyy-MM-dd_hh-mm-ss.tsv.bad": outside the backup pattern "tasks_*.tsv"); an earlier
// copy of the same bytes is used again. The path, or empty (after a log line) when it cannot be
// written.
QString ServerCopyPattern();
QString KeepRefusedServerCopy(const QByteArray &bytes);

// A question a synchronisation could not ask (a quit never waits for one: it keeps the local list
// and uploads nothing) is left as a mark beside the base; the next load that may ask runs as a
// whole synchronisation, so the question comes then.
QString SyncQuestionMarkPath();
bool SyncQuestionPending();
void SetSyncQuestionPending(bool pending);
