#include "net/Multistatus.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {

const QString kDav = QStringLiteral("DAV:");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");

long StatusOf(const QString &line)
{
    // "HTTP/1.1 200 OK"
    const QStringList parts = line.trimmed().split(u' ', Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts.at(1).toLong() : 0;
}

bool Is(const QXmlStreamReader &xml, const QString &ns, const char *name)
{
    return xml.namespaceUri() == ns && xml.name() == QLatin1String(name);
}

} // namespace

bool ReadMultiStatus(const QByteArray &body, TMultiStatus *status, QString *error)
{
    TMultiStatus &result = *status;
    result = TMultiStatus();
    QXmlStreamReader xml(body);
    TDavResponse current;
    bool inResponse = false, inPropstat = false;
    long propstatStatus = 0;
    QString propEtag;
    QByteArray propData;
    bool propCollection = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (Is(xml, kDav, "response")) {
                current = TDavResponse();
                inResponse = true;
            } else if (inResponse && Is(xml, kDav, "propstat")) {
                inPropstat = true;
                propstatStatus = 0;
                propEtag.clear();
                propData.clear();
                propCollection = false;
            } else if (inResponse && !inPropstat && Is(xml, kDav, "href")) {
                current.Href = xml.readElementText().trimmed();
            } else if (inResponse && !inPropstat && Is(xml, kDav, "status")) {
                current.Status = StatusOf(xml.readElementText());
            } else if (inPropstat && Is(xml, kDav, "status")) {
                propstatStatus = StatusOf(xml.readElementText());
            } else if (inPropstat && Is(xml, kDav, "getetag")) {
                propEtag = xml.readElementText().trimmed();
            } else if (inPropstat && Is(xml, kCalDav, "calendar-data")) {
                propData = xml.readElementText().toUtf8();
            } else if (inPropstat && Is(xml, kDav, "collection")) {
                propCollection = true;
            } else if (!inResponse && Is(xml, kDav, "sync-token")) {
                result.SyncToken = xml.readElementText().trimmed();
            }
        } else if (xml.isEndElement()) {
            if (Is(xml, kDav, "propstat")) {
                inPropstat = false;
                if (propstatStatus >= 200 && propstatStatus < 300) {
                    if (!propEtag.isEmpty())
                        current.ETag = propEtag;
                    if (!propData.isEmpty())
                        current.Data = propData;
                    current.IsCollection = current.IsCollection || propCollection;
                }
            } else if (Is(xml, kDav, "response")) {
                inResponse = false;
                result.Responses << current;
            }
        }
    }
    if (xml.hasError()) {
        if (error)
            *error = xml.errorString();
        return false;
    }
    return true;
}
