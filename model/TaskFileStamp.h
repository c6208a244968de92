#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What the task file held when this program last read or wrote it: its size, its modification
// time and a hash of its bytes, or that it did not exist. A stamp that knows nothing (the default)
// belongs to no file: nothing can be said about the file then.
class TTaskFileStamp
{
public:
    // How the file stands against its stamp.
    enum class TState {
        Same,       // the same bytes, the same time
        Touched,    // the same bytes under a new time (saved unchanged, copied over itself)
        Changed,    // other bytes, or a file where there was none
        Removed,    // no file where there was one
        Unreadable, // the file is there but cannot be read
    };

    TTaskFileStamp() = default;
    // The file at `path` holds `bytes` (just read or written): their size and hash, and the
    // file's time as it is now.
    static TTaskFileStamp OfBytes(const QString &path, const QByteArray &bytes);
    // No file at `path`.
    static TTaskFileStamp Missing(const QString &path);
    // The file as it is now; a stamp that knows nothing when it exists but cannot be read.
    static TTaskFileStamp OfFile(const QString &path);

    bool IsKnown() const { return !m_path.isEmpty(); }
    bool IsMissing() const { return m_missing; }
    const QString &Path() const { return m_path; }
    qint64 Size() const { return m_size; }
    const QDateTime &Modified() const { return m_modified; }
    const QByteArray &Hash() const { return m_hash; }

    // Reads the file and compares it with the stamp (a stamp that knows nothing: Same). The bytes
    // read are put in `bytes` when given (empty when there is no file).
    TState Compare(QByteArray *bytes = nullptr) const;
    // The hash the stamp keeps of a file's bytes.
    static QByteArray HashOf(const QByteArray &bytes);

private:
    QString m_path;
    bool m_missing = false;
    qint64 m_size = 0;
    QDateTime m_modified;
    QByteArray m_hash;
};
