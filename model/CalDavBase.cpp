#include "model/CalDavBase.h"

#include "model/FileHelper.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

const QString kFormat = QStringLiteral("Tidora CalDAV base 1");
const QString kLastSyncFormat = QStringLiteral("Tidora CalDAV last sync 1");

QString LastSyncFilePath()
{
    return GetDataFolder() + QStringLiteral("/tidora-caldav.last");
}

// The address as the files keep it: never with a user name or password in it.
QString StoredUrl(const QString &url)
{
    return CalDavUrlWithoutCredentials(url);
}

bool HasCredentials(const QString &url)
{
    const QUrl u(url);
    return !u.userName().isEmpty() || !u.password().isEmpty();
}

// Both files name the server and the user: for the owner's eyes only.
bool WritePrivately(const QString &path, const QJsonObject &root, QString *error)
{
    return TryWriteFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Compact), error,
                                  TFileAccess::OwnerOnly);
}

// A file of an earlier version may hold the address with a user name and password in it: the
// address without them and, when the file names no user, the one from the address.
void DropCredentials(QJsonObject &root)
{
    const QString url = root.value(QStringLiteral("url")).toString();
    if (root.value(QStringLiteral("user")).toString().isEmpty())
        root.insert(QStringLiteral("user"), QUrl(url).userName());
    root.insert(QStringLiteral("url"), StoredUrl(url));
}

// Rewrites one file without the credentials its address holds; false when there were none.
bool RewriteWithoutCredentials(const QString &path)
{
    const std::optional<QByteArray> read = TryReadWholeFile(path);
    if (!read)
        return false;
    QJsonObject root = QJsonDocument::fromJson(*read).object();
    if (!HasCredentials(root.value(QStringLiteral("url")).toString()))
        return false;
    DropCredentials(root);
    QString error;
    if (WritePrivately(path, root, &error))
        return true;
    WriteLog(QStringLiteral("CalDAV: cannot rewrite ") + path + QStringLiteral(": ") + error,
             etError);
    // A file that cannot lose the password it holds goes: the sync starts afresh rather than
    // keep it.
    QFile::remove(path);
    return true;
}

} // namespace

QString CalDavUrlWithoutCredentials(const QString &url)
{
    if (!HasCredentials(url))
        return url;
    return QUrl(url).toString(QUrl::RemoveUserInfo);
}

void RemoveCalDavFileCredentials()
{
    for (const QString &path : {CalDavBaseFilePath(), LastSyncFilePath()})
        if (RewriteWithoutCredentials(path))
            WriteLog(QStringLiteral("CalDAV: the user name and password are no longer kept in ")
                         + path,
                     etInfo);
}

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
    QJsonObject root = doc.object();
    if (error.error != QJsonParseError::NoError || root.value(QStringLiteral("format")) != kFormat)
        return std::nullopt;
    DropCredentials(root);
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
                           {QStringLiteral("url"), StoredUrl(base.Url)},
                           {QStringLiteral("user"), base.User},
                           {QStringLiteral("syncToken"), base.SyncToken},
                           {QStringLiteral("tasks"), tasks},
                           {QStringLiteral("others"), others}};
    QString error;
    if (WritePrivately(CalDavBaseFilePath(), root, &error))
        return true;
    WriteLog(QStringLiteral("CalDAV: the sync base cannot be written: ") + error, etError);
    return false;
}

QDateTime ReadCalDavLastSync(const QString &url, const QString &user)
{
    const std::optional<QByteArray> read = TryReadWholeFile(LastSyncFilePath());
    if (!read)
        return QDateTime();
    QJsonObject root = QJsonDocument::fromJson(*read).object();
    DropCredentials(root);
    if (root.value(QStringLiteral("format")) != kLastSyncFormat
        || root.value(QStringLiteral("url")).toString() != StoredUrl(url)
        || root.value(QStringLiteral("user")).toString() != user)
        return QDateTime();
    return QDateTime::fromString(root.value(QStringLiteral("at")).toString(), Qt::ISODate);
}

bool WriteCalDavLastSync(const QString &url, const QString &user, const QDateTime &moment)
{
    const QJsonObject root{{QStringLiteral("format"), kLastSyncFormat},
                           {QStringLiteral("url"), StoredUrl(url)},
                           {QStringLiteral("user"), user},
                           {QStringLiteral("at"), moment.toUTC().toString(Qt::ISODate)}};
    QString error;
    if (WritePrivately(LastSyncFilePath(), root, &error))
        return true;
    WriteLog(QStringLiteral("CalDAV: the time of the last sync cannot be written: ") + error,
             etWarning);
    return false;
}
