#pragma once

#include <QString>

// The single-instance marker "MyUniqueApplicationName.lock" in the temporary folder
// (TMP, else TMPDIR, else TEMP, else /tmp).
//
// The marker is held under an advisory lock for the life of the process, so a marker left behind
// by a killed instance is taken over silently and two racing starts cannot both run.
//
// When that marker is another user's (or cannot be opened at all), this user's own marker of the
// same name in XDG_RUNTIME_DIR, else in the data folder, takes its place under the same rules.

QString InstanceLockFolder();
QString InstanceLockPath();
QString OwnInstanceLockFolder();

// Note the sense: true means another instance is running (do not start). False when this process
// now holds the marker, and also when the marker cannot be created at all (the program then runs
// without one).
bool AcquireInstanceLock();

// The line for the log when the last AcquireInstanceLock had to use this user's own marker; empty
// otherwise. Said once, at level Info, by the instance that runs.
QString InstanceLockNotice();

// Removes the marker and drops the lock; safe to call more than once.
void ReleaseInstanceLock();
