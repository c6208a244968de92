#pragma once

#include "net/CalDavProblem.h"
#include "net/CurlHandle.h"
#include "net/Multistatus.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>

// A failed CalDAV request: no connection, a time-out, a refused login, an unexpected status.
// The message is for the log; problem() is what the user is told.
class ECalDavError : public std::runtime_error
{
public:
    explicit ECalDavError(const QString &message, long status = 0)
        : ECalDavError(message, TCalDavProblem{TCalDavProblemKind::Other, message}, status)
    {
    }
    ECalDavError(const QString &message, const TCalDavProblem &problem, long status = 0)
        : std::runtime_error(message.toStdString()), m_problem(problem), m_status(status)
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
    const TCalDavProblem &problem() const { return m_problem; }
    long status() const { return m_status; } // the HTTP status, 0 when none came
private:
    TCalDavProblem m_problem;
    long m_status;
};

// The calendar collection does not exist (404 on it).
class ECalDavMissing : public ECalDavError
{
public:
    using ECalDavError::ECalDavError;
};

// The calendar collection: its address (https://, or http:// to a loopback address only, since
// the password goes with every request), user and password.
struct TCalDavTarget {
    QString Url;
    QString User;
    QString Password;
};

struct TCalDavLimits {
    long ConnectTimeoutMs = 3000;
    long RequestTimeoutMs = 30000;            // one request as a whole
    const std::atomic_bool *Cancel = nullptr; // checked before each request
    // No request starts after it, and none runs past it (default: none).
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
};

// One resource of the collection as a listing names it.
struct TCalDavEntry {
    QString Href;         // the path, as the server writes it
    QString ETag;         // with its quotes; empty for a removed one
    bool Removed = false; // a sync report says it is gone
};

struct TCalDavListing {
    bool Full = true; // every resource (false: the changes since the token)
    // A full listing that names every member with its ETag: a 207 answer with no 507 for the
    // collection (a sign of results cut short) and no member without an ETag. Only then does a
    // member's absence from it say that the member was deleted.
    bool Complete = true;
    QString SyncToken; // empty when the server keeps none
    QVector<TCalDavEntry> Entries;
    QStringList WithoutETag; // members listed without an ETag: unknown, neither kept nor deleted
};

struct TCalDavResource {
    QString Href;
    QString ETag;
    QByteArray Data; // the calendar object
};

enum class TCalDavWriteResult {
    Done,               // written (or deleted)
    PreconditionFailed, // 412: the server's copy is not the one named
    Gone,               // DELETE: 404, already deleted
};

struct TCalDavPut {
    TCalDavWriteResult Result = TCalDavWriteResult::Done;
    QString ETag; // the new ETag when the answer gave one
};

// A PROPFIND for what resources are (Describe).
struct TCalDavDescription {
    long Status = 0;  // 207, or the status as it came (401 and 403 among them)
    QString Location; // where a redirect points
    QVector<TDavResponse> Responses;
};

// The address as messages and the log show it: without a user name or password written into it.
QString CalDavUrlForDisplay(const QString &url);

// The WebDAV and CalDAV requests the sync needs, each blocking, on one connection kept open
// between them. Certificates are verified (TrustedCaFile). Throws ECalDavError (ECalDavMissing for
// a collection that is not there); the password never appears in a message.
class TCalDavClient
{
public:
    TCalDavClient(const TCalDavTarget &target, const TCalDavLimits &limits);
    TCalDavClient(const TCalDavClient &) = delete;
    TCalDavClient &operator=(const TCalDavClient &) = delete;

    // Checks the address (scheme, host) before any request; throws ECalDavError when it is refused.
    static void CheckTarget(const TCalDavTarget &target);

    // The collection's path with a trailing slash (hrefs of new resources start with it).
    QString CollectionPath() const { return m_collectionPath; }

    // PROPFIND Depth 0: true when it exists, false on 404.
    bool CollectionExists();
    // MKCALENDAR for VTODO only, with the display name.
    void MakeCalendar(const QString &displayName);

    // PROPFIND of `href` (a path on this server; empty: the collection) at `depth` 0 or 1 for
    // what a resource is and where the calendars are: resourcetype, displayname,
    // supported-calendar-component-set, current-user-principal, calendar-home-set. A refused
    // login and redirects come back as the status, not as an error.
    TCalDavDescription Describe(const QString &href, int depth);
    // The whole address of `href` on this server, without a user name or password.
    QString AddressOf(const QString &href) const;

    // PROPFIND Depth 1: every resource with its ETag.
    TCalDavListing ListByPropfind();
    // REPORT sync-collection: the changes since `token` (every resource for an empty token).
    // Nothing when the server does not offer the report; nothing and `tokenExpired` true when a
    // token was sent and the report did not answer with a listing (a token no longer known).
    std::optional<TCalDavListing> SyncCollection(const QString &token, bool *tokenExpired);

    // REPORT calendar-multiget, at most 100 hrefs per request. Resources the server no longer
    // has are left out, and so are the ones it answers with an error of their own: those go to
    // `failed` (href -> "HTTP status") when given.
    QVector<TCalDavResource> MultiGet(const QStringList &hrefs,
                                      QHash<QString, QString> *failed = nullptr);

    // PUT with If-Match `etag`, or with If-None-Match: * when `etag` is empty (a new resource).
    TCalDavPut Put(const QString &href, const QByteArray &ics, const QString &etag);
    // DELETE with If-Match `etag`.
    TCalDavWriteResult Delete(const QString &href, const QString &etag);

    int RequestCount() const { return m_requests; }

    // Tests: makes the client act as if the server had no sync-collection report.
    static void HideSyncCollectionForTesting(bool hide);

private:
    struct TAnswer {
        long Status = 0;
        QByteArray Body;
        QString ETag;
        QString Location;
    };
    // `loginAsAnswer`: 401 and 403 come back as the answer instead of an error.
    TAnswer Request(const QByteArray &method, const QString &href, const QByteArray &body,
                    const QList<QByteArray> &headers, bool loginAsAnswer = false);
    QString UrlOf(const QString &href) const;
    // "host:port" of the address, for messages.
    QString Server() const;
    TCalDavProblem StatusProblem(const TAnswer &answer, const QString &href) const;

    TCalDavTarget m_target;
    TCalDavLimits m_limits;
    QString m_collectionPath;
    CurlEasyPtr m_curl;
    int m_requests = 0;
};
