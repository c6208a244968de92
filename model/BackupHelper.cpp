#include "model/BackupHelper.h"

#include "dates/Clock.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {
const QString kPrefix = QStringLiteral("tasks_");
const QString kSuffix = QStringLiteral(".tsv");
const QString kStampForm = QStringLiteral("yyyy-MM-dd_HH-mm-ss");

// A byte-for-byte copy that replaces the target only once it is complete.
void CopyFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(in.errorString().toStdString());
    QString reason;
    const bool written = TryWriteFileAtomically(
        target,
        [&in](QIODevice &out) {
            char buffer[64 * 1024];
            for (;;) {
                const qint64 got = in.read(buffer, sizeof buffer);
                if (got < 0)
                    throw std::runtime_error(in.errorString().toStdString());
                if (got == 0)
                    return true;
                if (out.write(buffer, got) != got)
                    return false;
            }
        },
        &reason);
    if (!written)
        throw std::runtime_error(reason.toStdString());
}
} // namespace

QString BackupFileName(const QDateTime &moment)
{
    return kPrefix + moment.toString(kStampForm) + kSuffix;
}

QDateTime BackupFileTime(const QString &fileName)
{
    if (!fileName.startsWith(kPrefix) || !fileName.endsWith(kSuffix))
        return {};
    const QString stamp = fileName.mid(kPrefix.size(),
                                       fileName.size() - kPrefix.size() - kSuffix.size());
    return QDateTime::fromString(stamp, kStampForm);
}

void CreateBackup(const QString &source, const QString &folder)
{
    // An empty folder name would list the working directory instead.
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable())
        throw std::runtime_error(("cannot list the folder " + folder).toStdString());

    struct TBackup {
        QDateTime time;
        QString name;
    };
    std::vector<TBackup> backups;
    const QStringList names = dir.entryList({kPrefix + QLatin1Char('*') + kSuffix},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        backups.push_back({BackupFileTime(name), name});
    // Unreadable names first (as the earliest time), then by time; the name settles ties.
    std::sort(backups.begin(), backups.end(), [](const TBackup &a, const TBackup &b) {
        if (a.time.isValid() != b.time.isValid())
            return !a.time.isValid();
        if (a.time != b.time)
            return a.time < b.time;
        return a.name < b.name;
    });
    if (static_cast<int>(backups.size()) >= MaxBackups)
        QFile::remove(dir.filePath(backups.front().name)); // failure: the set grows by one

    const QString target = dir.filePath(BackupFileName(Now()));
    try {
        CopyFile(source, target);
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorBackup + QString::fromStdString(e.what()), etInfo);
    }
}

void BackupTaskFile(const QString &source, const QString &folder)
{
    if (QFileInfo::exists(source))
        CreateBackup(source, folder);
}
