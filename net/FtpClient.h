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

// The remote file is no longer what the caller last saw: nothing was renamed over it, and the
// upload's temporary file was deleted.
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

// The upload was renamed in, but the file read back right after is not what was sent: another
// installation's rename landed just before or after this one's. Bytes and State are the file as
// read back (State.Exists false: there was none), so the caller can merge them before it keeps
// anything as the server's copy. A kind of EFtpRemoteChanged: "download and merge again" is the
// right answer to both.
class EFtpReadBackDiffers : public EFtpRemoteChanged
{
public:
    EFtpReadBackDiffers(const QString &message, const QByteArray &bytes, const TFtpFileState &state)
        : EFtpRemoteChanged(message), Bytes(bytes), State(state)
    {
    }
    QByteArray Bytes;
    TFtpFileState State;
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

// A fresh token for the names of one upload: 16 hexadecimal digits from the system's random
// source, so no two installations or attempts ever share a temporary name.
QString NewFtpUploadToken();

// The names an upload works with next to RemoteName: the file it uploads before renaming it in
// ("tasks.tsv.<token>.part"), and the name the previous file is kept under while a server that
// will not rename onto an existing name gets the new one ("tasks.tsv.<token>.old").
QString FtpPartName(const QString &remoteName, const QString &token);
QString FtpKeptName(const QString &remoteName, const QString &token);

// Replaces RemoteName by the bytes so that a reader never sees half a file and the server never
// holds less than one whole copy:
//
// 1. The bytes go up as FtpPartName(RemoteName, a new token).
// 2. On the same connection, right before the rename: RemoteName must still be in the Expected
//    state (SIZE and MDTM; and when the server's MDTM has no fraction of a second, also its bytes,
//    read again and compared with ExpectedBytes when given), else EFtpRemoteChanged. The
//    temporary file must hold exactly the bytes' size, else EFtpError. Then RNFR/RNTO.
// 3. A server that refuses to rename onto an existing name: RemoteName is checked again and
//    renamed to FtpKeptName, the new file renamed in, and only then the kept one deleted. If the
//    second rename fails the kept file is renamed back and the upload fails. A refused delete of
//    the kept file only logs a Warning (the upload stands).
// 4. RemoteName is read back: when it differs from the bytes, EFtpReadBackDiffers.
// 5. Temporary and kept files of earlier failed uploads (our names, older than their age limit
//    going by MDTM, or the old fixed name "<RemoteName>.part") are deleted, logged, best effort.
//
// Any failure before the rename deletes this upload's temporary file (best effort). Without
// Expected nothing is compared (the upload replaces whatever is there). ExpectedBytes must be the
// whole file the download that gave Expected received; leave it out when that download did not
// get the file (too large). Returns the state of RemoteName as read back. All of it counts against
// the options' TotalTimeoutMs; the steps that put a kept file back run even after a cancel.
TFtpFileState FtpUploadReplacing(const TFtpTarget &target, const QString &remoteName,
                                 const QByteArray &bytes,
                                 const TFtpOptions &options = TFtpOptions(),
                                 const TFtpFileState *expected = nullptr,
                                 const QByteArray *expectedBytes = nullptr);
