#include "model/TaskMerge.h"

#include "dates/Clock.h"
#include "model/TaskDateKey.h"
#include "model/TaskFields.h"
#include "model/TaskFileHelper.h"
#include "model/TaskIdentity.h"
#include "model/TaskModel.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// A colour field as the program writes it: a decimal number without sign or leading zero, or
// a minus and a number.
bool IsPlainNumber(const QChar *text, qsizetype size)
{
    if (size > 0 && text[0] == u'-') {
        ++text;
        --size;
        if (size > 0 && text[0] == u'0')
            return false;
    }
    if (size < 1 || size > 9 || (size > 1 && text[0] == u'0'))
        return false;
    for (qsizetype i = 0; i < size; ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

// True when the line reads as a valid task whose line, written back, is the line itself: five
// fields, none quoted, a plain colour number, a title and a due date. Most lines of a file the
// program wrote are, and need no parsing.
bool IsCanonicalTaskLine(const QString &line)
{
    const QChar *d = line.constData();
    const qsizetype n = line.size();
    int field = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && d[i] != u'\t')
            continue;
        const qsizetype size = i - start;
        if (size > 0 && d[start] == u'"')
            return false;
        if ((field == 0 && !IsPlainNumber(d + start, size))
            || ((field == 1 || field == 2) && size == 0))
            return false;
        ++field;
        start = i + 1;
    }
    return field == 5;
}

} // namespace

namespace {

// The valid task lines of decoded lines, each as the program writes it.
QStringList CanonicalLines(QStringList lines)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (IsCanonicalTaskLine(lines.at(i))) {
            if (kept != i)
                lines[kept] = lines.at(i);
            ++kept;
            continue;
        }
        const TTaskItem task = TTaskItem::FromLine(lines.at(i));
        if (task.IsValid())
            lines[kept++] = task.ToLine();
    }
    lines.resize(kept);
    return lines;
}

} // namespace

QStringList CanonicalTaskLines(const QByteArray &fileBytes)
{
    return CanonicalLines(DecodeTaskLines(fileBytes));
}

bool IsBulkDeletion(int removed, int tasksOnThatSide)
{
    constexpr int kBulkAtLeast = 5;
    if (removed <= 0)
        return false;
    return (removed >= kBulkAtLeast && removed * 2 > tasksOnThatSide)
        || (removed == tasksOnThatSide && tasksOnThatSide >= 2);
}

TTaskList TaskListOfFileBytes(const QByteArray &fileBytes)
{
    TTaskFileText text = ReadTaskFileText(fileBytes);
    LogTaskFileText(text, QStringLiteral("Task file"));
    TTaskList list;
    for (const QString &line : CanonicalLines(std::move(text.Lines)))
        list.Add(TTaskItem::FromLine(line));
    list.Tombstones() = text.Tombstones;
    return list;
}

namespace {

enum TSideIndex { kBase = 0, kLocal = 1, kServer = 2 };

// Five fields compared the way the merge compares them: dates as dates where both texts read as
// dates, any other text as text.
class TTaskContent
{
public:
    TTaskContent() : m_nowKey(m_reader.Key(QString())) {}

    // One text for the five fields, equal for tasks that compare equal.
    QString Key(const TTaskItem &task) const
    {
        return QString::number(task.ImageIndex) + u'\t' + task.Title + u'\t' + DateKey(task.DueDate)
            + u'\t' + DateKey(task.StartDate) + u'\t' + task.Recurring;
    }

    // The content key without one of the five fields (0 colour ... 4 recurrence): equal for
    // tasks that differ in that field alone.
    QString KeyWithout(const TTaskItem &task, int field) const
    {
        const QString parts[5] = {QString::number(task.ImageIndex), task.Title,
                                  DateKey(task.DueDate), DateKey(task.StartDate), task.Recurring};
        QString key = QString::number(field);
        for (int i = 0; i < 5; ++i)
            if (i != field)
                key += u'\t' + parts[i];
        return key;
    }

