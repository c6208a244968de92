#include "model/SyncBase.h"

#include "model/FileHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"

#include <QFile>
#include <QUrl>

namespace {

const QByteArray kMagic = QByteArrayLiteral("Tidora sync base 1\n");

// One header line: the name, a tab and the value percent-encoded (no tab or line break left).
QByteArray HeaderLine(const char *name, const QString &value)
{
    return QByteArray(name) + '\t' + QUrl::toPercentEncoding(value) + '\n';
}

} // namespace

QString SyncBaseFilePath()
{
    return GetDataFolder() + QStringLiteral("/tidora-sync.base");
}

std::optional<TSyncBase> ReadSyncBase()
{
    const std::optional<QByteArray> read = TryReadWholeFile(SyncBaseFilePath());
    if (!read || !read->startsWith(kMagic))
        return std::nullopt;
    const QByteArray &all = *read;
    TSyncBase base;
    qsizetype at = kMagic.size();
    for (const char *name : {"Server", "Dir", "User"}) {
        const qsizetype end = all.indexOf('\n', at);
        if (end < 0)
            return std::nullopt;
        const QByteArray line = all.mid(at, end - at);
        const QByteArray prefix = QByteArray(name) + '\t';
        if (!line.startsWith(prefix))
            return std::nullopt;
        const QString value = QUrl::fromPercentEncoding(line.mid(prefix.size()));
        if (name[0] == 'S')
            base.Server = value;
        else if (name[0] == 'D')
            base.Dir = value;
        else
            base.User = value;
        at = end + 1;
    }
    if (all.mid(at, 1) != "\n")
        return std::nullopt;
    base.Bytes = all.mid(at + 1);
    return base;
}

bool WriteSyncBase(const TSyncBase &base)
{
    const QString path = SyncBaseFilePath();
    const QByteArray bytes = kMagic + HeaderLine("Server", base.Server)
        + HeaderLine("Dir", base.Dir) + HeaderLine("User", base.User) + '\n' + base.Bytes;
    QString reason;
    if (TryWriteFileAtomically(path, bytes, &reason))
        return true;
    WriteLog(QStringLiteral("Sync: cannot write ") + path + QStringLiteral(": ") + reason, etError);
    QFile::remove(path);
    return false;
}

QString SyncQuestionMarkPath()
{
    return GetDataFolder() + QStringLiteral("/tidora-sync.ask");
}

bool SyncQuestionPending()
{
    return QFile::exists(SyncQuestionMarkPath());
}

void SetSyncQuestionPending(bool pending)
{
    const QString path = SyncQuestionMarkPath();
    if (!pending) {
        QFile::remove(path);
        return;
    }
    QString reason;
    if (!TryWriteFileAtomically(path, QByteArrayLiteral("ask at the next start\n"), &reason))
        WriteLog(QStringLiteral("Sync: cannot write ") + path + QStringLiteral(": ") + reason,
                 etError);
}
