#pragma once

#include <QDateTime>
#include <QString>

// Time-stamped copies "tasks_yyyy-mm-dd_hh-nn-ss.tsv" of the task file in the data folder. Kept:
// the KeepNewestBackups newest, then the newest of each calendar day for KeepDailyBackupDays days
// (today included), then the newest of each ISO week for KeepWeeklyBackupWeeks weeks before those
// days, so that the set reaches back about two months even when the file is saved after every
// change; at most MaxBackups in all.
constexpr int KeepNewestBackups = 10;
constexpr int KeepDailyBackupDays = 14;
constexpr int KeepWeeklyBackupWeeks = 8;
constexpr int MaxBackups = KeepNewestBackups + KeepDailyBackupDays + KeepWeeklyBackupWeeks;
// A write backs up the file it replaces when the newest backup is this old (or older).
constexpr qint64 BackupIntervalSecs = 3600;

// Backs up Source when it exists (CreateBackup). The file itself stays in place: the new task file replaces it
// only once it is completely written, so a failed save never loses the previous one.
// Throws std::runtime_error when the folder cannot be listed.
void BackupTaskFile(const QString &source, const QString &folder);

// Copies Source to a backup named after the current local time (Now()), replacing one of the
// same name, unless it is byte for byte the newest backup; then thins the set (ThinBackups). A
// failed copy is logged. Gives the path of the backup that holds Source's bytes (empty when the
// copy failed). Throws std::runtime_error when the folder cannot be listed.
QString CreateBackup(const QString &source, const QString &folder);

// Deletes the backups the rule above does not keep, by the time in their names (by Now()); a name
// with a time after Now() (the clock was set back) counts as made now. Keep, when not empty, names
// the backup just made, which is never deleted. Files whose names do not read as a backup's are
// left alone.
void ThinBackups(const QString &folder, const QString &keep = QString());

// The backup a write of the task file makes first: at the first write into Folder in this run,
// and at the first write BackupIntervalSecs or more after the newest backup's time (by Now()).
// Otherwise nothing. Callable from any thread. Throws like CreateBackup.
void BackupBeforeWrite(const QString &source, const QString &folder);

// The backup name for a moment, and the moment read back from a name (invalid when it does not
// read as one).
QString BackupFileName(const QDateTime &moment);
QDateTime BackupFileTime(const QString &fileName);
