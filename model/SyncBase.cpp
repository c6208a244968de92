/*
 * Stores what the server and this installation last agreed on, and names the generation of each
 * task file through items in its header. ReadSyncLineage and WithSyncLineage take those names out
 * of file bytes and put them in; TSyncBase::For then picks the stored state a server copy can be
 * merged against, and Keep records a new one. ReadSyncBase accepts two layouts, while
 * WriteSyncBase writes the second one. The rest keeps refused server files and a pending question
 * as files in the data folder, so both outlast the process.
 */
#include "model/SyncBase.h"

#include "model/FileHelper.h"
#include "model/SyncBaseKey.h"
#include "model/TaskFileHelper.h"
#include "model/TaskMerge.h"
#include "system/LogHelper.h"
#include "system/SafeFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>

#include <mutex>

namespace {

const QByteArray kMagicV1 = QByteArrayLiteral("Tidora sync base 1\n");
const QByteArray kMagicV2 = QByteArrayLiteral("Tidora sync base 2\n");
// How many older generations an upload names besides its parent.
constexpr int kAncestorsNamed = 15;

const QLatin1StringView kGen("gen=");
const QLatin1StringView kParent("parent=");
const QLatin1StringView kAncestors("ancestors=");

// A token of only these characters cannot hold the space between header items, the comma between
// ancestors or the tab and line feed of the stored base, so it can be written unescaped in all
// three places.
bool IsGenerationToken(QStringView text)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z')))
            return false;
    return true;
}

// Zero-padded to 16 hex digits, so the first character is 0-9 or a-f. It therefore never equals a
// name derived from a file's bytes, which starts with "l".
QString NewGeneration()
{
    const quint64 value = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

// The first line of file contents and where the rest starts.
QByteArray FirstLine(const QByteArray &bytes, qsizetype *rest)
{
    // Without a line feed the whole content is the first line and the rest starts at its end, so
    // mid(rest) is empty.
    qsizetype end = bytes.indexOf('\n');
    *rest = end < 0 ? bytes.size() : end + 1;
    if (end < 0)
        end = bytes.size();
    QByteArray line = bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    // A byte order mark would keep the line from starting with the header's own text. It is cut
    // only from the returned line; the rest position still counts it.
    if (line.startsWith("\xEF\xBB\xBF"))
        line.remove(0, 3);
    return line;
}

// One header line: the name, a tab and the value percent-encoded (no tab or line break left).
QByteArray HeaderLine(const char *name, const QString &value)
{
    // The encoding matters because the keys hold tabs themselves: "ftp" and a tab are stored as
    // "ftp%09".
    return QByteArray(name) + '\t' + QUrl::toPercentEncoding(value) + '\n';
}

// The line at `at` (without its line feed), moving `at` past it; false at the end.
bool NextLine(const QByteArray &all, qsizetype &at, QByteArray *line)
{
    const qsizetype end = all.indexOf('\n', at);
    if (end < 0)
        return false;
    *line = all.mid(at, end - at);
    at = end + 1;
    return true;
}

// The first layout: the lines Server, Dir and User in this order, an empty line, then one whole
// task file. The key is rebuilt from the three values, so it compares equal to keys made today.
std::optional<TSyncBase> ReadV1(const QByteArray &all)
{
    qsizetype at = kMagicV1.size();
    QString values[3];
    const char *names[3] = {"Server", "Dir", "User"};
    for (int i = 0; i < 3; ++i) {
        QByteArray line;
        const QByteArray prefix = QByteArray(names[i]) + '\t';
        if (!NextLine(all, at, &line) || !line.startsWith(prefix))
            return std::nullopt;
        values[i] = QUrl::fromPercentEncoding(line.mid(prefix.size()));
    }
    if (all.mid(at, 1) != "\n")
        return std::nullopt;
    const QByteArray bytes = all.mid(at + 1);
    TSyncBase base;
    base.Key = FtpBaseKey(values[0], values[1], values[2]);
    // The generation comes from the header of the task file inside, or from its bytes when the
    // header names none.
    base.Generations << TSyncGeneration{ReadSyncLineage(bytes).Gen, TaskListOfFileBytes(bytes)};
    return base;
}

// The second layout: the key, then for each generation a "Gen" line with its name and byte count,
// followed by that many bytes of task lines. One bad entry discards the whole base, and the caller
// then has none.
std::optional<TSyncBase> ReadV2(const QByteArray &all)
{
    qsizetype at = kMagicV2.size();
    QByteArray line;
    if (!NextLine(all, at, &line) || !line.startsWith("Key\t"))
        return std::nullopt;
    TSyncBase base;
    base.Key = QUrl::fromPercentEncoding(line.mid(4));
    // NextLine leaves the position right behind the "Gen" line, where the task bytes begin. They
    // are taken by size and not by searching, so a task line that looks like a "Gen" line is not
    // mistaken for one.
    while (at < all.size()) {
        if (!NextLine(all, at, &line))
            return std::nullopt;
        const QList<QByteArray> parts = line.split('\t');
        bool ok = false;
        const qsizetype size = parts.size() == 3 ? parts.at(2).toLongLong(&ok) : -1;
        if (parts.size() != 3 || parts.at(0) != "Gen" || !ok || size < 0 || at + size > all.size())
            return std::nullopt;
        base.Generations << TSyncGeneration{QString::fromLatin1(parts.at(1)),
                                            TaskListOfFileBytes(all.mid(at, size))};
        at += size;
    }
    return base;
}

} // namespace

