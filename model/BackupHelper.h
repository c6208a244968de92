#pragma once

#include <QDateTime>
#include <QString>

// Time-stamped copies "tasks_yyyy-mm-dd_hh-nn-ss.tsv" of the task file in the data folder. At
// most MaxBackups are kept: the KeepNewestBackups newest, and of older ones the newest of each
// day, so that the set reaches back days even when the file is saved after every change.
constexpr int MaxBackups = 16;
constexpr int KeepNewestBackups = 10;
// A write backs up the file it replaces when the newest backup is this old (or older).
constexpr qint64 BackupIntervalSecs = 3600;

// Backs up Source when it exists (CreateBackup). The file itself stays in place: the new task file replaces it
// only once it is completely written, so a failed save never loses the previous one.
// Throws std::runtime_error when the folder cannot be listed.
void BackupTaskFile(const QString &source, const QString &folder);

// Copies Source to a backup named after the current local time (Now()), replacing one of the
// same name, unless it is byte for byte the newest backup; then thins the set (ThinBackups). A
// failed copy is logged. Throws std::runtime_error when the folder cannot be listed.
void CreateBackup(const QString &source, const QString &folder);

// Deletes the backups the rule does not keep: of those older than the KeepNewestBackups newest,
// every one that is not the newest of its day; then, while more than MaxBackups remain, the one
// with the oldest time in its name (a name that does not read as a time counts as the oldest).
void ThinBackups(const QString &folder);

// The backup a write of the task file makes first: at the first write into Folder in this run,
// and at the first write BackupIntervalSecs or more after the newest backup's time (by Now()).
// Otherwise nothing. Callable from any thread. Throws like CreateBackup.
void BackupBeforeWrite(const QString &source, const QString &folder);

// The backup name for a moment, and the moment read back from a name (invalid when it does not
// read as one).
QString BackupFileName(const QDateTime &moment);
QDateTime BackupFileTime(const QString &fileName);
