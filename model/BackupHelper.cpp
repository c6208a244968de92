#include "model/BackupHelper.h"

#include "dates/Clock.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <mutex>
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

namespace {

struct TBackup {
    QDateTime time;
    QString name;
};

QDir ListableFolder(const QString &folder)
{
    // An empty folder name would list the working directory instead.
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable())
        throw std::runtime_error(("cannot list the folder " + folder).toStdString());
    return dir;
}

// Oldest first: unreadable names (as the earliest time), then by time; the name settles ties.
std::vector<TBackup> ListBackups(const QDir &dir)
{
    std::vector<TBackup> backups;
    const QStringList names = dir.entryList({kPrefix + QLatin1Char('*') + kSuffix},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        backups.push_back({BackupFileTime(name), name});
    std::sort(backups.begin(), backups.end(), [](const TBackup &a, const TBackup &b) {
        if (a.time.isValid() != b.time.isValid())
            return !a.time.isValid();
        if (a.time != b.time)
            return a.time < b.time;
        return a.name < b.name;
    });
    return backups;
}

bool SameBytes(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    for (;;) {
        const QByteArray pa = fa.read(64 * 1024);
        const QByteArray pb = fb.read(64 * 1024);
        if (pa != pb)
            return false;
        if (pa.isEmpty())
            return true;
    }
}

std::mutex g_sessionMutex;
QSet<QString> g_writtenFolders; // folders written into in this run

} // namespace

namespace {
// Monday of the ISO week that holds Day.
QDate WeekStart(const QDate &day)
{
    return day.addDays(1 - day.dayOfWeek());
}
} // namespace

void ThinBackups(const QString &folder, const QString &keep)
{
    const QDir dir = ListableFolder(folder);
    const QDateTime now = Now();
    std::vector<TBackup> backups;
    for (TBackup &backup : ListBackups(dir)) {
        if (!backup.time.isValid())
            continue; // not one of ours
        backup.time = std::min(backup.time, now);
        backups.push_back(std::move(backup));
    }
    // Newest first; the name settles ties, so the later of two "now" copies counts as newer.
    std::sort(backups.begin(), backups.end(), [](const TBackup &a, const TBackup &b) {
        return a.time != b.time ? a.time > b.time : a.name > b.name;
    });
    const QDate today = now.date();
    const QDate firstDailyDay = today.addDays(1 - KeepDailyBackupDays);
    const QDate firstWeek = WeekStart(firstDailyDay.addDays(-1))
                                .addDays(-7 * (KeepWeeklyBackupWeeks - 1));
    QSet<QDate> daysKept;
    QSet<QDate> weeksKept;
    int kept = 0;
    for (size_t i = 0; i < backups.size(); ++i) {
        const QDate day = backups[i].time.date();
        bool keepIt = static_cast<int>(i) < KeepNewestBackups || backups[i].name == keep;
        if (day >= firstDailyDay) {
            keepIt = (!daysKept.contains(day) && kept < MaxBackups) || keepIt;
            daysKept.insert(day);
        } else if (WeekStart(day) >= firstWeek) {
            keepIt = (!weeksKept.contains(WeekStart(day)) && kept < MaxBackups) || keepIt;
            weeksKept.insert(WeekStart(day));
        }
        if (keepIt)
            ++kept;
        else
            QFile::remove(dir.filePath(backups[i].name)); // failure: the set stays larger
    }
}

QString CreateBackup(const QString &source, const QString &folder)
{
    const QDir dir = ListableFolder(folder);
    const std::vector<TBackup> backups = ListBackups(dir);
    if (!backups.empty() && SameBytes(source, dir.filePath(backups.back().name)))
        return dir.filePath(backups.back().name); // the newest backup already holds it
    const QString name = BackupFileName(Now());
    try {
        CopyFile(source, dir.filePath(name));
    } catch (const std::exception &e) {
        WriteLog(Cat().sErrorBackup + QString::fromStdString(e.what()), etInfo);
        ThinBackups(folder);
        return QString();
    }
    ThinBackups(folder, name);
    return dir.filePath(name);
}

void BackupTaskFile(const QString &source, const QString &folder)
{
    if (QFileInfo::exists(source))
        CreateBackup(source, folder);
}

void BackupBeforeWrite(const QString &source, const QString &folder)
{
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(g_sessionMutex);
        const QString key = QFileInfo(folder).absoluteFilePath();
        first = !g_writtenFolders.contains(key);
        g_writtenFolders.insert(key);
    }
    if (!first) {
        const std::vector<TBackup> backups = ListBackups(ListableFolder(folder));
        const QDateTime newest = backups.empty() ? QDateTime() : backups.back().time;
        // A clock set back counts from the newest backup's time too.
        if (newest.isValid() && qAbs(newest.secsTo(Now())) < BackupIntervalSecs)
            return;
    }
    BackupTaskFile(source, folder);
}
