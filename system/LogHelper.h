#pragma once

#include <QString>
#include <functional>

class QObject;

// Levels of a log line, in this order; the ordinal is what callers may pass.
enum TEventType { etTrace, etDebug, etInfo, etWarning, etError, etFatal };

// Writes "Start logging" as the first line of the run.
void StartLogging();

// Appends one time-stamped line to tidora.log (rotating first when needed) and mirrors the bare
// message to the log memo on the UI thread. Callable from any thread; never throws.
void WriteLog(const QString &msg, int eventType);

// Where the memo lines go. The sink runs on the UI thread (the application object's): at once when
// WriteLog is called there, queued otherwise. `context` is the memo's owner on that thread; lines
// are dropped while none is set or after it is destroyed.
void SetLogMemoSink(QObject *context, std::function<void(const QString &)> append);

// Pieces of the above, exposed for tests.
QString EventTypeToText(int eventType);
QString FormatLogLine(const QString &msg, int eventType);
QString GetDefaultLogFileName();
QString CurrentLogFilePath();
QString GetRotatedLogFileName(int n);

// Forgets the cached log path, so the next line resolves the data folder again (tests that move
// HOME between cases).
void ResetLogPathForTesting();
