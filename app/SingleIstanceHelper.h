#pragma once

#include <QString>

// The single-instance marker "MyUniqueApplicationName.lock" in the temporary folder
// (TMP, else TMPDIR, else TEMP, else /tmp).
//
// The marker is held under an advisory lock for the life of the process, so a marker left behind
// by a killed instance is taken over silently and two racing starts cannot both run.

QString InstanceLockFolder();
QString InstanceLockPath();

// True when another instance is running. False when this process now holds the marker, and also
// when the marker cannot be created at all (the program then runs without one).
bool AcquireInstanceLock();

// Removes the marker and drops the lock; safe to call more than once.
void ReleaseInstanceLock();
