#include "model/TaskIdentity.h"

#include "model/TaskList.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Half of a StableID's 128 bits: 16 hex digits, all valid (IsStableID).
quint64 HexValue(const ushort *digits)
{
    quint64 value = 0;
    for (int i = 0; i < 16; ++i) {
        const unsigned c = digits[i];
        value = value << 4 | (c <= u'9' ? c - u'0' : c - u'a' + 10);
    }
    return value;
}

// Every task has a valid StableID and no two the same: the common list, with nothing to assign.
// Read as numbers and sorted, which costs a fraction of a set of strings for a large list.
bool StableIDsComplete(const TTaskList &list)
{
    std::vector<std::pair<quint64, quint64>> ids;
    ids.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const QString &id = list.At(i).StableID;
        if (!IsStableID(id))
            return false;
        ids.emplace_back(HexValue(id.utf16()), HexValue(id.utf16() + 16));
    }
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

} // namespace

QString TDerivedStableIDs::Next(const TTaskItem &task, bool needed)
{
    const QString fields = QString::number(task.ImageIndex) + u'\t' + task.Title + u'\t'
        + task.DueDate + u'\t' + task.StartDate + u'\t' + task.Recurring;
    const int occurrence = m_seen[fields]++;
    if (!needed)
        return QString();
    const QByteArray key = "tidora task line\n" + fields.toUtf8() + '\n'
        + QByteArray::number(occurrence);
    return QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

int AssignMissingStableIDs(TTaskList &list)
{
    if (StableIDsComplete(list))
        return 0;
    QSet<QString> taken;
    taken.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        if (IsStableID(list.At(i).StableID))
            taken.insert(list.At(i).StableID);
    QSet<QString> seen;
    seen.reserve(list.Count());
    TDerivedStableIDs derived;
    int assigned = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TTaskItem &task = list.At(i);
        const bool valid = IsStableID(task.StableID);
        if (valid && !seen.contains(task.StableID)) {
            seen.insert(task.StableID);
            continue;
        }
        TTaskItem changed = task;
        if (!valid)
            changed.StableID = derived.Next(task);
        while (!IsStableID(changed.StableID) || taken.contains(changed.StableID)
               || seen.contains(changed.StableID))
            changed.StableID = NewStableID();
        seen.insert(changed.StableID);
        taken.insert(changed.StableID);
        list.SetItem(i, changed);
        ++assigned;
    }
    return assigned;
}
