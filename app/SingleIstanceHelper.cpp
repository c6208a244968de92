#include "app/SingleIstanceHelper.h"

#include "model/FileHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QString kMarkerName = QStringLiteral("MyUniqueApplicationName.lock");
QString g_lockPath;
QString g_notice;
#ifdef Q_OS_UNIX
int g_lockFd = -1;
#endif
} // namespace

QString InstanceLockFolder()
{
    for (const char *name : {"TMP", "TMPDIR", "TEMP"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("/tmp");
}

QString InstanceLockPath()
{
    return QDir(InstanceLockFolder()).filePath(kMarkerName);
}

QString OwnInstanceLockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return GetDataFolder();
}

QString InstanceLockNotice()
{
    return g_notice;
}

#ifdef Q_OS_UNIX
namespace {

enum class TMarker {
    Held,     // this process holds it now
    Busy,     // another instance of this user holds it
    NotOurs,  // it exists but is another user's, or cannot be opened (a folder, a link)
    NoMarker, // it cannot be created: the folder is missing or not writable
};

TMarker HoldMarker(const QString &markerPath)
{
    const QByteArray path = QFile::encodeName(markerPath);
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // A holder may remove the marker between our open and our lock; then we locked a file that is
    // no longer the marker, so try again on the new one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // An existing marker is opened without O_CREAT: in a sticky folder the kernel may refuse
        // O_CREAT on another user's file even where the open itself would be allowed.
        int fd = ::open(path.constData(), kFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.constData(), kFlags | O_CREAT | O_EXCL, 0644);
            if (fd < 0 && errno == EEXIST)
                continue; // another start created it meanwhile: open that one
            if (fd < 0)
                return TMarker::NoMarker;
        } else if (fd < 0) {
            return TMarker::NotOurs;
        }
        struct stat byFd {};
        if (::fstat(fd, &byFd) != 0 || !S_ISREG(byFd.st_mode) || byFd.st_uid != ::geteuid()) {
            ::close(fd);
            return TMarker::NotOurs;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            return err == EWOULDBLOCK ? TMarker::Busy : TMarker::NoMarker;
        }
        struct stat byPath {};
        if (::stat(path.constData(), &byPath) == 0 && byFd.st_dev == byPath.st_dev
            && byFd.st_ino == byPath.st_ino) {
            g_lockFd = fd;
            return TMarker::Held;
        }
        ::close(fd);
    }
    return TMarker::NoMarker;
}

} // namespace

bool AcquireInstanceLock()
{
    g_notice.clear();
    g_lockPath = InstanceLockPath();
    switch (HoldMarker(g_lockPath)) {
    case TMarker::Held:
    case TMarker::NoMarker: return false; // without a marker the program still runs
    case TMarker::Busy: return true;
    case TMarker::NotOurs: break;
    }
    // The shared temporary folder holds another user's marker: it says nothing about this user's
    // instances, so this user's own marker takes its place, under the same rules.
    const QString shared = g_lockPath;
    const QString folder = OwnInstanceLockFolder();
    g_lockPath = folder.isEmpty() ? QString() : QDir(folder).filePath(kMarkerName);
    const TMarker own = g_lockPath.isEmpty() ? TMarker::NoMarker : HoldMarker(g_lockPath);
    if (own == TMarker::Busy)
        return true;
    g_notice = QStringLiteral(
                   "The single-instance marker %1 belongs to another user or cannot be opened; ")
                   .arg(shared);
    if (own == TMarker::Held)
        g_notice += QStringLiteral("using %1").arg(g_lockPath);
    else
        g_notice += QStringLiteral(
                        "no marker of this user's own can be used (%1), running without one")
                        .arg(g_lockPath.isEmpty() ? QStringLiteral("no data folder") : g_lockPath);
    return false;
}

void ReleaseInstanceLock()
{
    if (g_lockFd < 0)
        return;
    // Remove while still holding the lock, so nobody locks the old file after us.
    ::unlink(QFile::encodeName(g_lockPath).constData());
    ::close(g_lockFd);
    g_lockFd = -1;
}
#else
bool AcquireInstanceLock()
{
    g_lockPath = InstanceLockPath();
    if (QFile::exists(g_lockPath))
        return true;
    QFile f(g_lockPath);
    f.open(QIODevice::ReadWrite | QIODevice::Truncate);
    return false;
}

void ReleaseInstanceLock()
{
    if (!g_lockPath.isEmpty() && QFile::exists(g_lockPath))
        QFile::remove(g_lockPath);
}
#endif