    bool SameDate(const QString &a, const QString &b) const
    {
        if (a == b)
            return true;
        return !a.isEmpty() && !b.isEmpty() && DateKey(a) == DateKey(b);
    }

    bool Same(const TTaskItem &a, const TTaskItem &b) const
    {
        return a.ImageIndex == b.ImageIndex && a.Title == b.Title && a.Recurring == b.Recurring
            && SameDate(a.DueDate, b.DueDate) && SameDate(a.StartDate, b.StartDate);
    }

private:
    // "D" and the moment for a text that reads as a date, "T" and the text for any other.
    QString DateKey(const QString &text) const
    {
        if (text.isEmpty())
            return QString();
        const qint64 key = m_reader.Key(text);
        if (key == m_nowKey) {
            // The reader's value for an unreadable text: tell it from a date that falls on now.
            QDateTime value;
            if (!ParseTaskDateText(text, &value))
                return QStringLiteral("T") + text;
        }
        return QStringLiteral("D") + QString::number(key);
    }

    TTaskDateKeyReader m_reader;
    qint64 m_nowKey;
};

// One side of the merge: its tasks and the StableID each goes by in the merge.
struct TSide {
    const TTaskList *List = nullptr;
    std::vector<QString> ID;
    QHash<QString, int> IndexOf;
    std::vector<QString> Keys; // by index, made when first needed
    std::vector<bool> OwnID;   // by index: the task came with a valid StableID of its own

    explicit TSide(const TTaskList &list)
        : List(&list), ID(size_t(list.Count())), OwnID(size_t(list.Count()), false)
    {
        IndexOf.reserve(list.Count());
        for (int i = 0; i < list.Count(); ++i) {
            const QString &id = list.At(i).StableID;
            if (!IsStableID(id))
                continue;
            OwnID[size_t(i)] = true;
            // A StableID the list holds twice is taken by its first task only.
            if (!IndexOf.contains(id)) {
                ID[size_t(i)] = id;
                IndexOf.insert(id, i);
            }
        }
    }

    bool Has(const QString &id) const { return !id.isEmpty() && IndexOf.contains(id); }

    // The content key of a task, made once.
    const QString &Key(int index, const TTaskContent &content)
    {
        if (Keys.empty())
            Keys.resize(ID.size());
        QString &key = Keys[size_t(index)];
        if (key.isNull())
            key = content.Key(List->At(index));
        return key;
    }
    int Find(const QString &id) const { return id.isEmpty() ? -1 : IndexOf.value(id, -1); }

