#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// A WebDAV multistatus answer (HTTP 207) to PROPFIND and to the sync-collection and
// calendar-multiget reports, reduced to what the CalDAV client uses.

struct TDavResponse {
    QString Href;
    long Status = 0; // of the response itself, 0 when only propstats carry one
    QString ETag;
    QByteArray Data;
    bool IsCollection = false;
    // What PROPFIND tells of a collection: the resourcetype's elements by local name
    // ("collection", "calendar", "addressbook", "principal", ...), the display name, the
    // components a calendar takes (HasComponentSet false: the property was not given), the
    // current user's principal and the calendar homes (hrefs).
    QStringList Types;
    QString DisplayName;
    bool HasComponentSet = false;
    QStringList Components;
    QString Principal;
    QStringList Homes;
};

struct TMultiStatus {
    QVector<TDavResponse> Responses;
    QString SyncToken;
};

// Reads a multistatus body: per response its href and status, and from its propstats with a 2xx
// status the ETag, the calendar data and whether it is a collection; the sync token outside the
// responses. False when the body is not well-formed XML, with the reader's message in `error`.
bool ReadMultiStatus(const QByteArray &body, TMultiStatus *status, QString *error);
