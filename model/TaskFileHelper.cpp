#include "model/TaskFileHelper.h"

#include "dates/StringHelper.h"
#include "model/BackupHelper.h"
#include "model/FileHelper.h"
#include "model/TaskIdentity.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"
#include "system/UserMessage.h"

#include <QFile>
#include <QStringDecoder>

#include <exception>

namespace {

const QString kTasksFileName = QStringLiteral("tasks.tsv");

QString DecodeLine(const char *data, qsizetype size)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line = utf8.decode(QByteArrayView(data, size));
    if (utf8.hasError())
        return QString::fromLatin1(data, size);
    return line;
}

} // namespace

QStringList DecodeTaskLines(const QByteArray &bytes)
{
    QStringList lines;
    const char *data = bytes.constData();
    qsizetype n = bytes.size();
    if (n >= 3 && static_cast<uchar>(data[0]) == 0xEF && static_cast<uchar>(data[1]) == 0xBB
        && static_cast<uchar>(data[2]) == 0xBF) {
        data += 3;
        n -= 3;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        lines << DecodeLine(data + start, i - start);
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << DecodeLine(data + start, n - start);
    return lines;
}

QByteArray EncodeTaskLines(const TTaskList &list)
{
    QByteArray bytes;
    for (int i = 0; i < list.Count(); ++i) {
        bytes += list.At(i).ToLine().toUtf8();
        bytes += '\n';
    }
    return bytes;
}

std::optional<QStringList> ReadTaskLines(const QString &path)
{
    try {
        return DecodeTaskLines(ReadWholeFile(path));
    } catch (const std::exception &) {
        WriteLog(QStringLiteral("Error loading ") + RightText(path, 30), etError);
        return std::nullopt;
    }
}

bool LoadTasksFromFile(const QString &path, TTaskList &list, bool showFailure)
{
    try {
        std::optional<QStringList> lines = ReadTaskLines(path);
        if (!lines)
            throw std::runtime_error("unreadable");
        TTaskList loaded;
        for (const QString &line : *lines) {
            const TTaskItem task = TTaskItem::FromLine(line);
            if (task.IsValid())
                loaded.Add(task);
        }
        lines.reset();
        // Lines from before identities were kept (or copied by hand) get one now, kept from the
        // next save on.
        AssignMissingStableIDs(loaded);
        list = std::move(loaded);
        return true;
    } catch (const std::exception &) {
        if (showFailure)
            ShowUserMessage(QStringLiteral("Error loading from ") + path);
        WriteLog(QStringLiteral("Error loading from ") + path
                     + QStringLiteral(" - previous list kept"),
                 etError);
        return false;
    }
}

void SaveTasksToFile(const QString &path, const TTaskList &list)
{
    BackupBeforeWrite(GetTasksFilePath(), GetDataFolder());
    const QByteArray bytes = EncodeTaskLines(list);
    QString reason;
    if (TryWriteFileAtomically(path, bytes, &reason))
        return;
    ShowUserMessage(Cat().sErrorSavingFile + path);
    WriteLog(Cat().sErrorSavingFile + path + QStringLiteral(" - ") + reason, etError);
}

bool WriteTasksInFolder(const QString &folder, const TTaskList &list, QString *error)
{
    const auto fail = [error](const QString &line, const QString &reason, int level) {
        WriteLog(line, level);
        if (error)
            *error = reason;
        return false;
    };
    if (folder.isEmpty())
        return fail(Cat().sErrorSavingFile + kTasksFileName + QStringLiteral(" - no data folder"),
                    QStringLiteral("no data folder"), etError);
    const QString path = folder + u'/' + kTasksFileName;
    try {
        BackupBeforeWrite(path, folder);
    } catch (const std::exception &e) {
        return fail(Cat().sErrorSavingFile + path, QString::fromUtf8(e.what()), etInfo);
    }
    QString reason;
    if (TryWriteFileAtomically(path, EncodeTaskLines(list), &reason))
        return true;
    return fail(Cat().sErrorSavingFile + path + QStringLiteral(" - ") + reason, reason, etError);
}

bool IsFirstStart()
{
    return !QFile::exists(GetTasksFilePath()) && !QFile::exists(GetSettingsFilePath());
}

bool LoadTasks(TTaskList &list, bool firstStart)
{
    const QString path = GetTasksFilePath();
    const bool missingAtFirstStart = firstStart && !QFile::exists(path);
    if (LoadTasksFromFile(path, list, !missingAtFirstStart))
        return true;
    WriteLog(Cat().sUnableToOpenFile + path, etError);
    return false;
}

void SaveTasks(const TTaskList &list)
{
    if (GetDataFolder().isEmpty()) {
        ShowUserMessage(Cat().sErrorSavingFile + kTasksFileName);
        WriteLog(Cat().sErrorSavingFile + kTasksFileName + QStringLiteral(" - no data folder"),
                 etError);
        return;
    }
    const QString path = GetTasksFilePath();
    try {
        SaveTasksToFile(path, list);
    } catch (const std::exception &) {
        WriteLog(Cat().sErrorSavingFile + path, etInfo);
    }
}
