#include "model/TaskIdentity.h"

#include "model/TaskDateKey.h"
#include "model/TaskList.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>

namespace {

QString DateText(const QString &text)
{
    QDateTime value;
    if (!text.isEmpty() && ParseTaskDateText(text, &value))
        return value.toString(Qt::ISODate);
    return u'~' + text;
}

} // namespace

QString TDerivedStableIDs::Next(const TTaskItem &task)
{
    const QString fields = QString::number(task.ImageIndex) + u'\t' + task.Title + u'\t'
                           + DateText(task.DueDate) + u'\t' + DateText(task.StartDate) + u'\t'
                           + task.Recurring;
    const int occurrence = m_seen[fields]++;
    const QByteArray key = "tidora task line\n" + fields.toUtf8() + '\n'
                           + QByteArray::number(occurrence);
    return QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

int AssignMissingStableIDs(TTaskList &list)
{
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
