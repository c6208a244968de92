#include "model/TaskMerge.h"

#include "model/TaskDateKey.h"
#include "model/TaskFields.h"
#include "model/TaskFileHelper.h"
#include "model/TaskModel.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

namespace {

struct TLineCounts {
    int base = 0;
    int local = 0;
    int server = 0;
    int keepLocal = 0;  // local occurrences still to keep
    int takeServer = 0; // server occurrences still to take
};

int MergedCount(const TLineCounts &c)
{
    if (c.local == c.base)
        return c.server;
    if (c.server == c.base)
        return c.local;
    return std::max(c.local, c.server);
}

// Two lines that stand for the same task before and after an edit: the same title, or the same
// due and start dates (an edit seldom changes both the title and the dates).
struct TTaskKey {
    QString title;
    QString dates;
};

TTaskKey KeyOf(const QString &line)
{
    const QStringList fields = SplitTaskFields(line);
    TTaskKey key;
    if (fields.size() > 1)
        key.title = fields.at(1);
    key.dates = fields.value(2) + u'\t' + fields.value(3);
    return key;
}

// The lines one side added since the base, findable by title and by dates; each can be matched
// once.
class TAddedLines
{
public:
    void Add(const QString &line, int times)
    {
        const TTaskKey key = KeyOf(line);
        for (int i = 0; i < times; ++i) {
            const int index = int(m_lines.size());
            m_lines.push_back(line);
            m_used.push_back(false);
            m_byTitle[key.title].push_back(index);
            m_byDates[key.dates].push_back(index);
        }
    }

    // The index of an unmatched added line like the task of Key, or -1.
    int Find(const TTaskKey &key) const
    {
        for (const auto *map : {&m_byTitle, &m_byDates}) {
            const auto it = map->constFind(map == &m_byTitle ? key.title : key.dates);
            if (it == map->constEnd())
                continue;
            for (const int index : *it)
                if (!m_used[size_t(index)])
                    return index;
        }
        return -1;
    }
    const QString &Line(int index) const { return m_lines[size_t(index)]; }
    void Use(int index) { m_used[size_t(index)] = true; }

private:
    std::vector<QString> m_lines;
    std::vector<bool> m_used;
    QHash<QString, std::vector<int>> m_byTitle, m_byDates;
};

// A line without its StableID field: the line merge compares what the tasks hold, so a task
// that got its StableID since the base (or on one side only) is the same line.
QStringView WithoutStableID(const QString &line)
{
    const qsizetype n = line.size();
    if (n > 32 && line.at(n - 33) == u'\t' && IsStableID(QStringView(line).right(32)))
        return QStringView(line).left(n - 33);
    return QStringView(line);
}

// Tasks of the base that both sides replaced, each by a different line of its own: the user now
// sees both versions.
int CountTwoVersions(const QHash<QStringView, TLineCounts> &table)
{
    QStringList removedOnBoth;
    TAddedLines addedLocally, addedOnServer;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const TLineCounts &c = it.value();
        if (c.local < c.base && c.server < c.base) {
            const int times = std::min(c.base - c.local, c.base - c.server);
            for (int i = 0; i < times; ++i)
                removedOnBoth << it.key().toString();
        }
        if (c.local > c.base)
            addedLocally.Add(it.key().toString(), c.local - c.base);
        if (c.server > c.base)
            addedOnServer.Add(it.key().toString(), c.server - c.base);
    }
    int twoVersions = 0;
    for (const QString &line : removedOnBoth) {
        const TTaskKey key = KeyOf(line);
        const int mine = addedLocally.Find(key);
        const int theirs = addedOnServer.Find(key);
        if (mine < 0 || theirs < 0)
            continue;
        addedLocally.Use(mine);
        addedOnServer.Use(theirs);
        // The same edit made on both sides merges into one line.
        if (addedLocally.Line(mine) != addedOnServer.Line(theirs))
            ++twoVersions;
    }
    return twoVersions;
}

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

TMergePlan PlanTaskMerge(const QStringList &base, const QStringList &local,
                         const QStringList &server)
{
    // Keyed by views into the three lists, which outlive the table.
    QHash<QStringView, TLineCounts> table;
    table.reserve(qsizetype(std::max({base.size(), local.size(), server.size()})) * 2);
    for (const QString &line : base)
        ++table[WithoutStableID(line)].base;
    for (const QString &line : local)
        ++table[WithoutStableID(line)].local;
    for (const QString &line : server)
        ++table[WithoutStableID(line)].server;

    TMergePlan plan;
    bool bothRemoved = false;
    for (auto it = table.begin(); it != table.end(); ++it) {
        TLineCounts &c = it.value();
        const int merged = MergedCount(c);
        c.keepLocal = std::min(c.local, merged);
        c.takeServer = std::max(0, merged - c.local);
        plan.Counts.FromServer += c.takeServer;
        plan.Counts.RemovedByServer += std::max(0, c.local - merged);
        if (c.local != c.base && merged == c.local)
            plan.Counts.LocalKept += std::abs(c.local - c.base);
        bothRemoved = bothRemoved || (c.local < c.base && c.server < c.base);
    }

    plan.KeepLocal.reserve(size_t(local.size()));
    for (int i = 0; i < local.size(); ++i) {
        TLineCounts &c = table[WithoutStableID(local.at(i))];
        if (c.keepLocal > 0) {
            --c.keepLocal;
            plan.KeepLocal.push_back(i);
        }
    }
    plan.TakeServer.reserve(size_t(plan.Counts.FromServer));
    for (int i = 0; i < server.size() && int(plan.TakeServer.size()) < plan.Counts.FromServer;
         ++i) {
        TLineCounts &c = table[WithoutStableID(server.at(i))];
        if (c.takeServer > 0) {
            --c.takeServer;
            plan.TakeServer.push_back(i);
        }
    }
    if (bothRemoved)
        plan.Counts.TwoVersions = CountTwoVersions(table);
    return plan;
}