QStringList TSyncLineage::Descent() const
{
    QStringList descent;
    if (!Parent.isEmpty())
        descent << Parent;
    descent << Ancestors;
    return descent;
}

// Example: after a copy with Gen c, Parent b and Ancestors a, the new lineage has a fresh Gen,
// Parent c and Ancestors b, a. The cap drops the oldest names first, so the header does not grow
// with every upload.
TSyncLineage TSyncLineage::After(const TSyncLineage &from)
{
    TSyncLineage next;
    next.Gen = NewGeneration();
    next.Parent = from.Gen;
    next.Ancestors = from.Descent().mid(0, kAncestorsNamed);
    return next;
}

TSyncLineage ReadSyncLineage(const QByteArray &fileBytes)
{
    qsizetype rest = 0;
    const QString line = QString::fromUtf8(FirstLine(fileBytes, &rest));
    TSyncLineage lineage;
    // Runs on both ways out, with or without a task file header. A generation the header named is
    // kept; empty bytes leave Gen empty.
    const auto derived = [&lineage, &fileBytes] {
        // A copy written without a generation (an earlier version) is named by its bytes, so
        // every installation that reads it names it alike.
        if (lineage.Gen.isEmpty() && !fileBytes.isEmpty())
            lineage.Gen = u'l'
                + QString::fromLatin1(
                              QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(15));
        return lineage;
    };
    if (!IsTaskFileHeader(line))
        return derived();
    // Items may come in any order, and one with a malformed token is skipped as if it were absent.
    // In the ancestor list only the bad names are dropped.
    for (const QStringView item : QStringView(line).split(u' ', Qt::SkipEmptyParts)) {
        if (item.startsWith(kGen) && IsGenerationToken(item.mid(kGen.size())))
            lineage.Gen = item.mid(kGen.size()).toString();
        else if (item.startsWith(kParent) && IsGenerationToken(item.mid(kParent.size())))
            lineage.Parent = item.mid(kParent.size()).toString();
        else if (item.startsWith(kAncestors))
            for (const QStringView gen : item.mid(kAncestors.size()).split(u','))
                if (IsGenerationToken(gen))
                    lineage.Ancestors << gen.toString();
    }
    return derived();
}

QByteArray WithSyncLineage(const QByteArray &fileBytes, const TSyncLineage &lineage)
{
    qsizetype rest = 0;
    const QString line = QString::fromUtf8(FirstLine(fileBytes, &rest));
    QStringList items;
    if (IsTaskFileHeader(line)) {
        // The old lineage items are left out whether or not their tokens are valid, so that no
        // name appears twice after the new ones are inserted.
        for (const QString &item : line.split(u' ', Qt::SkipEmptyParts))
            if (!item.startsWith(kGen) && !item.startsWith(kParent) && !item.startsWith(kAncestors))
                items << item;
    } else {
        // The first line is a task or something else here and not a header, so the new header goes
        // in front and the content is kept from its first byte.
        items << TaskFileHeader().split(u' ', Qt::SkipEmptyParts);
        rest = 0;
    }
    // After "#tidora" and the date form, before the other items.
    QStringList named;
    if (!lineage.Gen.isEmpty())
        named << kGen + lineage.Gen;
    if (!lineage.Parent.isEmpty())
        named << kParent + lineage.Parent;
    if (!lineage.Ancestors.isEmpty())
        named << kAncestors + lineage.Ancestors.join(u',');
    const qsizetype at = items.size() >= 2 ? 2 : items.size();
    for (qsizetype i = 0; i < named.size(); ++i)
        items.insert(at + i, named.at(i));
    // Only the first line is rebuilt: an old header loses its byte order mark, carriage return and
    // repeated spaces, while the bytes behind it stay as they were.
    return items.join(u' ').toUtf8() + '\n' + fileBytes.mid(rest);
}

