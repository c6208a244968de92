// The three-way merge of task lists, fed three task files (the base, the local list and the
// server's, with their deletions) and the answers to the bulk-deletion questions. Every task of
// either side stays in the result unless a deletion in it says it went (or it lives on under the
// identity of a task it was matched to); no StableID is held twice or by a deleted task; every
// deletion of either side still within its keeping time is in the result; and the result written
// and read back is the same list.
//
// Input: the first byte holds the options (bit 0 keeps local tasks that deletions from the server
// would remove, bit 1 brings back the server's tasks that local deletions would remove); the rest
// is the three files in the order base, local, server, separated by NUL bytes.
#include "fuzz/FuzzSupport.h"

#include "dates/Clock.h"
#include "model/TaskDateKey.h"
#include "model/TaskFileHelper.h"
#include "model/TaskIdentity.h"
#include "model/TaskList.h"
#include "model/TaskMerge.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace {

// A date field as the merge compares it: the moment where the text reads as a date.
QString DateKey(const QString &text)
{
    QDateTime value;
    if (!text.isEmpty() && ParseTaskDateText(text, &value))
        return QStringLiteral("D") + QString::number(value.toMSecsSinceEpoch());
    return QStringLiteral("T") + text;
}

// The five fields a user sees.
QString Content(const TTaskItem &task)
{
    return QString::number(task.ImageIndex) + u'\t' + task.Title + u'\t' + DateKey(task.DueDate)
        + u'\t' + DateKey(task.StartDate) + u'\t' + task.Recurring;
}

QString Lines(const TTaskList &list)
{
    QStringList lines = list.Tombstones().HeaderItems();
    for (int i = 0; i < list.Count(); ++i)
        lines << list.At(i).ToLine();
    return lines.join(u'\n');
}

// The StableIDs a list's tasks go by in the merge: their own, or for a task read without one the
// one every installation derives for its line.
QStringList IdsOf(const TTaskList &list)
{
    QStringList ids;
    TDerivedStableIDs derived;
    for (int i = 0; i < list.Count(); ++i) {
        const TTaskItem &task = list.At(i);
        ids << (task.StableID.isEmpty() ? derived.Next(task) : task.StableID);
    }
    return ids;
}

struct TIndex {
    QSet<QString> Ids;
    QSet<QString> Contents;
    QSet<qint64> InternalIDs;
    QHash<QString, QStringList> IdsOfContent; // the StableIDs a content goes by
};

TIndex IndexOf(const TTaskList &list)
{
    TIndex index;
    const QStringList ids = IdsOf(list);
    for (int i = 0; i < list.Count(); ++i) {
        const QString content = Content(list.At(i));
        index.Contents.insert(content);
        index.InternalIDs.insert(list.At(i).InternalID);
        index.Ids.insert(ids[i]);
        index.IdsOfContent[content] << ids[i];
    }
    return index;
}

