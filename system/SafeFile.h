#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// Puts the whole contents into the open file; false when a write fell short.
using TFileWriter = std::function<bool(QIODevice &file)>;

// Writes `path` through a temporary file beside it that takes the place of `path` only once every
// byte is on disk, so a failure (a full disk, a missing folder) leaves the old file as it was.
// False when it fails, with the reason in `error`. An exception from `write` passes through and
// likewise leaves the old file in place.
bool TryWriteFileAtomically(const QString &path, const TFileWriter &write,
                            QString *error = nullptr);
bool TryWriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// The same; throws std::runtime_error "<path>: <reason>".
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

// The whole file; std::nullopt when it cannot be opened or read, with the reason in `error`.
std::optional<QByteArray> TryReadWholeFile(const QString &path, QString *error = nullptr);
// The same; throws std::runtime_error "<path>: <reason>".
QByteArray ReadWholeFile(const QString &path);