// The result points into Generations, so it must not be used after Keep or any other change to
// that list.
const TSyncGeneration *TSyncBase::For(const TSyncLineage &lineage) const
{
    for (const TSyncGeneration &g : Generations)
        if (g.Gen == lineage.Gen)
            return &g;
    // The descent is the outer loop so that the nearest ancestor wins, wherever it stands in the
    // stored list. With b and a stored, a copy with Parent c and Ancestors b, a gets b.
    for (const QString &gen : lineage.Descent())
        for (const TSyncGeneration &g : Generations)
            if (!g.Gen.isEmpty() && g.Gen == gen)
                return &g;
    return nullptr;
}

void TSyncBase::Keep(TSyncGeneration generation)
{
    // The index steps back after a removal, since the next entry has moved into the freed place.
    // Example with d, c, b, a stored: keeping c gives c, d, b, a; keeping a new e gives e, d, c,
    // b.
    for (qsizetype i = 0; i < Generations.size(); ++i)
        if (Generations.at(i).Gen == generation.Gen)
            Generations.removeAt(i--);
    Generations.prepend(std::move(generation));
    if (Generations.size() > kKeptSyncGenerations)
        Generations.resize(kKeptSyncGenerations);
}

QString SyncBaseFilePath()
{
    return GetDataFolder() + QStringLiteral("/tidora-sync.base");
}

std::optional<TSyncBase> ReadSyncBase()
{
    const std::optional<QByteArray> read = TryReadWholeFile(SyncBaseFilePath());
    if (!read)
        return std::nullopt;
    if (read->startsWith(kMagicV2))
        return ReadV2(*read);
    if (read->startsWith(kMagicV1))
        return ReadV1(*read);
    return std::nullopt;
}

namespace {

std::mutex g_hookLock;
std::function<bool()> g_beforeBaseWrite;

} // namespace

void SetBeforeSyncBaseWriteHookForTesting(std::function<bool()> hook)
{
    const std::lock_guard<std::mutex> guard(g_hookLock);
    g_beforeBaseWrite = std::move(hook);
}

bool SyncBaseWriteAllowed()
{
    std::function<bool()> hook;
    {
        // The hook is copied under the lock and called after it is released: a hook that sets or
        // removes the hook would otherwise lock the same mutex twice.
        const std::lock_guard<std::mutex> guard(g_hookLock);
        hook = g_beforeBaseWrite;
    }
    if (!hook || hook())
        return true;
    WriteLog(QStringLiteral("Sync: the base is not written (test stop)"), etWarning);
    return false;
}

bool WriteSyncBase(const TSyncBase &base)
{
    const QString path = SyncBaseFilePath();
    QByteArray bytes = kMagicV2 + HeaderLine("Key", base.Key);
    for (const TSyncGeneration &g : base.Generations) {
        const QByteArray tasks = EncodeTaskLines(g.Tasks);
        // The number is the count of encoded bytes and not of tasks; ReadV2 relies on it to find
        // the next "Gen" line.
        bytes += "Gen\t" + g.Gen.toLatin1() + '\t' + QByteArray::number(tasks.size()) + '\n'
            + tasks;
    }
    QString reason;
    // The key names the server and the user: for the owner's eyes only.
    if (TryWriteFileAtomically(path, bytes, &reason, TFileAccess::OwnerOnly))
        return true;
    WriteLog(QStringLiteral("Sync: cannot write ") + path + QStringLiteral(": ") + reason, etError);
    QFile::remove(path);
    return false;
}

QString ServerCopyPattern()
{
    return QStringLiteral("server-copy_*.tsv.bad");
}

QString KeepRefusedServerCopy(const QByteArray &bytes)
{
    const QDir folder(GetDataFolder());
    for (const QString &name : folder.entryList({ServerCopyPattern()}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        // A file that cannot be read gives no value, which differs from any bytes, even from none,
        // so it is passed over.
        if (TryReadWholeFile(path) == bytes)
            return path;
    }
    const QString path = folder.filePath(
        QStringLiteral("server-copy_")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"))
        + QStringLiteral(".tsv.bad"));
    QString reason;
    if (TryWriteFileAtomically(path, bytes, &reason))
        return path;
    WriteLog(QStringLiteral("Sync: cannot keep the server's file in ") + path + QStringLiteral(": ")
                 + reason,
             etError);
    return QString();
}

QString SyncQuestionMarkPath()
{
    return GetDataFolder() + QStringLiteral("/tidora-sync.ask");
}

bool SyncQuestionPending()
{
    return QFile::exists(SyncQuestionMarkPath());
}

// SyncQuestionPending goes by the existence of the file alone; the text in it is not read back.
void SetSyncQuestionPending(bool pending)
{
    const QString path = SyncQuestionMarkPath();
    if (!pending) {
        QFile::remove(path);
        return;
    }
    QString reason;
    if (!TryWriteFileAtomically(path, QByteArrayLiteral("ask at the next start\n"), &reason))
        WriteLog(QStringLiteral("Sync: cannot write ") + path + QStringLiteral(": ") + reason,
                 etError);
}
