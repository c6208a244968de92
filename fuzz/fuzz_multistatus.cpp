// A calendar server's multistatus answer (PROPFIND, sync-collection, calendar-multiget): what the
// reader takes from any body, written back as a plain multistatus, reads back the same.
#include "fuzz/FuzzSupport.h"

#include "net/Multistatus.h"

#include <QXmlStreamWriter>

namespace {

// Write declares the prefixes d and c for these same URIs, so elements named with either constant
// come out as d: or c: names.
const QString kDav = QStringLiteral("DAV:");
const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");

// A text element. A carriage return goes as a character reference: written as it is, the reader
// would turn CR LF into LF, as XML wants.
void WriteText(QXmlStreamWriter &xml, const QString &ns, const char *name, const QString &text)
{
    xml.writeStartElement(ns, QLatin1String(name));
    const QStringList pieces = text.split(u'\r');
    // "a\r\nb" splits into "a" and "\nb" and goes out as a, &#13;, line feed, b. An empty text
    // still gives one empty piece, so the element is written with nothing in it.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        xml.writeCharacters(pieces.at(i));
    }
    xml.writeEndElement();
}

QByteArray Write(const TMultiStatus &status)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeNamespace(kDav, QStringLiteral("d"));
    xml.writeNamespace(kCalDav, QStringLiteral("c"));
    xml.writeStartElement(kDav, QStringLiteral("multistatus"));
    for (const TDavResponse &r : status.Responses) {
        xml.writeStartElement(kDav, QStringLiteral("response"));
        WriteText(xml, kDav, "href", r.Href);
        // 0 means the response has no status of its own, so no element is written. 404 gives
        // "HTTP/1.1 404 Whatever": only the number has to survive.
        if (r.Status != 0)
            xml.writeTextElement(kDav, QStringLiteral("status"),
                                 QStringLiteral("HTTP/1.1 %1 Whatever").arg(r.Status));
        xml.writeStartElement(kDav, QStringLiteral("propstat"));
        xml.writeStartElement(kDav, QStringLiteral("prop"));
        WriteText(xml, kDav, "getetag", r.ETag);
        // Data holds bytes and passes through QString here, which is lossless only for valid
        // UTF-8; the caller checks that before writing.
        WriteText(xml, kCalDav, "calendar-data", QString::fromUtf8(r.Data));
        xml.writeStartElement(kDav, QStringLiteral("resourcetype"));
        if (r.IsCollection)
            xml.writeEmptyElement(kDav, QStringLiteral("collection"));
        xml.writeEndElement();
        xml.writeEndElement();
        // This status belongs to the propstat. If it were read as the response's own, a Status of
        // 0 would come back as 200 and Same would fail.
        xml.writeTextElement(kDav, QStringLiteral("status"), QStringLiteral("HTTP/1.1 200 OK"));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    WriteText(xml, kDav, "sync-token", status.SyncToken);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// Compares the fields that Write puts out for a response; a new field needs adding in both places
// to be covered.
bool Same(const TDavResponse &a, const TDavResponse &b)
{
    return a.Href == b.Href && a.Status == b.Status && a.ETag == b.ETag && a.Data == b.Data
        && a.IsCollection == b.IsCollection;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    TMultiStatus status;
    QString error;
    // A refused body is an accepted outcome, provided the reader says why.
    if (!ReadMultiStatus(body, &status, &error)) {
        FUZZ_CHECK(!error.isEmpty(), QString::fromUtf8(body));
        return 0;
    }
    for (const TDavResponse &r : status.Responses) {
        FUZZ_CHECK(r.Href == r.Href.trimmed() && r.ETag == r.ETag.trimmed(), r.Href + r.ETag);
        // Invalid bytes would decode to U+FFFD and encode back differently.
        FUZZ_CHECK(QString::fromUtf8(r.Data).toUtf8() == r.Data, r.Href);
    }

    const QByteArray written = Write(status);
    TMultiStatus again;
    FUZZ_CHECK(ReadMultiStatus(written, &again, &error),
               error + QStringLiteral("\n") + QString::fromUtf8(written));
    FUZZ_CHECK(again.SyncToken == status.SyncToken, QString::fromUtf8(written));
    // The sizes are compared first because the loop uses one index for both lists.
    FUZZ_CHECK(again.Responses.size() == status.Responses.size(), QString::fromUtf8(written));
    for (qsizetype i = 0; i < status.Responses.size(); ++i)
        FUZZ_CHECK(Same(again.Responses.at(i), status.Responses.at(i)), QString::fromUtf8(written));
    return 0;
}
