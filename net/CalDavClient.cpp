/*
 * Sends WebDAV and CalDAV requests over libcurl and turns the answers into listings, resources and
 * write results. The querying methods build their XML with a TBody, hand it to Request, judge the
 * HTTP status that comes back and, for a 207, read the body through ParseMultiStatus. Request runs
 * the transfers: it checks cancellation and the deadline, sets the curl options afresh and throws
 * on transport errors and, unless told otherwise, on refused logins. The constructor has to accept
 * the address before anything is sent, because each request carries the user name and password.
 */
#include "net/CalDavClient.h"

#include "net/Multistatus.h"
#include "net/NetConfig.h"

#include <QUrl>
#include <QXmlStreamWriter>

#include <curl/curl.h>

namespace {

// Not a member, so one setting holds for every client in the process; atomic, so it can be changed
// while a client works on another thread.
std::atomic_bool g_hideSyncCollection{false};

const QString kDav = QStringLiteral("DAV:");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
// In bytes this is 67108864; Request throws when an answer goes beyond it.
constexpr qint64 kMaxBody = 64 * 1024 * 1024;
// With this size 250 hrefs go out as three reports of 100, 100 and 50.
constexpr int kMultiGetBatch = 100;

// ---- the multistatus answer ----

TMultiStatus ParseMultiStatus(const QByteArray &body)
{
    TMultiStatus result;
    QString error;
    // An unreadable body becomes an ECalDavError, so callers handle one kind of failure and never
    // get a half-read result.
    if (!ReadMultiStatus(body, &result, &error))
        throw ECalDavError(QStringLiteral("unreadable WebDAV answer: ") + error);
    return result;
}

// ---- request bodies ----

class TBody
{
public:
    // No element is open yet, so the writer holds both prefixes back and declares them on the root
    // element that the caller starts next. Every body can then write its elements by namespace
    // alone.
    TBody() : m_xml(&m_bytes)
    {
        m_xml.writeStartDocument();
        m_xml.writeNamespace(kDav, QStringLiteral("d"));
        m_xml.writeNamespace(kCalDav, QStringLiteral("c"));
    }
    QXmlStreamWriter &xml() { return m_xml; }
    QByteArray Take()
    {
        // Ending the document also closes elements still open, so this has to be the last call on
        // the writer.
        m_xml.writeEndDocument();
        return m_bytes;
    }

private:
    // Must stay declared before m_xml: the writer is built on the address of this array, and
    // members are constructed in the order of their declaration.
    QByteArray m_bytes;
    QXmlStreamWriter m_xml;
};

// Serves both the existence check and the full listing; only the Depth header differs. The
// resource type is asked for so that ListByPropfind can leave out nested collections, which are
// not calendar objects.
QByteArray PropfindBody()
{
    TBody body;
    QXmlStreamWriter &x = body.xml();
    x.writeStartElement(kDav, QStringLiteral("propfind"));
    x.writeStartElement(kDav, QStringLiteral("prop"));
    x.writeEmptyElement(kDav, QStringLiteral("getetag"));
    x.writeEmptyElement(kDav, QStringLiteral("resourcetype"));
    x.writeEndElement();
    x.writeEndElement();
    return body.Take();
}

// The first three properties tell whether an address is a calendar that takes tasks and what to
// call it. The last two let discovery move on from an address that is not one: to the account, and
// from there to the collections holding its calendars.
QByteArray DescribeBody()
{
    TBody body;
    QXmlStreamWriter &x = body.xml();
    x.writeStartElement(kDav, QStringLiteral("propfind"));
    x.writeStartElement(kDav, QStringLiteral("prop"));
    x.writeEmptyElement(kDav, QStringLiteral("resourcetype"));
    x.writeEmptyElement(kDav, QStringLiteral("displayname"));
    x.writeEmptyElement(kCalDav, QStringLiteral("supported-calendar-component-set"));
    x.writeEmptyElement(kDav, QStringLiteral("current-user-principal"));
    x.writeEmptyElement(kCalDav, QStringLiteral("calendar-home-set"));
    x.writeEndElement();
    x.writeEndElement();
    return body.Take();
}

// An empty token still writes the sync-token element, only without content, which is how the
// protocol asks for a first, full report. Level 1 limits the report to direct members of the
// collection.
QByteArray SyncCollectionBody(const QString &token)
{
    TBody body;
    QXmlStreamWriter &x = body.xml();
    x.writeStartElement(kDav, QStringLiteral("sync-collection"));
    x.writeTextElement(kDav, QStringLiteral("sync-token"), token);
    x.writeTextElement(kDav, QStringLiteral("sync-level"), QStringLiteral("1"));
    x.writeStartElement(kDav, QStringLiteral("prop"));
    x.writeEmptyElement(kDav, QStringLiteral("getetag"));
    x.writeEndElement();
    x.writeEndElement();
    return body.Take();
}

// The properties come first and the hrefs after them, as the report's schema orders them. The
// writer escapes the text, so an href holding an ampersand still gives well-formed XML.
QByteArray MultiGetBody(const QStringList &hrefs)
{
    TBody body;
    QXmlStreamWriter &x = body.xml();
    x.writeStartElement(kCalDav, QStringLiteral("calendar-multiget"));
    x.writeStartElement(kDav, QStringLiteral("prop"));
    x.writeEmptyElement(kDav, QStringLiteral("getetag"));
    x.writeEmptyElement(kCalDav, QStringLiteral("calendar-data"));
    x.writeEndElement();
    for (const QString &href : hrefs)
        x.writeTextElement(kDav, QStringLiteral("href"), href);
    x.writeEndElement();
    return body.Take();
}

// Naming VTODO as the only component asks the server for a calendar that holds tasks and no
// events.
QByteArray MkCalendarBody(const QString &displayName)
{
    TBody body;
    QXmlStreamWriter &x = body.xml();
    x.writeStartElement(kCalDav, QStringLiteral("mkcalendar"));
    x.writeStartElement(kDav, QStringLiteral("set"));
    x.writeStartElement(kDav, QStringLiteral("prop"));
    x.writeTextElement(kDav, QStringLiteral("displayname"), displayName);
    x.writeStartElement(kCalDav, QStringLiteral("supported-calendar-component-set"));
    x.writeEmptyElement(kCalDav, QStringLiteral("comp"));
    // After writeEmptyElement the tag still accepts attributes until the next element is written,
    // so this lands on comp, which needs no end element of its own. The four ends below close the
    // component set, prop, set and mkcalendar.
    x.writeAttribute(QStringLiteral("name"), QStringLiteral("VTODO"));
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();
    return body.Take();
}

// ---- curl callbacks ----

struct THeaders {
    QString ETag;
    QString Location;
};

// libcurl calls this once for each complete header line; the data has no terminating NUL, hence
// the explicit length. Names are matched on a lower-case copy because header names ignore case,
// while values are cut from the original line, since the case of an ETag matters.
size_t ReadHeader(char *data, size_t size, size_t count, void *userData)
{
    auto *headers = static_cast<THeaders *>(userData);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    const QByteArray lower = line.toLower();
    if (line.startsWith("HTTP/"))
        *headers = THeaders(); // a new answer (after a 100 Continue)
    else if (lower.startsWith("etag:"))
        headers->ETag = QString::fromLatin1(line.mid(5).trimmed());
    else if (lower.startsWith("location:"))
        headers->Location = QString::fromUtf8(line.mid(9).trimmed());
    // Any other number than the one received would make libcurl end the transfer with an error.
    return bytes;
}

// Ends a running request once the sync is cancelled.
int CheckCancel(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // libcurl calls this repeatedly during a transfer, and a result other than zero aborts it.
    // Request then sees an error code and throws.
    const auto *cancel = static_cast<const std::atomic_bool *>(userData);
    return cancel && *cancel ? 1 : 0;
}

// Decides whether plain HTTP is acceptable, so it goes by the written host alone and looks nothing
// up.
bool IsLoopback(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    if (host == QLatin1String("::1"))
        return true;
    // 127.0.0.0/8
    const QStringList parts = host.split(u'.');
    // Exactly four parts are required, so the short form 127.1 is refused although some systems
    // accept it as an address.
    if (parts.size() != 4 || parts.at(0) != QLatin1String("127"))
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return false;
    }
    return true;
}

