#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// Puts the whole contents into the open file; false when a write fell short.
using TFileWriter = std::function<bool(QIODevice &file)>;

// Who may read a written file: the umask's default, or the owner alone (mode 0600 on POSIX), for
// files that name a server, a user or a password.
enum class TFileAccess { Default, OwnerOnly };

// Writes `path` through a temporary file beside it that takes the place of `path` only once every
// byte is on disk, so a failure (a full disk, a missing folder) leaves the old file as it was.
// False when it fails, with the reason in `error`. An exception from `write` passes through and
// likewise leaves the old file in place. With OwnerOnly the file has that mode also when an older
// one was readable by others.
bool TryWriteFileAtomically(const QString &path, const TFileWriter &write, QString *error = nullptr,
                            TFileAccess access = TFileAccess::Default);
bool TryWriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                            TFileAccess access = TFileAccess::Default);
// The same; throws std::runtime_error "<path>: <reason>".
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

// Flushes the folder's own entry list to disk (fsync on the folder, POSIX only; elsewhere
// nothing), so a renamed file keeps its new name through a power cut. False when it fails.
// TryWriteFileAtomically calls it after every rename.
bool SyncFolder(const QString &folder);
// Tests: called after every folder flush with the folder and whether the flush succeeded. An
// empty function removes it.
void SetFolderSyncObserverForTesting(std::function<void(const QString &folder, bool ok)> observer);

// The whole file; std::nullopt when it cannot be opened or read, with the reason in `error`.
std::optional<QByteArray> TryReadWholeFile(const QString &path, QString *error = nullptr);
// The same; throws std::runtime_error "<path>: <reason>".
QByteArray ReadWholeFile(const QString &path);
