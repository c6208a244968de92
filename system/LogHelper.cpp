#include "system/LogHelper.h"

#include "dates/Clock.h"
#include "model/FileHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

constexpr qint64 kMaxLogSize = 0xFFFFF; // rotate at 1 MiB or more
constexpr int kGenerations = 3;

struct LogState {
    std::recursive_mutex lock; // serialises rotation and appending
    std::mutex pathLock;       // guards logPath itself
    QString logPath;
    std::mutex sinkLock;
    QPointer<QObject> sinkContext;
    std::function<void(const QString &)> sink;
    std::atomic<bool> reportedFailure{false};
};

LogState &State()
{
    static LogState s;
    return s;
}

QString LogPath()
{
    std::lock_guard<std::mutex> g(State().pathLock);
    return State().logPath;
}

void EnsureLogFolder()
{
    QString path = LogPath();
    if (path.isEmpty()) {
        path = GetDefaultLogFileName();
        std::lock_guard<std::mutex> g(State().pathLock);
        State().logPath = path;
    }
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).path();
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        QDir().mkpath(folder);
}

struct LogWriteError {
    QString what;
};

void RotateLogIfNeeded(const QString &path)
{
    QFileInfo info(path);
    if (!info.exists())
        return;
    const bool tooBig = info.size() > kMaxLogSize;
    // The file's time comes from the system clock, so its day is compared with the system's
    // today (the same as the program's, except where a test pins the program's clock).
    const bool oldDay = info.lastModified().toLocalTime().date() != QDate::currentDate();
    if (!tooBig && !oldDay)
        return;
    const QString oldest = GetRotatedLogFileName(kGenerations);
    if (QFile::exists(oldest) && !QFile::remove(oldest))
        throw LogWriteError{QStringLiteral("cannot delete ") + oldest};
    for (int n = kGenerations - 1; n >= 1; --n) {
        const QString from = GetRotatedLogFileName(n);
        if (QFile::exists(from) && !QFile::rename(from, GetRotatedLogFileName(n + 1)))
            throw LogWriteError{QStringLiteral("cannot move ") + from};
    }
    if (!QFile::rename(path, GetRotatedLogFileName(1)))
        throw LogWriteError{QStringLiteral("cannot move ") + path};
}

void AppendToLogFile(const QString &line)
{
    EnsureLogFolder();
    const QString path = LogPath();
    if (path.isEmpty())
        return;
    std::lock_guard<std::recursive_mutex> g(State().lock);
    RotateLogIfNeeded(path);
    // Unbuffered: a line that does not fit (full disk) is cut back off at once, so the file never
    // keeps half a line, and nothing is left to be written later when the file is closed.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw LogWriteError{f.errorString()};
    const qint64 before = f.size();
    const QByteArray bytes = line.toUtf8() + '\n';
    if (f.write(bytes) != bytes.size()) {
        const QString why = f.errorString();
        f.resize(before);
        throw LogWriteError{why};
    }
}

// Runs on the UI thread, where the memo's owner is also destroyed, so the check cannot race.
void AppendToMemo(const QString &msg)
{
    QPointer<QObject> context;
    std::function<void(const QString &)> sink;
    {
        std::lock_guard<std::mutex> g(State().sinkLock);
        context = State().sinkContext;
        sink = State().sink;
    }
    if (!context || !sink)
        return;
    try {
        sink(msg);
    } catch (...) {
    }
}

void QueueMemoAppend(const QString &msg)
{
    // Handed to the application object, which outlives every window: a worker never holds a
    // pointer to the memo's owner, which the UI thread may destroy at any moment. Direct on the
    // UI thread, queued from any other one.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    {
        std::lock_guard<std::mutex> g(State().sinkLock);
        if (!State().sink)
            return;
    }
    QMetaObject::invokeMethod(
        app, [msg] { AppendToMemo(msg); }, Qt::AutoConnection);
}

} // namespace

QString EventTypeToText(int eventType)
{
    switch (eventType) {
    case etTrace: return QStringLiteral("TRACE");
    case etDebug: return QStringLiteral("DEBUG");
    case etInfo: return QStringLiteral("INFO");
    case etWarning: return QStringLiteral("WARNING");
    case etError: return QStringLiteral("ERROR");
    case etFatal: return QStringLiteral("FATAL");
    default: return QStringLiteral("INFO");
    }
}

QString FormatLogLine(const QString &msg, int eventType)
{
    return Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(" [")
        + EventTypeToText(eventType) + QStringLiteral("] ") + msg;
}

QString GetDefaultLogFileName()
{
    const QString folder = GetDataFolder();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("tidora.log"));
}

QString CurrentLogFilePath()
{
    EnsureLogFolder();
    return LogPath();
}

QString GetRotatedLogFileName(int n)
{
    return QDir(QFileInfo(LogPath()).path()).filePath(QStringLiteral("tidora.%1.log").arg(n));
}

void StartLogging()
{
    EnsureLogFolder();
    WriteLog(QStringLiteral("Start logging"), etInfo);
}

void WriteLog(const QString &msg, int eventType)
{
    QString text = msg;
    if (text.isEmpty()) {
        text = QStringLiteral("ERROR no message to log");
        eventType = etError;
    }
    try {
        AppendToLogFile(FormatLogLine(text, eventType));
    } catch (const LogWriteError &e) {
        // A log that cannot be written must never take the program down: drop the line and say
        // so once on standard error.
        if (!State().reportedFailure.exchange(true))
            std::fprintf(stderr, "tidora: cannot write the log (%s); log lines are dropped\n",
                         qPrintable(e.what));
    } catch (...) {
        if (!State().reportedFailure.exchange(true))
            std::fprintf(stderr, "tidora: cannot write the log; log lines are dropped\n");
    }
    QueueMemoAppend(text);
}

void ResetLogPathForTesting()
{
    std::lock_guard<std::mutex> g(State().pathLock);
    State().logPath.clear();
}

void SetLogMemoSink(QObject *context, std::function<void(const QString &)> append)
{
    std::lock_guard<std::mutex> g(State().sinkLock);
    State().sinkContext = context;
    State().sink = std::move(append);
}