QStringList MergeTaskLines(const QStringList &base, const QStringList &local,
                           const QStringList &server)
{
    const TMergePlan plan = PlanTaskMerge(base, local, server);
    QStringList merged;
    merged.reserve(qsizetype(plan.KeepLocal.size() + plan.TakeServer.size()));
    for (const int i : plan.KeepLocal)
        merged << local.at(i);
    for (const int i : plan.TakeServer)
        merged << server.at(i);
    return merged;
}

QStringList CanonicalTaskLines(const QByteArray &fileBytes)
{
    QStringList lines = DecodeTaskLines(fileBytes);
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
        return QString::number(task.ImageIndex) + u'\t' + task.Title + u'\t'
            + DateKey(task.DueDate) + u'\t' + DateKey(task.StartDate) + u'\t' + task.Recurring;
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

    explicit TSide(const TTaskList &list) : List(&list), ID(size_t(list.Count()))
    {
        IndexOf.reserve(list.Count());
        for (int i = 0; i < list.Count(); ++i) {
            const QString &id = list.At(i).StableID;
            // A StableID the list holds twice is taken by its first task only.
            if (IsStableID(id) && !IndexOf.contains(id)) {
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
void LinkByContent(std::array<TSide, 3> &sides, TSideIndex ai, TSideIndex bi,
                   const TTaskContent &content)
{
    TSide &a = sides[size_t(ai)];
    TSide &b = sides[size_t(bi)];
    TSide &c = sides[size_t(3 - ai - bi)];
    const int aCount = a.List->Count();
    std::vector<int> unmatched;
    for (int i = 0; i < aCount; ++i)
        if (!b.Has(a.ID[size_t(i)]))
            unmatched.push_back(i);
    if (unmatched.empty())
        return;
    QHash<QString, std::vector<int>> free;
    for (int j = 0; j < b.List->Count(); ++j)
        if (!a.Has(b.ID[size_t(j)]))
            free[b.Key(j, content)].push_back(j);
    if (free.isEmpty())
        return;
    std::vector<bool> used(size_t(b.List->Count()), false);
    for (const int i : unmatched) {
        if (b.Has(a.ID[size_t(i)]))
            continue;
        const auto bucket = free.constFind(a.Key(i, content));
        if (bucket == free.constEnd())
            continue;
        for (const int j : *bucket) {
            const QString &aID = a.ID[size_t(i)];
            const QString bID = b.ID[size_t(j)];
            if (used[size_t(j)] || a.Has(bID) || (c.Has(aID) && c.Has(bID)))
                continue;
            used[size_t(j)] = true;
            const QString winner = !aID.isEmpty() ? aID : (!bID.isEmpty() ? bID : NewStableID());
            if (!bID.isEmpty() && bID != winner && c.Has(bID))
                c.SetID(c.Find(bID), winner);
            if (aID != winner)
                a.SetID(i, winner);
            if (bID != winner)
                b.SetID(j, winner);
            break;
        }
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
                                const TTaskList &server)
{
    const TTaskContent content;
    std::array<TSide, 3> sides{TSide(base), TSide(local), TSide(server)};
    LinkByContent(sides, kLocal, kServer, content);
    LinkByContent(sides, kLocal, kBase, content);
    LinkByContent(sides, kServer, kBase, content);
    for (TSide &side : sides)
        for (int i = 0; i < side.List->Count(); ++i)
            if (side.ID[size_t(i)].isEmpty())
                side.SetID(i, NewStableID());
    const TSide &b = sides[kBase];
    const TSide &l = sides[kLocal];
    const TSide &s = sides[kServer];

    TTaskMergeResult result;
    TMergeCounts &counts = result.Counts;
    std::vector<bool> secondVersion(size_t(server.Count()), false);
    std::vector<bool> baseSeen(size_t(base.Count()), false);
    bool changed = false;
    for (int i = 0; i < local.Count(); ++i) {
        const TTaskItem &mine = local.At(i);
        const QString &id = l.ID[size_t(i)];
        const int bi = b.Find(id);
        const int si = s.Find(id);
        if (bi >= 0)
            baseSeen[size_t(bi)] = true;
        std::optional<TTaskItem> changedTask; // when the merge changes the local task
        if (id != mine.StableID) {
            changedTask = mine;
            changedTask->StableID = id;
        }
        if (si < 0) {
            if (bi >= 0 && content.Same(mine, base.At(bi))) {
                ++counts.RemovedByServer; // deleted there, untouched here
                changed = true;
                continue;
            }
            ++counts.LocalKept; // added here, or edited here and deleted there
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
        const auto take = [&](const QString &stableID) {
            TTaskItem theirs = server.At(j);
            theirs.InternalID = NewTaskID();
            theirs.StableID = stableID;
            result.Merged.Add(theirs);
            ++counts.FromServer;
        };
        if (secondVersion[size_t(j)]) {
            take(NewStableID());
            continue;
        }
        if (l.Has(id))
            continue;
        const int bi = b.Find(id);
        if (bi >= 0) {
            baseSeen[size_t(bi)] = true;
            if (content.Same(server.At(j), base.At(bi))) {
                ++counts.LocalKept; // deleted here, untouched there
                continue;
            }
        }
        take(id); // added there, or edited there and deleted here
    }
    for (int k = 0; k < base.Count(); ++k)
        if (!baseSeen[size_t(k)])
            ++counts.LocalKept; // deleted on both sides
    result.ChangesLocal = changed || result.Merged.Count() != local.Count();
    return result;
}
