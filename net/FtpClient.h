#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <stdexcept>

// A failed FTP transfer: no connection, time-out, a refusing reply, a broken transfer.
class EFtpError : public std::runtime_error
{
public:
    explicit EFtpError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The server has no such file (a download's RETR answered "not found" and SIZE agreed).
class EFtpFileMissing : public EFtpError
{
public:
    using EFtpError::EFtpError;
};

// The remote file is larger than the download limit.
class EFtpTooLarge : public EFtpError
{
public:
    using EFtpError::EFtpError;
};

// The remote file is no longer what the caller last saw: nothing was renamed over it.
class EFtpRemoteChanged : public EFtpError
{
public:
    using EFtpError::EFtpError;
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
    int TotalTimeoutMs = 0; // the whole transfer, login to last reply; 0: no overall limit
    // When set and true, the transfer ends as soon as curl next looks (within about a second).
    const std::atomic_bool *Cancel = nullptr;
};

// A remote file as the server describes it: whether it exists, and its SIZE and MDTM replies.
// Two states compare equal when the file has not visibly changed in between.
struct TFtpFileState {
    bool Exists = false;
    QByteArray Size;
    QByteArray Modified;
    bool operator==(const TFtpFileState &o) const
    {
        return Exists == o.Exists && Size == o.Size && Modified == o.Modified;
    }
    bool operator!=(const TFtpFileState &o) const { return !(*this == o); }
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
// A server that accepts TLS for the login but refuses to protect the data connection (PROT P)
// ends the transfer before any file data moves, with an Error log line: a file never crosses in
// clear once the login was protected.
//
// All throw EFtpError with curl's reason and, where the server refused, its reply.

// The file's bytes. With State, also how the server described the file just before sending it
// (filled in also when the file turns out too large, EFtpTooLarge); a file the server does not
// have then throws EFtpFileMissing.
QByteArray FtpDownload(const TFtpTarget &target, const QString &remoteName,
                       const TFtpOptions &options = TFtpOptions(), TFtpFileState *state = nullptr);

// The name a file is uploaded under before it is renamed over its real name.
QString FtpPartName(const QString &remoteName);

// Uploads the bytes as FtpPartName(RemoteName), then renames that over RemoteName on the same
// connection, so a reader never sees half a file. A server that refuses to rename onto an existing
// name gets the old file deleted and the rename again. With Expected, the remote file is first
// checked to be still in that state; otherwise EFtpRemoteChanged and nothing is renamed.
void FtpUploadReplacing(const TFtpTarget &target, const QString &remoteName,
                        const QByteArray &bytes, const TFtpOptions &options = TFtpOptions(),
                        const TFtpFileState *expected = nullptr);