QString PathOf(const QString &href)
{
    // Servers write hrefs either as paths or as whole URLs, with or without escapes.
    return QUrl(href).path(QUrl::FullyDecoded);
}

// Collections are named with or without the final slash, so both sides of a comparison need it
// added.
QString WithSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

} // namespace

QString CalDavUrlForDisplay(const QString &url)
{
    return QUrl(url).toString(QUrl::RemoveUserInfo);
}

void TCalDavClient::HideSyncCollectionForTesting(bool hide)
{
    g_hideSyncCollection = hide;
}

void TCalDavClient::CheckTarget(const TCalDavTarget &target)
{
    // Strict parsing reports a malformed address as invalid instead of repairing it, so the user
    // hears about it.
    const QUrl url(target.Url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
    if (!url.isValid() || url.host().isEmpty() || !web) {
        // "example.org/dav" reads as a path, "example.org:8443/dav" as a scheme or not at all:
        // each names what was typed, without a user name or password written into it.
        const QString typed = url.isValid() && !url.host().isEmpty()
            ? CalDavUrlForDisplay(target.Url)
            : target.Url.trimmed().section(u'@', -1);
        throw ECalDavError(QStringLiteral("not a calendar address: \"%1\"").arg(typed),
                           TCalDavProblem{TCalDavProblemKind::NoScheme, typed});
    }
    if (scheme == QLatin1String("https"))
        return;
    if (IsLoopback(url.host()))
        return;
    throw ECalDavError(QStringLiteral("the calendar address must begin with https:// (the "
                                      "password would travel in clear)"),
                       TCalDavProblem{TCalDavProblemKind::NotHttps,
                                      CalDavUrlForDisplay(target.Url)});
}

TCalDavClient::TCalDavClient(const TCalDavTarget &target, const TCalDavLimits &limits)
    : m_target(target), m_limits(limits)
{
    // Comes before the handle is made, so no client exists for a refused address, and Request can
    // rely on the check when it adds the login.
    CheckTarget(target);
    // The slash matters when relative hrefs are resolved: against "/dav/cal/" the name "x.ics"
    // gives "/dav/cal/x.ics", but against "/dav/cal" it would give "/dav/x.ics".
    m_collectionPath = WithSlash(QUrl(target.Url).path(QUrl::FullyEncoded));
    m_curl = NewCurlEasy();
    if (!m_curl)
        throw ECalDavError(QStringLiteral("cannot create an HTTP client"));
}

QString TCalDavClient::UrlOf(const QString &href) const
{
    QUrl base(m_target.Url);
    // The stored path is already percent-encoded. Tolerant mode keeps its escapes, whereas the
    // default mode would encode the percent sign again and turn "%20" into "%2520".
    base.setPath(m_collectionPath, QUrl::TolerantMode);
    if (href.isEmpty())
        return base.toString(QUrl::FullyEncoded);
    // An href that starts with a slash replaces the whole path, and a bare name is appended to the
    // collection's path.
    return base.resolved(QUrl(href)).toString(QUrl::FullyEncoded);
}

QString TCalDavClient::Server() const
{
    const QUrl url(m_target.Url);
    // QUrl gives -1 where the address names no port, and then the host stands alone.
    return url.port() > 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
}

TCalDavProblem TCalDavClient::StatusProblem(const TAnswer &answer, const QString &href) const
{
    return CalDavStatusProblem(answer.Status, UrlOf(href), answer.Location);
}

// Sends one request and returns its answer whatever the status, except that a refused login throws
// unless loginAsAnswer is set. Judging the other statuses is left to the caller, because a 404 or
// 412 means something different to each method.
TCalDavClient::TAnswer TCalDavClient::Request(const QByteArray &method, const QString &href,
                                              const QByteArray &body,
                                              const QList<QByteArray> &headers, bool loginAsAnswer)
{
    // Also tested here, not only in CheckCancel, so that a loop such as the one in MultiGet stops
    // before it opens the next request.
    if (m_limits.Cancel && *m_limits.Cancel)
        throw ECalDavError(QStringLiteral("cancelled"),
                           TCalDavProblem{TCalDavProblemKind::Cancelled});
    long timeoutMs = m_limits.RequestTimeoutMs;
    // The shorter of the two limits wins: with 1500 ms left and a request limit of 30000 ms, the
    // request gets 1500 ms.
    if (m_limits.Deadline != std::chrono::steady_clock::time_point::max()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              m_limits.Deadline - std::chrono::steady_clock::now())
                              .count();
        // Less than a whole millisecond is rounded down to 0 and ends here too. That value must
        // not reach curl, which takes a time-out of 0 as no time-out at all.
        if (left <= 0)
            throw ECalDavError(QStringLiteral("time-out: the sync did not end in time"),
                               TCalDavProblem{TCalDavProblemKind::TimedOut, Server()});
        timeoutMs = std::min<long>(timeoutMs, long(left));
    }
    // Counted before the transfer, so requests that fail on the way are included, while those
    // stopped by the checks above are not.
    ++m_requests;
    CURL *h = m_curl.get();
    // The reset clears every option of the previous request, such as upload mode and its body,
    // which is why all options are set again below.
    curl_easy_reset(h); // keeps the open connection
    const QByteArray url = UrlOf(href).toUtf8();
    const QByteArray user = m_target.User.toUtf8();
    const QByteArray password = m_target.Password.toUtf8();
    const QByteArray caFile = TrustedCaFile().toUtf8();
    // libcurl keeps only a pointer to this buffer, as it does for the header list and the received
    // headers, so they have to live until the transfer has ended.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    TCurlBodySink sink;
    sink.maxBytes = kMaxBody;
    TAnswer answer;
    THeaders received;
    TCurlBodySource source{&body, 0};

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, because CheckTarget has judged only the address given. A 3xx
    // comes back as a status with its Location, and the caller decides.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for time-outs, which would not work well in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_limits.ConnectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    // The first option checks the certificate chain, the second that the certificate was issued
    // for this host; either alone would accept a wrong server.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // With an empty path libcurl stays with its own default certificates.
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    if (m_limits.Cancel) {
        // Progress calls are off by default, and without this line CheckCancel would never run.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, m_limits.Cancel);
    }
    // Basic authentication: CheckTarget let plain HTTP through only to this machine itself.
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
    // PUT is named separately so that an empty body still goes out as an upload of length 0. Other
    // methods without a body, such as DELETE, skip the upload.
    if (method == "PUT" || !body.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        source.AttachTo(h);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.size()));
        // Upload mode by itself means PUT; the custom name makes the same transfer a PROPFIND,
        // REPORT or MKCALENDAR.
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.constData());
    }
    curl_slist *list = nullptr;
    for (const QByteArray &header : headers)
        list = curl_slist_append(list, header.constData());
    // A header name with nothing after the colon tells libcurl to leave out the header it would
    // add itself.
    list = curl_slist_append(list, "Expect:"); // no 100-continue round trip
    // Takes over the list after the last append, since appending can change its head. It is freed
    // on each way out, including the throws below.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>
        headerList(list, &curl_slist_free_all);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    sink.AttachTo(h);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ReadHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &received);

    const CURLcode rc = curl_easy_perform(h);
    // Tested before the result code, so that an oversized answer is reported by its size and not
    // by whatever error the transfer ended with.
    if (sink.tooLarge)
        throw ECalDavError(QStringLiteral("answer larger than %1 bytes").arg(kMaxBody));
    if (rc != CURLE_OK) {
        // The buffer holds the more detailed text but may be left empty, in which case the general
        // text for the code is used.
        const QString reason = errorBuffer[0] ? QString::fromUtf8(errorBuffer).trimmed()
                                              : QString::fromUtf8(curl_easy_strerror(rc));
        throw ECalDavError(QString::fromLatin1(method) + QStringLiteral(": ") + reason,
                           CalDavTransportProblem(int(rc), reason, Server()));
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.Status);
    answer.Body = std::move(sink.bytes);
    answer.ETag = received.ETag;
    answer.Location = received.Location;
    if (loginAsAnswer)
        return answer;
    // A 403 to a REPORT is passed on, because servers also use it to refuse a sync token that is
    // no longer valid. SyncCollection then treats it as an expired token instead of a wrong
    // password.
    if (answer.Status == 401 || (answer.Status == 403 && method != "REPORT"))
        throw ECalDavError(QStringLiteral("the calendar server refused the user name or password "
                                          "(HTTP %1)")
                               .arg(answer.Status),
                           CalDavStatusProblem(answer.Status, UrlOf(href), QString()),
                           answer.Status);
    return answer;
}

