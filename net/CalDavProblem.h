#pragma once

#include <QString>

// Why a CalDAV request or sync failed, as the user is told (the window words it from the
// catalogue). Every transport error and HTTP status is sorted into these kinds in one place
// (CalDavProblem.cpp).
enum class TCalDavProblemKind {
    None,
    NotSet,          // no address or no user name
    NoScheme,        // the address does not begin with http:// or https://; Detail: as typed
    NotHttps,        // http:// to another machine: the password would travel in clear
    NotFound,        // 404 or 410; Detail: the address
    NotTaskCalendar, // something else is there (What); Detail: the address
    BadLogin,        // 401
    NoRight,         // 403; Detail: the address
    Refused,         // the connection was refused; Detail: the server
    NoSuchHost,      // the host name is unknown; Detail: the server
    TimedOut,        // no answer in time; Detail: the server
    Untrusted,       // the certificate was not accepted; Detail: the server
    Moved,           // a redirect; Detail: the new address
    Cancelled,       // the sync was stopped (a quit)
    Other,           // anything else; Detail: the technical reason
};

// What an address that is no task calendar holds.
enum class TCalDavWhat {
    Unknown,
    Account,       // an account (principal) address
    AddressBook,   // a CardDAV address book
    EventCalendar, // a calendar that takes no tasks
    Collection,    // a WebDAV folder that is no calendar (a server's root, a calendar home)
    WebPage,       // no WebDAV resource at all: a web page or a file
};

struct TCalDavProblem {
    TCalDavProblem() = default;
    TCalDavProblem(TCalDavProblemKind kind, const QString &detail = QString(),
                   TCalDavWhat what = TCalDavWhat::Unknown)
        : Kind(kind), Detail(detail), What(what)
    {
    }

    TCalDavProblemKind Kind = TCalDavProblemKind::None;
    QString Detail;
    TCalDavWhat What = TCalDavWhat::Unknown;

    bool IsSet() const { return Kind != TCalDavProblemKind::None; }
    bool operator==(const TCalDavProblem &o) const
    {
        return Kind == o.Kind && Detail == o.Detail && What == o.What;
    }
};

// A transfer that ended without an answer: `curlCode` is libcurl's result, `reason` its words,
// `server` the host (and port) asked.
TCalDavProblem CalDavTransportProblem(int curlCode, const QString &reason, const QString &server);
// An answer with a status the request did not expect. `url` is the address asked (shown without
// a password), `location` the redirect's target resolved against it.
TCalDavProblem CalDavStatusProblem(long status, const QString &url, const QString &location);

// A line for the log: the kind's name and the detail ("Refused: 127.0.0.1:4000").
QString CalDavProblemForLog(const TCalDavProblem &problem);
