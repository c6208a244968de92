#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

// What the calendar server held after the last CalDAV sync, the common ancestor of the next one:
// per task its resource (href, UID, ETag and the VTODO text as last synced), the sync token, and
// the resources left alone (not tasks, or unreadable) with their ETags so they are not fetched
// again while they stay the same. Kept in the data folder apart from the FTP sync's base.
struct TCalDavResourceBase {
    QString Href;
    QString Uid;
    QString ETag;
    QByteArray Text;

    bool operator==(const TCalDavResourceBase &o) const
    {
        return Href == o.Href && Uid == o.Uid && ETag == o.ETag && Text == o.Text;
    }
};

struct TCalDavBase {
    QString Url; // the collection it belongs to
    QString User;
    QString SyncToken;
    QMap<QString, TCalDavResourceBase> Tasks; // by the task's StableID
    QMap<QString, QString> Others;            // href -> ETag

    bool operator==(const TCalDavBase &o) const
    {
        return Url == o.Url && User == o.User && SyncToken == o.SyncToken && Tasks == o.Tasks
            && Others == o.Others;
    }
};

QString CalDavBaseFilePath();

// The address without a user name and password written into it (https://user:pass@host/...); as
// typed when it holds none.
QString CalDavUrlWithoutCredentials(const QString &url);

// Rewrites the stored base and the last-sync file when their address holds a user name or password
// (files of an earlier version), keeping the relationship: the address without them is its key.
void RemoveCalDavFileCredentials();

// The stored base, or nothing when there is none or it cannot be read.
std::optional<TCalDavBase> ReadCalDavBase();

// Replaces the stored base once the new one is completely written; false (after a log line) when
// it cannot be written.
bool WriteCalDavBase(const TCalDavBase &base);

// The moment of the last successful sync with a collection, kept in a small file beside the base
// (a sync that changed nothing leaves the base alone). Invalid when there was none with this
// collection and user, or the file cannot be read.
QDateTime ReadCalDavLastSync(const QString &url, const QString &user);
// False (after a log line) when it cannot be written.
bool WriteCalDavLastSync(const QString &url, const QString &user, const QDateTime &moment);