namespace {

// Some servers answer a PROPFIND of a missing collection with a multistatus whose one response
// says 404.
bool SaysMissing(const TMultiStatus &status, const QString &collectionPath)
{
    // Compared decoded and with a slash on both sides, so "/cal" in the answer matches the
    // collection "/cal/". A 404 for any other href does not count.
    const QString self = WithSlash(PathOf(collectionPath));
    for (const TDavResponse &r : status.Responses) {
        if (WithSlash(PathOf(r.Href)) == self && r.Status == 404)
            return true;
    }
    return false;
}

} // namespace

bool TCalDavClient::CollectionExists()
{
    const TAnswer a = Request("PROPFIND", QString(), PropfindBody(),
                              {"Depth: 0", "Content-Type: application/xml; charset=utf-8"});
    if (a.Status == 404)
        return false;
    if (a.Status != 207)
        throw ECalDavError(QStringLiteral("PROPFIND: HTTP %1").arg(a.Status),
                           StatusProblem(a, QString()), a.Status);
    // A 207 alone is not proof that the collection exists, so the statuses inside it are read as
    // well.
    return !SaysMissing(ParseMultiStatus(a.Body), m_collectionPath);
}

TCalDavDescription TCalDavClient::Describe(const QString &href, int depth)
{
    // Any depth other than 0 is sent as 1, so a whole tree is never requested. The last argument
    // lets discovery see 401 and 403 and try another address.
    const TAnswer a = Request("PROPFIND", href, DescribeBody(),
                              {depth == 0 ? QByteArray("Depth: 0") : QByteArray("Depth: 1"),
                               "Content-Type: application/xml; charset=utf-8"},
                              true);
    TCalDavDescription description;
    description.Status = a.Status;
    description.Location = a.Location;
    // With any other status the response list stays empty, so callers can loop over it without a
    // check.
    if (a.Status == 207)
        description.Responses = ParseMultiStatus(a.Body).Responses;
    return description;
}

