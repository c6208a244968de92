/*
 * Gives every task of a list a valid StableID that no other task in it has. A quick check settles
 * the common case; otherwise the list is walked in order, a hash from TDerivedStableIDs going to a
 * task without a valid ID and a random ID to a repeated one. The deriver counts equal lines, so
 * tasks must reach it in file order.
 */
#include "model/TaskIdentity.h"

#include "model/StableIDCheck.h"
#include "model/TaskList.h"

#include <QCryptographicHash>
#include <QSet>

QString TDerivedStableIDs::Next(const TTaskItem &task, bool needed)
{
    const QString fields = QString::number(task.ImageIndex) + u'\t' + task.Title + u'\t'
        + task.DueDate + u'\t' + task.StartDate + u'\t' + task.Recurring;
    // Counted even when no ID is wanted, so later twins keep their number: two equal lines hash
    // with 0 and 1.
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
    // Nearly every list: nothing to assign, found without a set of strings.
    TStableIDCheck check;
    check.Reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        check.Note(list.At(i).StableID);
    if (check.AllValidAndDistinct())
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
        // A duplicate still holds its old ID here, which is in both sets, so the loop replaces it
        // with a random one.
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