    void SetID(int index, const QString &id)
    {
        QString &current = ID[size_t(index)];
        if (!current.isEmpty())
            IndexOf.remove(current);
        current = id;
        IndexOf.insert(id, index);
    }
};

// Links the tasks of `a` that `b` does not know to tasks of `b` with the same five fields that
// `a` does not know. The linked pair goes by `a`'s StableID (or `b`'s, when `a`'s task has none),
// on every side.
// Gives the pair one StableID on every side: the one the local list already uses for it, else
// `a`'s (or `b`'s, when `a`'s task has none).
void Link(std::array<TSide, 3> &sides, TSideIndex ai, TSideIndex bi, int i, int j,
          const QString &forced = QString())
{
    TSide &a = sides[size_t(ai)];
    TSide &b = sides[size_t(bi)];
    TSide &c = sides[size_t(3 - ai - bi)];
    const TSide &local = sides[size_t(kLocal)];
    const QString aID = a.ID[size_t(i)];
    const QString bID = b.ID[size_t(j)];
    const bool keepB = !bID.isEmpty() && (bi == kLocal || (ai != kLocal && local.Has(bID)));
    const QString winner = !forced.isEmpty()
        ? forced
        : (keepB ? bID : (!aID.isEmpty() ? aID : (!bID.isEmpty() ? bID : NewStableID())));
    if (!bID.isEmpty() && bID != winner && c.Has(bID))
        c.SetID(c.Find(bID), winner);
    if (!aID.isEmpty() && aID != winner && c.Has(aID))
        c.SetID(c.Find(aID), winner);
    if (aID != winner)
        a.SetID(i, winner);
    if (bID != winner)
        b.SetID(j, winner);
}

// Links the tasks of `a` that `b` does not know to tasks of `b` with the same five fields that
// `a` does not know. With `edited`, then also a task without a StableID to one that differs from
// it in a single field, where each is the other's only such match: the same task edited by a
// side that writes no identities (an earlier version), or against a base written by one.
void LinkByContent(std::array<TSide, 3> &sides, TSideIndex ai, TSideIndex bi,
                   const TTaskContent &content, const TTombstones &deleted, bool edited = false)
{
    TSide &a = sides[size_t(ai)];
    TSide &b = sides[size_t(bi)];
    TSide &c = sides[size_t(3 - ai - bi)];
    const int aCount = a.List->Count();
    // Between the two lists (not against the base), a task whose identity was deleted may still be
    // the same task as one the other side holds under an identity new to everyone else: the task
    // kept when that deletion was declined (under a new identity), or one added again alike.
    // They are one task, under the identity that lives.
    const bool revivals = ai == kLocal && bi == kServer;
    const auto dead = [&deleted](const QString &id) { return deleted.Contains(id); };
    // Against the base, a task of the base whose deletion this side has not heard of is still the
    // same task as one with its fields here under another identity (two installations that gave
    // one task different identities): it takes the deleted identity, so the deletion reaches it.
    const bool againstBase = bi == kBase;
    const auto linkableBase = [&](const QString &id) {
        return againstBase && !a.List->Tombstones().Contains(id);
    };
    std::vector<int> unmatched;
    for (int i = 0; i < aCount; ++i)
        if (!b.Has(a.ID[size_t(i)]) && (revivals || !dead(a.ID[size_t(i)])))
            unmatched.push_back(i);
    if (unmatched.empty())
        return;
    QHash<QString, std::vector<int>> free;
    for (int j = 0; j < b.List->Count(); ++j)
        if (!a.Has(b.ID[size_t(j)])
            && (revivals || !dead(b.ID[size_t(j)]) || linkableBase(b.ID[size_t(j)])))
            free[b.Key(j, content)].push_back(j);
    if (free.isEmpty())
        return;
    std::vector<bool> used(size_t(b.List->Count()), false);
    std::vector<int> left;
    for (const int i : unmatched) {
        if (b.Has(a.ID[size_t(i)]))
            continue;
        const auto bucket = free.constFind(a.Key(i, content));
        bool linked = false;
        if (bucket != free.constEnd()) {
            for (const int j : *bucket) {
                const QString &aID = a.ID[size_t(i)];
                const QString &bID = b.ID[size_t(j)];
                if (used[size_t(j)] || a.Has(bID) || (c.Has(aID) && c.Has(bID)))
                    continue;
                QString forced;
                if (againstBase && dead(bID)) {
                    forced = bID;
                } else if (dead(aID) || dead(bID)) {
                    const QString &living = dead(aID) ? bID : aID;
                    if ((dead(aID) && dead(bID)) || living.isEmpty() || c.Has(living))
                        continue;
                    forced = living;
                } else if (revivals && b.OwnID[size_t(j)] && !c.Has(aID)) {
                    // The same task under two identities on the two sides: the server's is taken,
                    // so every installation ends with one.
                    forced = bID;
                }
                used[size_t(j)] = true;
                Link(sides, ai, bi, i, j, forced);
                linked = true;
                break;
            }
        }
        if (!linked && !dead(a.ID[size_t(i)]))
            left.push_back(i);
    }
    if (!edited || left.empty())
        return;

    // One field apart, between tasks of which at least one has no StableID.
    const auto linkable = [&](int i, int j) {
        const QString &aID = a.ID[size_t(i)];
        const QString &bID = b.ID[size_t(j)];
        return !used[size_t(j)] && !a.Has(bID) && !b.Has(aID) && !deleted.Contains(bID)
            && (!a.OwnID[size_t(i)] || !b.OwnID[size_t(j)]) && !(c.Has(aID) && c.Has(bID));
    };
    QHash<QString, std::vector<int>> near; // b's tasks by their keys without one field
    for (int j = 0; j < b.List->Count(); ++j) {
        if (used[size_t(j)] || a.Has(b.ID[size_t(j)]) || deleted.Contains(b.ID[size_t(j)]))
            continue;
        for (int field = 0; field < 5; ++field)
            near[content.KeyWithout(b.List->At(j), field)].push_back(j);
    }
    QHash<int, std::vector<int>> candidatesOf; // a's task -> b's tasks one field apart
    QHash<int, int> suitors;                   // b's task -> how many of a's tasks
    for (const int i : left) {
        std::vector<int> found;
        for (int field = 0; field < 5; ++field) {
            const auto bucket = near.constFind(content.KeyWithout(a.List->At(i), field));
            if (bucket == near.constEnd())
                continue;
            for (const int j : *bucket)
                if (linkable(i, j) && std::find(found.begin(), found.end(), j) == found.end())
                    found.push_back(j);
        }
        for (const int j : found)
            ++suitors[j];
        candidatesOf.insert(i, std::move(found));
    }
    for (const int i : left) {
        const std::vector<int> &found = candidatesOf[i];
        if (found.size() != 1 || suitors.value(found.front()) != 1 || !linkable(i, found.front()))
            continue;
        used[size_t(found.front())] = true;
        Link(sides, ai, bi, i, found.front());
    }
}

bool SameFieldTexts(const TTaskItem &a, const TTaskItem &b)
{
    return a.ImageIndex == b.ImageIndex && a.Title == b.Title && a.DueDate == b.DueDate
        && a.StartDate == b.StartDate && a.Recurring == b.Recurring;
}

// The field-by-field merge of a task both sides kept: false when a field was changed to
// different values on the two sides.
bool MergeFields(const TTaskItem &base, const TTaskItem &local, const TTaskItem &server,
                 const TTaskContent &content, TTaskItem *merged)
{
    *merged = local;
    bool clash = false;
    const auto mergeText = [&](const QString &b, const QString &l, const QString &s, QString &out,
                               bool isDate) {
        const auto same = [&](const QString &x, const QString &y) {
            return isDate ? content.SameDate(x, y) : x == y;
        };
        const bool localChanged = !same(l, b);
        const bool serverChanged = !same(s, b);
        if (serverChanged && !localChanged)
            out = s;
        else if (serverChanged && localChanged && !same(l, s))
            clash = true;
    };
    if (server.ImageIndex != base.ImageIndex) {
        if (local.ImageIndex == base.ImageIndex)
            merged->ImageIndex = server.ImageIndex;
        else if (local.ImageIndex != server.ImageIndex)
            clash = true;
    }
    mergeText(base.Title, local.Title, server.Title, merged->Title, false);
    mergeText(base.DueDate, local.DueDate, server.DueDate, merged->DueDate, true);
    mergeText(base.StartDate, local.StartDate, server.StartDate, merged->StartDate, true);
    mergeText(base.Recurring, local.Recurring, server.Recurring, merged->Recurring, false);
    return !clash;
}

} // namespace

