/*
 * Sorts libcurl results and HTTP statuses into problem kinds, and turns a problem into a log line.
 * Both sorting functions end in Other, with the technical reason as detail, so a failure they do
 * not know still gets reported. Addresses pass through one helper that drops the login before they
 * become a detail.
 */
#include "net/CalDavProblem.h"

#include <QUrl>

#include <curl/curl.h>

namespace {

QString Shown(const QString &url)
{
    return QUrl(url).toString(QUrl::RemoveUserInfo);
}

} // namespace

TCalDavProblem CalDavTransportProblem(int curlCode, const QString &reason, const QString &server)
{
    using K = TCalDavProblemKind;
    switch (CURLcode(curlCode)) {
    case CURLE_COULDNT_CONNECT:
    // A server that takes the connection but closes it without a byte counts as refused too.
    case CURLE_GOT_NOTHING: return {K::Refused, server, TCalDavWhat::Unknown};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return {K::NoSuchHost, server, TCalDavWhat::Unknown};
    case CURLE_OPERATION_TIMEDOUT: return {K::TimedOut, server, TCalDavWhat::Unknown};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return {K::Untrusted, server, TCalDavWhat::Unknown};
    // The transfer was stopped from our side, so there is no server to name.
    case CURLE_ABORTED_BY_CALLBACK: return {K::Cancelled, QString(), TCalDavWhat::Unknown};
    default: return {K::Other, reason, TCalDavWhat::Unknown};
    }
}

TCalDavProblem CalDavStatusProblem(long status, const QString &url, const QString &location)
{
    using K = TCalDavProblemKind;
    if (status == 401)
        return {K::BadLogin, QString(), TCalDavWhat::Unknown};
    if (status == 403)
        return {K::NoRight, Shown(url), TCalDavWhat::Unknown};
    if (status == 404 || status == 410)
        return {K::NotFound, Shown(url), TCalDavWhat::Unknown};
    if (status >= 300 && status < 400 && !location.isEmpty())
        return {K::Moved, Shown(QUrl(url).resolved(QUrl(location)).toString()),
                TCalDavWhat::Unknown};
    // A server that knows no WebDAV answers PROPFIND and REPORT with these: a web server.
    if (status == 405 || status == 501)
        return {K::NotTaskCalendar, Shown(url), TCalDavWhat::WebPage};
    return {K::Other, QStringLiteral("HTTP %1").arg(status), TCalDavWhat::Unknown};
}

QString CalDavProblemForLog(const TCalDavProblem &problem)
{
    // Indexed by the enum's value, so the order must match TCalDavProblemKind exactly: Refused is
    // 8 and picks the ninth name. A kind added there needs its name at the same place here, or the
    // lookup names the wrong kind or reads past the end.
    static const char *const names[] = {
        "None",     "NotSet",    "NoScheme", "NotHttps",   "NotFound", "NotTaskCalendar",
        "BadLogin", "NoRight",   "Refused",  "NoSuchHost", "TimedOut", "Untrusted",
        "Moved",    "Cancelled", "Other",
    };
    QString line = QString::fromLatin1(names[int(problem.Kind)]);
    if (!problem.Detail.isEmpty())
        line += QStringLiteral(": ") + problem.Detail;
    return line;
}
