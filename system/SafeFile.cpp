#include "system/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>
#include <stdexcept>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::mutex g_observerMutex;
std::function<void(const QString &, bool)> g_observer;

std::runtime_error PathError(const QString &path, const QString &reason)
{
    return std::runtime_error((path + QStringLiteral(": ") + reason).toStdString());
}

} // namespace

namespace {

// The temporary file takes the mode before any byte is in it.
bool RestrictAccess(QSaveFile &file, TFileAccess access)
{
    if (access != TFileAccess::OwnerOnly)
        return true;
#if defined(Q_OS_UNIX)
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        return false;
    }
    return true;
#else
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

} // namespace

bool TryWriteFileAtomically(const QString &path, const TFileWriter &write, QString *error,
                            TFileAccess access)
{
    QSaveFile file(path);
    // flush() and the error state first: Qt 6.4 can miss a failure in writing out the last
    // buffered bytes at close, and commit() would then put a cut file in place (a short file on
    // a full disk).
    if (file.open(QIODevice::WriteOnly) && RestrictAccess(file, access) && write(file)
        && file.flush() && file.error() == QFileDevice::NoError && file.commit()) {
        // The rename is in place; a failed folder flush leaves it there (the old name or the new
        // one after a power cut, never a cut file), so it fails nothing.
        SyncFolder(QFileInfo(path).absolutePath());
        return true;
    }
    if (error)
        *error = file.errorString();
    return false; // the temporary file goes with `file`
}

bool SyncFolder(const QString &folder)
{
    bool ok = true;
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
#endif
    std::function<void(const QString &, bool)> observer;
    {
        const std::lock_guard<std::mutex> lock(g_observerMutex);
        observer = g_observer;
    }
    if (observer)
        observer(folder, ok);
    return ok;
}

void SetFolderSyncObserverForTesting(std::function<void(const QString &folder, bool ok)> observer)
{
    const std::lock_guard<std::mutex> lock(g_observerMutex);
    g_observer = std::move(observer);
}

bool TryWriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error,
                            TFileAccess access)
{
    return TryWriteFileAtomically(
        path, [&bytes](QIODevice &file) { return file.write(bytes) == bytes.size(); }, error,
        access);
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    QString reason;
    if (!TryWriteFileAtomically(path, bytes, &reason))
        throw PathError(path, reason);
}

std::optional<QByteArray> TryReadWholeFile(const QString &path, QString *error)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return bytes;
    }
    if (error)
        *error = file.errorString();
    return std::nullopt;
}

QByteArray ReadWholeFile(const QString &path)
{
    QString reason;
    std::optional<QByteArray> bytes = TryReadWholeFile(path, &reason);
    if (!bytes)
        throw PathError(path, reason);
    return std::move(*bytes);
}