QString TCalDavClient::AddressOf(const QString &href) const
{
    // UrlOf keeps a login written into the address, so it is removed here, while the escapes stay
    // and the result can be used as an address again.
    return QUrl(UrlOf(href)).toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
}

void TCalDavClient::MakeCalendar(const QString &displayName)
{
    const TAnswer a = Request("MKCALENDAR", QString(), MkCalendarBody(displayName),
                              {"Content-Type: application/xml; charset=utf-8"});
    // Any 2xx counts as created. An existing collection is not handled specially: the server's
    // refusal ends as an error.
    if (a.Status < 200 || a.Status > 299)
        throw ECalDavError(QStringLiteral("MKCALENDAR: HTTP %1").arg(a.Status),
                           StatusProblem(a, QString()), a.Status);
}

TCalDavListing TCalDavClient::ListByPropfind()
{
    const TAnswer a = Request("PROPFIND", QString(), PropfindBody(),
                              {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
    // Uses its own exception type so that a caller can tell a missing collection from an empty
    // one, where reading an empty listing as deletions would be right.
    if (a.Status == 404)
        throw ECalDavMissing(QStringLiteral("the calendar collection does not exist"),
                             StatusProblem(TAnswer{404, {}, {}, {}}, QString()), 404);
    if (a.Status != 207)
        throw ECalDavError(QStringLiteral("PROPFIND: HTTP %1").arg(a.Status),
                           StatusProblem(a, QString()), a.Status);
    const TMultiStatus status = ParseMultiStatus(a.Body);
    // Here the HTTP status was 207, so an answer with 404 is made up to give the same problem as a
    // plain 404.
    if (SaysMissing(status, m_collectionPath))
        throw ECalDavMissing(QStringLiteral("the calendar collection does not exist"),
                             StatusProblem(TAnswer{404, {}, {}, {}}, QString()), 404);
    TCalDavListing listing;
    const QString self = PathOf(m_collectionPath);
    for (const TDavResponse &r : status.Responses) {
        // This test has to come first. A 507 on the collection means the results were cut short,
        // and the tests below would drop that response as a collection or list it as a member
        // without an ETag.
        if (WithSlash(PathOf(r.Href)) == self) {
            if (r.Status == 507)
                listing.Complete = false;
            continue;
        }
        if (r.IsCollection)
            continue;
        // Such a member exists but its version is unknown. It is kept apart, and the listing is
        // marked incomplete so that absence from the entries is not read as deletion.
        if (r.ETag.isEmpty()) {
            listing.WithoutETag << r.Href;
            listing.Complete = false;
            continue;
        }
        listing.Entries << TCalDavEntry{r.Href, r.ETag, false};
    }
    return listing;
}

std::optional<TCalDavListing> TCalDavClient::SyncCollection(const QString &token,
                                                            bool *tokenExpired)
{
    *tokenExpired = false;
    // The same result as for a server without the report, so callers fall back along their normal
    // path.
    if (g_hideSyncCollection)
        return std::nullopt;
    const TAnswer a = Request("REPORT", QString(), SyncCollectionBody(token),
                              {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
    if (a.Status == 404)
        throw ECalDavMissing(QStringLiteral("the calendar collection does not exist"),
                             StatusProblem(TAnswer{404, {}, {}, {}}, QString()), 404);
    // A 401 does not get this far, because Request throws on it.
    if (a.Status != 207) {
        // A token this server gave is no longer taken, whatever the answer says (some servers
        // answer an unknown token with a 500): the listing starts again from none.
        if (!token.isEmpty()) {
            *tokenExpired = true;
            return std::nullopt;
        }
        return std::nullopt; // the report is not offered here
    }
    const TMultiStatus status = ParseMultiStatus(a.Body);
    if (status.SyncToken.isEmpty())
        return std::nullopt;
    TCalDavListing listing;
    // Without a token the report names every member; with one it names changes only, and a member
    // that is absent has simply not changed.
    listing.Full = token.isEmpty();
    listing.SyncToken = status.SyncToken;
    const QString self = PathOf(m_collectionPath);
    for (const TDavResponse &r : status.Responses) {
        if (WithSlash(PathOf(r.Href)) == self) {
            if (r.Status == 507)
                listing.Complete = false;
            continue;
        }
        if (r.IsCollection)
            continue;
        // In a report a 404 on a member says that it was removed. It carries no ETag, so testing
        // the ETag first would count it as unknown.
        if (r.Status == 404) {
            listing.Entries << TCalDavEntry{r.Href, QString(), true};
        } else if (!r.ETag.isEmpty()) {
            listing.Entries << TCalDavEntry{r.Href, r.ETag, false};
        } else {
            listing.WithoutETag << r.Href;
            listing.Complete = false;
        }
    }
    return listing;
}

QVector<TCalDavResource> TCalDavClient::MultiGet(const QStringList &hrefs,
                                                 QHash<QString, QString> *failed)
{
    QVector<TCalDavResource> resources;
    // An empty list sends no request and gives an empty result. An error on one batch throws and
    // gives up what earlier batches brought.
    for (qsizetype first = 0; first < hrefs.size(); first += kMultiGetBatch) {
        const QStringList batch = hrefs.mid(first, kMultiGetBatch);
        const TAnswer a = Request("REPORT", QString(), MultiGetBody(batch),
                                  {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
        if (a.Status == 404)
            throw ECalDavMissing(QStringLiteral("the calendar collection does not exist"),
                                 StatusProblem(TAnswer{404, {}, {}, {}}, QString()), 404);
        if (a.Status != 207)
            throw ECalDavError(QStringLiteral("calendar-multiget: HTTP %1").arg(a.Status),
                               StatusProblem(a, QString()), a.Status);
        for (const TDavResponse &r : ParseMultiStatus(a.Body).Responses) {
            // An error on one resource does not stop the rest. 404 and 410 are not recorded as
            // failures, since they say that the resource is gone.
            if (r.Status >= 400 && r.Status != 404 && r.Status != 410) {
                if (failed)
                    failed->insert(r.Href, QStringLiteral("HTTP %1").arg(r.Status));
                continue;
            }
            // Without an ETag the data could not be tied to a version for a later conditional
            // write, so it is left out.
            if (r.Status == 404 || r.ETag.isEmpty())
                continue;
            resources << TCalDavResource{r.Href, r.ETag, r.Data};
        }
    }
    return resources;
}

TCalDavPut TCalDavClient::Put(const QString &href, const QByteArray &ics, const QString &etag)
{
    // The condition guards against overwriting: a new resource is written only if nothing has that
    // name, an existing one only if its ETag is still the given one. Latin-1 matches the way
    // ReadHeader decodes ETags, so the bytes go back as they came.
    const QByteArray condition = etag.isEmpty() ? QByteArray("If-None-Match: *")
                                                : "If-Match: " + etag.toLatin1();
    const TAnswer a = Request("PUT", href, ics,
                              {"Content-Type: text/calendar; charset=utf-8", condition});
    TCalDavPut put;
    // An expected outcome of a conditional write, so it is returned as a result and not thrown.
    if (a.Status == 412) {
        put.Result = TCalDavWriteResult::PreconditionFailed;
        return put;
    }
    if (a.Status < 200 || a.Status > 299)
        throw ECalDavError(QStringLiteral("PUT %1: HTTP %2").arg(href).arg(a.Status),
                           StatusProblem(a, href), a.Status);
    // Stays empty when the server sent no ETag with its answer; the new version is then not known
    // from this call.
    put.ETag = a.ETag;
    return put;
}

TCalDavWriteResult TCalDavClient::Delete(const QString &href, const QString &etag)
{
    const TAnswer a = Request("DELETE", href, QByteArray(), {"If-Match: " + etag.toLatin1()});
    if (a.Status == 412)
        return TCalDavWriteResult::PreconditionFailed;
    // The resource is already gone, which is what the caller wanted, but it is told apart from a
    // deletion done here.
    if (a.Status == 404)
        return TCalDavWriteResult::Gone;
    if (a.Status < 200 || a.Status > 299)
        throw ECalDavError(QStringLiteral("DELETE %1: HTTP %2").arg(href).arg(a.Status),
                           StatusProblem(a, href), a.Status);
    return TCalDavWriteResult::Done;
}
