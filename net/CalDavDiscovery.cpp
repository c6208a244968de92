/*
 * Finds out what a calendar address points to and, from an address that is not itself a task
 * calendar, searches the account for calendars that take tasks. Check describes just the typed
 * address. Discover goes from the typed address to the account, from there to its calendar homes
 * and then to their members, using the well-known address and the root when the typed one gives no
 * lead. All requests go through one TCalDavClient, and hrefs from answers pass OnThisServer first
 * so that the login stays with the server named. Refused logins are remembered on the way and
 * matter only if no home is found.
 */
#include "net/CalDavDiscovery.h"

#include <QUrl>

namespace {

// Redirects followed for one address; DescribeOne therefore sends at most four requests.
constexpr int kMaxRedirects = 3;

QString WithSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

bool SamePath(const QString &a, const QString &b)
{
    return WithSlash(QUrl(a).path(QUrl::FullyDecoded))
        == WithSlash(QUrl(b).path(QUrl::FullyDecoded));
}

// A stand-by name for calendars without a display name: "/dav/my%20tasks/" gives "my tasks". A
// path without any part, such as "/", is returned unchanged.
QString LastPart(const QString &path)
{
    const QStringList parts = QUrl(path).path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

// Builds the error without throwing it, so the throw stays visible at the caller.
ECalDavError Refused(long status, const QString &url)
{
    const TCalDavProblem problem = CalDavStatusProblem(status, url, QString());
    if (status == 401)
        return ECalDavError(QStringLiteral("the calendar server refused the user name or password "
                                           "(HTTP 401)"),
                            problem, 401);
    return ECalDavError(QStringLiteral("the calendar server refused access to %1 (HTTP %2)")
                            .arg(CalDavUrlForDisplay(url))
                            .arg(status),
                        problem, status);
}

} // namespace

bool CalDavTakesTasks(const TDavResponse &response)
{
    if (!response.Types.contains(QStringLiteral("calendar")))
        return false;
    // A calendar that does not state its components accepts all kinds, tasks included. One that
    // states only VEVENT is turned down.
    return !response.HasComponentSet
        || response.Components.contains(QStringLiteral("VTODO"), Qt::CaseInsensitive);
}

// The order of the tests matters, because a calendar or address book is also a collection and has
// to be recognised by its narrower type first. A calendar is reported as an event calendar without
// a look at its components, so callers rule out task calendars beforehand, as Check does.
TCalDavWhat CalDavWhatKindOf(const TDavResponse &response)
{
    const QStringList &types = response.Types;
    if (types.contains(QStringLiteral("calendar")))
        return TCalDavWhat::EventCalendar;
    if (types.contains(QStringLiteral("addressbook")))
        return TCalDavWhat::AddressBook;
    if (types.contains(QStringLiteral("principal")))
        return TCalDavWhat::Account;
    if (types.contains(QStringLiteral("collection")))
        return TCalDavWhat::Collection;
    return TCalDavWhat::WebPage;
}

// Keeps the same order of tests as CalDavWhatKindOf; the two must agree, since Check stores both
// results side by side.
QString CalDavWhatItIs(const TDavResponse &response)
{
    const QStringList &types = response.Types;
    if (types.contains(QStringLiteral("calendar"))) {
        if (CalDavTakesTasks(response))
            return QStringLiteral("a task calendar");
        return QStringLiteral("a calendar without tasks (it takes %1)")
            .arg(response.Components.join(QStringLiteral(", ")));
    }
    if (types.contains(QStringLiteral("addressbook")))
        return QStringLiteral("an address book");
    if (types.contains(QStringLiteral("principal")))
        return QStringLiteral("an account (principal) address");
    if (types.contains(QStringLiteral("collection")))
        return QStringLiteral("a collection that is not a calendar");
    return QStringLiteral("not a collection (a single resource or a web page)");
}

// Constructing the client checks the address, so a refused one throws here, before any request.
TCalDavDiscovery::TCalDavDiscovery(const TCalDavTarget &target, const TCalDavLimits &limits)
    : m_target(target), m_client(target, limits)
{
}

QString TCalDavDiscovery::TypedPath() const
{
    // As typed: "/.well-known/caldav/" is not the well-known address.
    const QString path = QUrl(m_target.Url).path(QUrl::FullyEncoded);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

void TCalDavDiscovery::Remember(long status)
{
    // Other statuses leave an earlier refusal in place, so a later 404 does not hide that the
    // login was turned down.
    if (status == 401 || status == 403)
        m_refused = status;
}

TCalDavAddress TCalDavDiscovery::Check(bool loginAsOther)
{
    const TCalDavDescription d = m_client.Describe(TypedPath(), 0);
    TCalDavAddress address;
    // A missing address shows either as a plain 404 or as a 207 whose first response says 404.
    if (d.Status == 404
        || (d.Status == 207 && !d.Responses.isEmpty() && d.Responses.first().Status == 404)) {
        address.Kind = TCalDavAddress::Missing;
        return address;
    }
    if (d.Status == 401 || d.Status == 403) {
        Remember(d.Status);
        // The caller chooses whether a refusal is an error or just one more description of the
        // address.
        if (!loginAsOther)
            throw Refused(d.Status, m_target.Url);
        address.What = QStringLiteral("an address the server refuses (HTTP %1)").arg(d.Status);
        address.Refused = d.Status;
        return address;
    }
    if (d.Status >= 300 && d.Status < 400) {
        address.What = QStringLiteral("a redirect to ") + d.Location;
        address.MovedTo = CalDavUrlForDisplay(
            QUrl(m_client.AddressOf(TypedPath())).resolved(QUrl(d.Location)).toString());
        return address;
    }
    if (d.Status != 207 || d.Responses.isEmpty()) {
        address.What = QStringLiteral("not a WebDAV collection (HTTP %1)").arg(d.Status);
        address.WhatKind = TCalDavWhat::WebPage;
        return address;
    }
    // At depth 0 the answer describes just the address itself, so the first response is taken as
    // its own.
    const TDavResponse &self = d.Responses.first();
    if (CalDavTakesTasks(self)) {
        address.Kind = TCalDavAddress::TaskCalendar;
        return address;
    }
    address.What = CalDavWhatItIs(self);
    address.WhatKind = CalDavWhatKindOf(self);
    return address;
}

// Reduces an href to its path on the server of the typed address, and gives an empty string for
// anything that cannot be used there. Callers have to skip empty results.
QString TCalDavDiscovery::OnThisServer(const QString &href) const
{
    if (href.isEmpty())
        return QString();
    const QUrl url(href);
    // Without a scheme only a path from the root is accepted; a bare name has no known base here.
    if (url.isRelative())
        return url.path(QUrl::FullyEncoded).startsWith(u'/') ? url.path(QUrl::FullyEncoded)
                                                             : QString();
    const QUrl here(m_target.Url);
    if (url.scheme().compare(here.scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(here.host(), Qt::CaseInsensitive) != 0
        || url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
            != here.port(here.scheme() == QLatin1String("https") ? 443 : 80))
        return QString(); // the password does not go to another server
    return url.path(QUrl::FullyEncoded);
}

// Describes one address and follows redirects within this server. The response is written only
// when the result is true; the status is that of the last request either way.
bool TCalDavDiscovery::DescribeOne(QString path, TDavResponse *response, long *status)
{
    for (int redirect = 0; redirect <= kMaxRedirects; ++redirect) {
        const TCalDavDescription d = m_client.Describe(path, 0);
        *status = d.Status;
        Remember(d.Status);
        if (d.Status >= 300 && d.Status < 400) {
            // Resolved first, because the Location may be relative, then checked, so a redirect to
            // another server ends the search for this address.
            path = OnThisServer(
                QUrl(m_client.AddressOf(path)).resolved(QUrl(d.Location)).toString());
            if (path.isEmpty())
                return false;
            continue;
        }
        if (d.Status != 207 || d.Responses.isEmpty() || d.Responses.first().Status == 404)
            return false;
        *response = d.Responses.first();
        return true;
    }
    return false;
}

TCalDavFound TCalDavDiscovery::Discover()
{
    TCalDavFound found;
    QStringList homes;
    QString principal;
    // Collects leads from one response: each home once, in the order found, and the first
    // principal that lies on this server.
    const auto look = [&](const TDavResponse &r) {
        for (const QString &home : r.Homes) {
            const QString path = OnThisServer(home);
            if (!path.isEmpty() && !homes.contains(path))
                homes << path;
        }
        if (principal.isEmpty())
            principal = OnThisServer(r.Principal);
    };

    const QString start = TypedPath();
    TDavResponse r;
    long status = 0;
    if (DescribeOne(start, &r, &status)) {
        // A typed address that is already a task calendar ends the search, and other calendars of
        // the account are not looked for.
        if (CalDavTakesTasks(r)) {
            found.Calendars
                << TCalDavCalendar{r.DisplayName.isEmpty() ? LastPart(start) : r.DisplayName,
                                   m_client.AddressOf(start)};
            return found;
        }
        look(r);
    }
    // Where the address says nothing of the account: the well-known address, then the root.
    for (const QString &entry : {QStringLiteral("/.well-known/caldav"), QStringLiteral("/")}) {
        // One lead is enough, so the second address is asked only if the first gave neither a home
        // nor a principal.
        if (!homes.isEmpty() || !principal.isEmpty())
            break;
        if (DescribeOne(entry, &r, &status))
            look(r);
    }
    // The principal is only a step towards the homes and is not asked when these are known
    // already.
    if (homes.isEmpty() && !principal.isEmpty() && DescribeOne(principal, &r, &status))
        look(r);
    if (homes.isEmpty()) {
        // Only now does a refusal count: without it, an empty result means that the server
        // answered but named no calendars.
        if (m_refused)
            throw Refused(m_refused, m_target.Url);
        return found;
    }
    found.Home = m_client.AddressOf(homes.first());
    for (const QString &home : homes) {
        // Depth 1 brings the home and its direct members. Any status other than 207 leaves the
        // responses empty, so that home adds nothing and the next one is still read.
        const TCalDavDescription d = m_client.Describe(home, 1);
        Remember(d.Status);
        for (const TDavResponse &member : d.Responses) {
            const QString path = OnThisServer(member.Href);
            // The home appears in its own listing and is left out, as are members on other
            // servers, missing ones and calendars without tasks.
            if (path.isEmpty() || SamePath(path, home) || member.Status == 404
                || !CalDavTakesTasks(member))
                continue;
            found.Calendars << TCalDavCalendar{member.DisplayName.isEmpty() ? LastPart(path)
                                                                            : member.DisplayName,
                                               m_client.AddressOf(WithSlash(path))};
        }
    }
    return found;
}
