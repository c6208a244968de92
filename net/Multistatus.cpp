/*
 * Walks a WebDAV multistatus body once, token by token, and builds one TDavResponse per response
 * element. Plain text properties are read at their start tag, while container properties set a
 * mode that tells how their children are taken. What a propstat holds is kept aside until its end
 * tag, since its status may come after the properties, and is merged into the current response
 * only for a 2xx. Whether the reader is inside a response or a propstat decides what a status or
 * href belongs to.
 */
#include "net/Multistatus.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");

// A line without a second word, or with one that is not a number, gives 0, which ReadMultiStatus
// does not count as success.
long StatusOf(const QString &line)
{
    // "HTTP/1.1 200 OK"
    const QStringList parts = line.trimmed().split(u' ', Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts.at(1).toLong() : 0;
}

// Compares the namespace's URI and not its prefix, so "d:href" and "D:href" match alike when both
// prefixes are bound to "DAV:".
bool Is(const QXmlStreamReader &xml, const QString &ns, const char *name)
{
    return xml.namespaceUri() == ns && xml.name() == QLatin1String(name);
}

} // namespace

bool ReadMultiStatus(const QByteArray &body, TMultiStatus *status, QString *error)
{
    TMultiStatus &result = *status;
    // Drops what an earlier call left. After a failed read, the responses completed before the
    // error remain here.
    result = TMultiStatus();
    QXmlStreamReader xml(body);
    TDavResponse current;
    bool inResponse = false, inPropstat = false;
    long propstatStatus = 0;
    QString propEtag;
    QByteArray propData;
    bool propCollection = false;
    TDavResponse props; // the descriptive properties of the propstat being read
    enum class TIn { None, Types, Components, Principal, Homes } in = TIn::None;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (Is(xml, kDav, "response")) {
                current = TDavResponse();
                inResponse = true;
            } else if (inResponse && Is(xml, kDav, "propstat")) {
                inPropstat = true;
                // Stays 0 when the propstat carries no status; its properties are then dropped.
                propstatStatus = 0;
                propEtag.clear();
                propData.clear();
                propCollection = false;
                props = TDavResponse();
                in = TIn::None;
            } else if (inResponse && !inPropstat && Is(xml, kDav, "href")) {
                // readElementText also consumes the end tag, so the end-element branch below never
                // sees this element. A child element inside the text makes the reader fail, and
                // with it the whole call.
                current.Href = xml.readElementText().trimmed();
            } else if (inResponse && !inPropstat && Is(xml, kDav, "status")) {
                current.Status = StatusOf(xml.readElementText());
            } else if (inPropstat && Is(xml, kDav, "status")) {
                propstatStatus = StatusOf(xml.readElementText());
            } else if (inPropstat && Is(xml, kDav, "getetag")) {
                propEtag = xml.readElementText().trimmed();
            } else if (inPropstat && Is(xml, kCalDav, "calendar-data")) {
                propData = xml.readElementText().toUtf8();
            } else if (inPropstat && in == TIn::Types) {
                // Each start tag inside resourcetype lands here and is kept by local name,
                // whatever its namespace; only the DAV: "collection" marks a collection.
                props.Types << xml.name().toString();
                propCollection = propCollection || Is(xml, kDav, "collection");
            } else if (inPropstat && in == TIn::Components && Is(xml, kCalDav, "comp")) {
                props.Components << xml.attributes().value(QStringLiteral("name")).toString();
            } else if (inPropstat && Is(xml, kDav, "href")
                       && (in == TIn::Principal || in == TIn::Homes)) {
                const QString href = xml.readElementText().trimmed();
                if (in == TIn::Principal)
                    props.Principal = href;
                else
                    props.Homes << href;
            } else if (inPropstat && Is(xml, kDav, "resourcetype")) {
                in = TIn::Types;
            } else if (inPropstat && Is(xml, kCalDav, "supported-calendar-component-set")) {
                in = TIn::Components;
                // Set before any comp is read, so a set given empty still differs from one not
                // given.
                props.HasComponentSet = true;
            } else if (inPropstat && Is(xml, kDav, "current-user-principal")) {
                in = TIn::Principal;
            } else if (inPropstat && Is(xml, kCalDav, "calendar-home-set")) {
                in = TIn::Homes;
            } else if (inPropstat && Is(xml, kDav, "displayname")) {
                props.DisplayName = xml.readElementText().trimmed();
            } else if (!inResponse && Is(xml, kDav, "sync-token")) {
                result.SyncToken = xml.readElementText().trimmed();
            }
        } else if (xml.isEndElement()) {
            // Leaving the container ends its mode; otherwise a later href in the same propstat
            // would be taken as a principal or a home.
            if (Is(xml, kDav, "resourcetype")
                || Is(xml, kCalDav, "supported-calendar-component-set")
                || Is(xml, kDav, "current-user-principal")
                || Is(xml, kCalDav, "calendar-home-set")) {
                in = TIn::None;
            } else if (Is(xml, kDav, "propstat")) {
                inPropstat = false;
                // With one propstat at 200 and another at 404, only the first counts. Several 2xx
                // propstats add up: lists are appended, and a text is replaced only by one that is
                // not empty.
                if (propstatStatus >= 200 && propstatStatus < 300) {
                    if (!propEtag.isEmpty())
                        current.ETag = propEtag;
                    if (!propData.isEmpty())
                        current.Data = propData;
                    current.IsCollection = current.IsCollection || propCollection;
                    current.Types << props.Types;
                    if (!props.DisplayName.isEmpty())
                        current.DisplayName = props.DisplayName;
                    if (props.HasComponentSet) {
                        current.HasComponentSet = true;
                        current.Components << props.Components;
                    }
                    if (!props.Principal.isEmpty())
                        current.Principal = props.Principal;
                    current.Homes << props.Homes;
                }
            } else if (Is(xml, kDav, "response")) {
                inResponse = false;
                result.Responses << current;
            }
        }
    }
    // The loop also ends on a parse error, so only this check tells a complete body from a broken
    // one.
    if (xml.hasError()) {
        if (error)
            *error = xml.errorString();
        return false;
    }
    return true;
}
