#include "app/SingleIstanceHelper.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString g_lockPath;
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
    return QDir(InstanceLockFolder()).filePath(QStringLiteral("MyUniqueApplicationName.lock"));
}

#ifdef Q_OS_UNIX
bool AcquireInstanceLock()
{
    g_lockPath = InstanceLockPath();
    const QByteArray path = QFile::encodeName(g_lockPath);
    // A holder may remove the marker between our open and our lock; then we locked a file that is
    // no longer the marker, so try again on the new one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false; // no marker possible: run without one
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return true;
            return false;
        }
        struct stat byFd {}, byPath {};
        if (::fstat(fd, &byFd) == 0 && ::stat(path.constData(), &byPath) == 0
            && byFd.st_dev == byPath.st_dev && byFd.st_ino == byPath.st_ino) {
            g_lockFd = fd;
            return false;
        }
        ::close(fd);
    }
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
