#pragma once

#include "settings/INIHelper.h"

#include <QStringList>

class TempHome;

// The log of the test's home as "[LEVEL] message" entries, time stamps cut off.
QStringList LogEntries(const TempHome &home);

// A record with every field away from its zero value.
TSettings SampleSettings();

// QCOMPARE prints records through this.
char *toString(const TSettings &s);
