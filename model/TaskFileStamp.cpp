#include "model/TaskFileStamp.h"

#include "system/SafeFile.h"

#include <QFileInfo>
#include <QHashFunctions>

TTaskFileStamp TTaskFileStamp::OfBytes(const QString &path, const QByteArray &bytes)
{
    TTaskFileStamp stamp;
    stamp.m_path = path;
    stamp.m_size = bytes.size();
    stamp.m_hash = HashOf(bytes);
    stamp.m_modified = QFileInfo(path).lastModified();
    return stamp;
}

TTaskFileStamp TTaskFileStamp::Missing(const QString &path)
{
    TTaskFileStamp stamp;
    stamp.m_path = path;
    stamp.m_missing = true;
    return stamp;
}

TTaskFileStamp TTaskFileStamp::OfFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return Missing(path);
    const std::optional<QByteArray> bytes = TryReadWholeFile(path);
    return bytes ? OfBytes(path, *bytes) : TTaskFileStamp();
}

TTaskFileStamp::TState TTaskFileStamp::Compare(QByteArray *bytes) const
{
    if (bytes)
        bytes->clear();
    if (!IsKnown())
        return TState::Same;
    const QFileInfo info(m_path);
    if (!info.exists())
        return m_missing ? TState::Same : TState::Removed;
    // The time is read before the bytes: a change made while they are read gives a newer time
    // than the one kept, never an older one.
    const QDateTime modified = info.lastModified();
    const std::optional<QByteArray> now = TryReadWholeFile(m_path);
    if (!now)
        return TState::Unreadable;
    if (bytes)
        *bytes = *now;
    if (m_missing || now->size() != m_size || HashOf(*now) != m_hash)
        return TState::Changed;
    return modified == m_modified ? TState::Same : TState::Touched;
}

QByteArray TTaskFileStamp::HashOf(const QByteArray &bytes)
{
    // Tells our own bytes from another program's, beside the size and the time: no adversary to
    // resist, so a fast hash (two seeds, 128 bits) rather than a cryptographic one, which took a
    // tenth of the start-up of a large list.
    const size_t hashes[2] = {qHashBits(bytes.constData(), size_t(bytes.size()), 0x7469646f),
                              qHashBits(bytes.constData(), size_t(bytes.size()), 0x72612121)};
    return QByteArray(reinterpret_cast<const char *>(hashes), sizeof hashes);
}