TTaskMergeResult MergeTaskLists(const TTaskList &base, const TTaskList &local,
                                const TTaskList &server, const TMergeOptions &options)
{
    const TTaskContent content;
    TTombstones deleted = local.Tombstones();
    deleted.Merge(server.Tombstones());
    std::array<TSide, 3> sides{TSide(base), TSide(local), TSide(server)};
    // Tasks read from lines without an identity take the one every installation derives for
    // their line (as the task file's reader gives it), so the same old line is the same task on
    // every side and under every deletion.
    for (TSide &side : sides) {
        TDerivedStableIDs derived;
        for (int i = 0; i < side.List->Count(); ++i) {
            if (side.OwnID[size_t(i)])
                continue;
            const QString id = derived.Next(side.List->At(i));
            if (!side.Has(id))
                side.SetID(i, id);
        }
    }
    LinkByContent(sides, kLocal, kServer, content, deleted);
    LinkByContent(sides, kLocal, kBase, content, deleted, true);
    LinkByContent(sides, kServer, kBase, content, deleted, true);
    // A line whose derived identity its list already holds (a copy of a task) gets a new one.
    for (TSide &side : sides)
        for (int i = 0; i < side.List->Count(); ++i)
            if (side.ID[size_t(i)].isEmpty())
                side.SetID(i, NewStableID());
    const TSide &b = sides[kBase];
    const TSide &l = sides[kLocal];
    const TSide &s = sides[kServer];

    TTaskMergeResult result;
    TMergeCounts &counts = result.Counts;
    // A tombstoned task goes when it is as the base has it, or the base does not hold it.
    const auto goesWithTombstone = [&](const TTaskItem &task, const QString &id) {
        const int bi = b.Find(id);
        return bi < 0 || content.Same(task, base.At(bi));
    };
    std::vector<bool> secondVersion(size_t(server.Count()), false);
    bool changed = false;
    for (int i = 0; i < local.Count(); ++i) {
        const TTaskItem &mine = local.At(i);
        const QString &id = l.ID[size_t(i)];
        const int bi = b.Find(id);
        const int si = s.Find(id);
        std::optional<TTaskItem> changedTask; // when the merge changes the local task
        if (id != mine.StableID) {
            changedTask = mine;
            changedTask->StableID = id;
        }
        if (deleted.Contains(id)) {
            if (goesWithTombstone(mine, id) && !options.KeepRemovedHere) {
                ++counts.RemovedByServer;
                changed = true;
                continue;
            }
            // Edited since the deletion's base (or kept as asked): it lives on, as a new task.
            changedTask = mine;
            changedTask->StableID = NewStableID();
            ++counts.Revived;
            ++counts.LocalKept;
        } else if (si < 0) {
            ++counts.LocalKept; // added here, or missing there
        } else {
            const TTaskItem &theirs = server.At(si);
            if (bi < 0) {
                // On both sides without a base: one task unless they differ.
                if (!content.Same(mine, theirs)) {
                    secondVersion[size_t(si)] = true;
                    ++counts.TwoVersions;
                }
                ++counts.LocalKept;
            } else {
                const TTaskItem &was = base.At(bi);
                TTaskItem merged;
                if (SameFieldTexts(theirs, was)) {
                    // Nothing changed there: the local task as it is (the common case).
                } else if (MergeFields(was, mine, theirs, content, &merged)) {
                    merged.StableID = id;
                    const TTaskItem &current = changedTask ? *changedTask : mine;
                    if (merged != current) {
                        ++counts.FromServer;
                        changedTask = std::move(merged);
                    }
                } else {
                    secondVersion[size_t(si)] = true;
                    ++counts.TwoVersions;
                }
                if (!content.Same(mine, was))
                    ++counts.LocalKept;
            }
        }
        changed = changed || changedTask;
        result.Merged.Add(changedTask ? *changedTask : mine);
    }
    for (int j = 0; j < server.Count(); ++j) {
        const QString &id = s.ID[size_t(j)];
        TTaskItem theirs = server.At(j);
        theirs.StableID = id;
        result.ServerMatched.Add(theirs);
        const auto take = [&](const QString &stableID) {
            TTaskItem task = server.At(j);
            task.InternalID = NewTaskID();
            task.StableID = stableID;
            result.Merged.Add(task);
            ++counts.FromServer;
        };
        if (secondVersion[size_t(j)]) {
            take(NewStableID());
            continue;
        }
        if (l.Has(id))
            continue;
        if (deleted.Contains(id)) {
            if (goesWithTombstone(theirs, id) && !options.KeepRemovedThere) {
                ++counts.RemovedFromServer;
                continue;
            }
            take(NewStableID());
            ++counts.Revived;
            continue;
        }
        take(id); // added there, or missing here
    }
    const QDate today = Today();
    deleted.Prune(today);
    result.Merged.Tombstones() = deleted;
    result.ServerMatched.Tombstones() = server.Tombstones();
    changed = changed || deleted != local.Tombstones();
    result.ChangesLocal = changed || result.Merged.Count() != local.Count();
    return result;
}
