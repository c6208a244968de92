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

struct THttpGetOptions {
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 5000;
    qint64 maxBodyBytes = 1024 * 1024;
};

// One blocking GET of an http:// or https:// address without following redirects. Returns the
// body exactly as received; throws EHttpError on any failure.
QByteArray HttpGet(const QString &url, const THttpGetOptions &options = THttpGetOptions());
