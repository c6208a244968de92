#pragma once

#include "settings/INIHelper.h"
#include "settings/SecretStore.h"

#include <QStringList>

#include <functional>

class TempHome;

// The log of the test's home as "[LEVEL] message" entries, time stamps cut off.
QStringList LogEntries(const TempHome &home);

// A record with every field away from its zero value.
TSettings SampleSettings();

// QCOMPARE prints records through this.
char *toString(const TSettings &s);

// A store call (`call` starts it with the `done` it is given) and its answer, waited for in the
// test's event loop. The answer must come from that loop, after the call has returned, and come
// once; an Unavailable result with an error saying what went wrong when it does not.
TSecretResult AwaitStoreCall(const std::function<void(TSecretDone)> &call);

// The settings with the passwords the store keeps, and a save with its store calls (if any)
// answered.
TSettings LoadSettingsAwaited();
void SaveSettingsAwaited(const TSettings &settings);
