#pragma once

#include <QDateTime>
#include <QString>

// Time-stamped copies "tasks_yyyy-mm-dd_hh-nn-ss.tsv" of the task file in the data folder.
constexpr int MaxBackups = 16;

// Backs up Source when it exists. The file itself stays in place: the new task file replaces it
// only once it is completely written, so a failed save never loses the previous one.
// Throws std::runtime_error when the folder cannot be listed.
void BackupTaskFile(const QString &source, const QString &folder);

// With MaxBackups or more backups in Folder, deletes the one with the oldest time in its name
// (a name that does not read as a time counts as the oldest), then copies Source to a backup
// named after the current local time, replacing one of the same name. A failed copy is logged.
// Throws std::runtime_error when the folder cannot be listed.
void CreateBackup(const QString &source, const QString &folder);

// The backup name for a moment, and the moment read back from a name (invalid when it does not
// read as one).
QString BackupFileName(const QDateTime &moment);
QDateTime BackupFileTime(const QString &fileName);
