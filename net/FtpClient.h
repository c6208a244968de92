#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A failed FTP transfer: no connection, time-out, a refusing reply, a broken transfer.
class EFtpError : public std::runtime_error
{
public:
    explicit EFtpError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Where a file lives on the server. Server is "host" or "host:port" (an IPv6 address in brackets
// when a port follows); the port is 21 unless given.
struct TFtpTarget {
    QString Server;
    QString Directory; // changed into after login, as typed; empty stays in the login folder
    QString User;
    QString Password;
};

struct TFtpOptions {
    int ConnectTimeoutMs = 3000;  // also bounds the wait for the server's greeting
    int ResponseTimeoutMs = 3000; // each reply of the server (whole seconds, rounded up)
    int StallTimeoutMs = 3000;    // nothing moving on the data connection (whole seconds)
    qint64 MaxDownloadBytes = 16 * 1024 * 1024;
};

// Splits the server text into host and port. Throws EFtpError for a port outside 1..65535.
void ParseFtpServer(const QString &server, QString *host, int *port);

// Each call is one transfer on a connection of its own, opened and closed inside the call, so a
// failure leaves nothing behind that could trip the next transfer. Passive mode, binary.
//
// The login is protected when the server can do it: the client asks for explicit TLS and uses
// it when offered, verifying the server's certificate (against TrustedCaFile()); a certificate
// that fails ends the transfer, it never falls back to plain. Only a server that offers no TLS
// gets a plain login, and that is logged once per transfer at level Warning.
//
// Both throw EFtpError with curl's reason and, where the server refused, its reply.
QByteArray FtpDownload(const TFtpTarget &target, const QString &remoteName,
                       const TFtpOptions &options = TFtpOptions());
void FtpUpload(const TFtpTarget &target, const QString &remoteName, const QByteArray &bytes,
               const TFtpOptions &options = TFtpOptions());
