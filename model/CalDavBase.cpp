#include "model/CalDavBase.h"

#include "model/FileHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kFormat = QStringLiteral("Tidora CalDAV base 1");
const QString kLastSyncFormat = QStringLiteral("Tidora CalDAV last sync 1");

QString LastSyncFilePath()
{
    return GetDataFolder() + QStringLiteral("/tidora-caldav.last");
}

} // namespace

QString CalDavBaseFilePath()
{
    return GetDataFolder() + QStringLiteral("/tidora-caldav.base");
}

std::optional<TCalDavBase> ReadCalDavBase()
{
    const std::optional<QByteArray> read = TryReadWholeFile(CalDavBaseFilePath());
    if (!read)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*read, &error);
    const QJsonObject root = doc.object();
    if (error.error != QJsonParseError::NoError || root.value(QStringLiteral("format")) != kFormat)
        return std::nullopt;
    TCalDavBase base;
    base.Url = root.value(QStringLiteral("url")).toString();
    base.User = root.value(QStringLiteral("user")).toString();
    base.SyncToken = root.value(QStringLiteral("syncToken")).toString();
    const QJsonObject tasks = root.value(QStringLiteral("tasks")).toObject();
    for (auto it = tasks.begin(); it != tasks.end(); ++it) {
        const QJsonObject t = it.value().toObject();
        base.Tasks.insert(it.key(),
                          TCalDavResourceBase{t.value(QStringLiteral("href")).toString(),
                                              t.value(QStringLiteral("uid")).toString(),
                                              t.value(QStringLiteral("etag")).toString(),
                                              t.value(QStringLiteral("text")).toString().toUtf8()});
    }
    const QJsonObject others = root.value(QStringLiteral("others")).toObject();
    for (auto it = others.begin(); it != others.end(); ++it)
        base.Others.insert(it.key(), it.value().toString());
    return base;
}

bool WriteCalDavBase(const TCalDavBase &base)
{
    QJsonObject tasks;
    for (auto it = base.Tasks.begin(); it != base.Tasks.end(); ++it)
        tasks.insert(it.key(),
                     QJsonObject{{QStringLiteral("href"), it->Href},
                                 {QStringLiteral("uid"), it->Uid},
                                 {QStringLiteral("etag"), it->ETag},
                                 {QStringLiteral("text"), QString::fromUtf8(it->Text)}});
    QJsonObject others;
    for (auto it = base.Others.begin(); it != base.Others.end(); ++it)
        others.insert(it.key(), it.value());
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("url"), base.Url},
                           {QStringLiteral("user"), base.User},
                           {QStringLiteral("syncToken"), base.SyncToken},
                           {QStringLiteral("tasks"), tasks},
                           {QStringLiteral("others"), others}};
    QString error;
    if (TryWriteFileAtomically(CalDavBaseFilePath(),
                               QJsonDocument(root).toJson(QJsonDocument::Compact), &error))
        return true;
    WriteLog(QStringLiteral("CalDAV: the sync base cannot be written: ") + error, etError);
    return false;
}

QDateTime ReadCalDavLastSync(const QString &url, const QString &user)
{
    const std::optional<QByteArray> read = TryReadWholeFile(LastSyncFilePath());
    if (!read)
        return QDateTime();
    const QJsonObject root = QJsonDocument::fromJson(*read).object();
    if (root.value(QStringLiteral("format")) != kLastSyncFormat
        || root.value(QStringLiteral("url")).toString() != url
        || root.value(QStringLiteral("user")).toString() != user)
        return QDateTime();
    return QDateTime::fromString(root.value(QStringLiteral("at")).toString(), Qt::ISODate);
}

bool WriteCalDavLastSync(const QString &url, const QString &user, const QDateTime &moment)
{
    const QJsonObject root{{QStringLiteral("format"), kLastSyncFormat},
                           {QStringLiteral("url"), url},
                           {QStringLiteral("user"), user},
                           {QStringLiteral("at"), moment.toUTC().toString(Qt::ISODate)}};
    QString error;
    if (TryWriteFileAtomically(LastSyncFilePath(),
                               QJsonDocument(root).toJson(QJsonDocument::Compact), &error))
        return true;
    WriteLog(QStringLiteral("CalDAV: the time of the last sync cannot be written: ") + error,
             etWarning);
    return false;
}
