#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A failed HTTP request: no connection, unknown name, time-out, a non-2xx status, a body too large.
class EHttpError : public std::runtime_error
{
public:
    explicit EHttpError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The server's certificate did not pass verification. Subject is what the certificate names
// ("CN=..."), empty when the handshake ended before it could be read.
class EHttpCertificateError : public EHttpError
{
public:
    EHttpCertificateError(const QString &message, const QString &subject)
        : EHttpError(message), m_subject(subject)
    {
    }
    QString subject() const { return m_subject; }

private:
    QString m_subject;
};

struct THttpGetOptions {
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 5000;
    qint64 maxBodyBytes = 1024 * 1024;
    bool followRedirects = false; // to https:// addresses only
};

struct THttpResponse {
    long status = 0;
    QString statusText; // the reason phrase of the last status line (none over HTTP/2)
    QByteArray body;
};

// One blocking GET of an http:// or https:// address. Certificates are verified against
// TrustedCaFile(). Returns whatever status the server answered; throws EHttpError when no
// response came (EHttpCertificateError for a refused certificate).
THttpResponse HttpFetch(const QString &url, const THttpGetOptions &options = THttpGetOptions());

// The same without following redirects unless asked, returning the body exactly as received;
// a non-2xx status throws EHttpError too.
QByteArray HttpGet(const QString &url, const THttpGetOptions &options = THttpGetOptions());
