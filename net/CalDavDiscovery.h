#pragma once

#include "net/CalDavClient.h"

#include <QString>
#include <QVector>

// A calendar that takes tasks, as discovery found it.
struct TCalDavCalendar {
    QString Name; // its display name, else the last part of its path
    QString Url;  // the whole address, without a user name or password
};

// What the address of the settings is.
struct TCalDavAddress {
    enum TKind {
        TaskCalendar, // a calendar collection that takes VTODO
        Missing,      // nothing there (404)
        Other,        // anything else: What says what
    };
    TKind Kind = Other;
    QString What; // for Other: "an address book", "an account (principal) address", ...
    TCalDavWhat WhatKind = TCalDavWhat::Unknown; // for Other: the same for the user
    QString MovedTo;  // for Other: the whole address a redirect points to
    long Refused = 0; // for Other: 401 or 403 when the server refused the login here
};

// What discovery found from an address.
struct TCalDavFound {
    QVector<TCalDavCalendar> Calendars; // the task calendars, in the server's order
    QString Home; // the whole address of the calendar home (empty: none found)
};

// Finds the task calendars of an account from any address of its server a user may type: the
// server's root, /.well-known/caldav, the account (principal), the calendar home or a calendar.
// Follows current-user-principal and calendar-home-set (PROPFIND Depth 0), then lists the home
// (Depth 1) for calendars whose supported-calendar-component-set takes VTODO (no set: every
// component). Requests stay on the server of the address. Throws ECalDavError.
class TCalDavDiscovery
{
public:
    TCalDavDiscovery(const TCalDavTarget &target, const TCalDavLimits &limits);

    // PROPFIND Depth 0 of the address itself. A refused login is an error here (401: the
    // password; 403: access) unless `loginAsOther`, where it is Other for discovery to go on.
    TCalDavAddress Check(bool loginAsOther);
    // The task calendars reachable from the address.
    TCalDavFound Discover();

    int RequestCount() const { return m_client.RequestCount(); }

private:
    // The path of `href` when it is on this server (empty: elsewhere or none).
    QString OnThisServer(const QString &href) const;
    // PROPFIND Depth 0 of `path` following a few redirects on this server; the response for
    // it, or none (its status in `status`).
    bool DescribeOne(QString path, TDavResponse *response, long *status);
    void Remember(long status);
    QString TypedPath() const;

    TCalDavTarget m_target;
    TCalDavClient m_client;
    long m_refused = 0; // the last 401 or 403 seen
};

// What a PROPFIND response says a resource is, for messages ("an address book", ...).
QString CalDavWhatItIs(const TDavResponse &response);
TCalDavWhat CalDavWhatKindOf(const TDavResponse &response);
// A calendar collection that takes VTODO (no component set: every component).
bool CalDavTakesTasks(const TDavResponse &response);