// Every task of a side is in the result, or went by a deletion: it is there under the StableID the
// merge matched it to (`matchedIds`, by index), as the same local task (`byInternalID`), or with
// its fields; or that StableID, its own or that of a task of the other lists with its fields (a
// task it was linked to) is deleted.
void CheckKept(const TTaskList &side, const QStringList &matchedIds, bool byInternalID,
               const char *name, const TIndex &others, const TIndex &result,
               const TTombstones &deleted, const QString &detail)
{
    const QStringList ownIds = IdsOf(side);
    for (int i = 0; i < side.Count(); ++i) {
        const TTaskItem &task = side.At(i);
        const QString content = Content(task);
        const QString matched = i < matchedIds.size() ? matchedIds[i] : QString();
        if ((byInternalID && result.InternalIDs.contains(task.InternalID))
            || result.Contents.contains(content) || result.Ids.contains(matched)
            || deleted.Contains(matched) || deleted.Contains(ownIds[i]))
            continue;
        bool linked = false;
        for (const QString &id : others.IdsOfContent.value(content))
            linked = linked || deleted.Contains(id);
        FUZZ_CHECK(linked,
                   QStringLiteral("%1 task lost: %2\n%3")
                       .arg(QLatin1String(name), task.ToLine(), detail));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    TMergeOptions options;
    options.KeepRemovedHere = (data[0] & 1) != 0;
    options.KeepRemovedThere = (data[0] & 2) != 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QList<QByteArray> files = rest.split('\0');
    const auto file = [&files](int i) { return i < files.size() ? files[i] : QByteArray(); };
    const TTaskList base = TaskListOfFileBytes(file(0));
    const TTaskList local = TaskListOfFileBytes(file(1));
    const TTaskList server = TaskListOfFileBytes(file(2));

    const TTaskMergeResult merge = MergeTaskLists(base, local, server, options);
    const TTaskList &merged = merge.Merged;
    const QString detail = QStringLiteral("base:\n%1\nlocal:\n%2\nserver:\n%3\nmerged:\n%4")
                               .arg(Lines(base), Lines(local), Lines(server), Lines(merged));

    // One task per StableID, and none of them deleted.
    QSet<QString> seen;
    for (int i = 0; i < merged.Count(); ++i) {
        const QString &id = merged.At(i).StableID;
        if (id.isEmpty())
            continue;
        FUZZ_CHECK(!seen.contains(id),
                   QStringLiteral("StableID held twice: ") + id + u'\n' + detail);
        seen.insert(id);
        FUZZ_CHECK(!merged.Tombstones().Contains(id),
                   QStringLiteral("deleted StableID lives: ") + id + u'\n' + detail);
    }

    // The deletions of both sides, less those past their keeping time.
    TTombstones deletions = local.Tombstones();
    deletions.Merge(server.Tombstones());
    TTombstones kept = deletions;
    kept.Prune(Today());
    for (auto it = kept.Days().cbegin(); it != kept.Days().cend(); ++it)
        FUZZ_CHECK(merged.Tombstones().Contains(it.key()),
                   QStringLiteral("deletion dropped: ") + it.key() + u'\n' + detail);

    // A task may go only by a deletion (one pruned just now included).
    deletions.Merge(merged.Tombstones());
    const TIndex result = IndexOf(merged);
    const TIndex baseIndex = IndexOf(base), localIndex = IndexOf(local),
                 serverIndex = IndexOf(server);
    TIndex othersOfLocal = serverIndex, othersOfServer = localIndex;
    for (auto it = baseIndex.IdsOfContent.cbegin(); it != baseIndex.IdsOfContent.cend(); ++it) {
        othersOfLocal.IdsOfContent[it.key()] << it.value();
        othersOfServer.IdsOfContent[it.key()] << it.value();
    }
    QStringList serverMatched;
    for (int i = 0; i < merge.ServerMatched.Count(); ++i)
        serverMatched << merge.ServerMatched.At(i).StableID;
    FUZZ_CHECK(serverMatched.size() == server.Count(), detail);
    CheckKept(local, QStringList(), true, "local", othersOfLocal, result, deletions, detail);
    CheckKept(server, serverMatched, false, "server", othersOfServer, result, deletions, detail);

    // Written and read back: the same tasks in the same order, and the same deletions.
    const TTaskList reread = TaskListOfFileBytes(EncodeTaskLines(merged));
    FUZZ_CHECK(reread.Count() == merged.Count() && reread.Tombstones() == merged.Tombstones(),
               QStringLiteral("read back:\n") + Lines(reread) + u'\n' + detail);
    for (int i = 0; i < merged.Count(); ++i) {
        const TTaskItem &a = merged.At(i);
        const TTaskItem &b = reread.At(i);
        FUZZ_CHECK(a.StableID == b.StableID && a.ImageIndex == b.ImageIndex && a.Title == b.Title
                       && a.DueDate == b.DueDate && a.StartDate == b.StartDate
                       && a.Recurring == b.Recurring,
                   QStringLiteral("read back differs: ") + b.ToLine() + u'\n' + detail);
    }
    return 0;
}
