#include "model/TaskMerge.h"

#include "model/TaskFields.h"
#include "model/TaskFileHelper.h"
#include "model/TaskModel.h"

#include <QHash>

#include <algorithm>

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

// Tasks of the base that both sides replaced, each by a different line of its own: the user now
// sees both versions.
int CountTwoVersions(const QHash<QString, TLineCounts> &table)
{
    QStringList removedOnBoth;
    TAddedLines addedLocally, addedOnServer;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const TLineCounts &c = it.value();
        if (c.local < c.base && c.server < c.base) {
            const int times = std::min(c.base - c.local, c.base - c.server);
            for (int i = 0; i < times; ++i)
                removedOnBoth << it.key();
        }
        if (c.local > c.base)
            addedLocally.Add(it.key(), c.local - c.base);
        if (c.server > c.base)
            addedOnServer.Add(it.key(), c.server - c.base);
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
    QHash<QString, TLineCounts> table;
    table.reserve(qsizetype(std::max({base.size(), local.size(), server.size()})) * 2);
    for (const QString &line : base)
        ++table[line].base;
    for (const QString &line : local)
        ++table[line].local;
    for (const QString &line : server)
        ++table[line].server;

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
        TLineCounts &c = table[local.at(i)];
        if (c.keepLocal > 0) {
            --c.keepLocal;
            plan.KeepLocal.push_back(i);
        }
    }
    plan.TakeServer.reserve(size_t(plan.Counts.FromServer));
    for (int i = 0; i < server.size() && int(plan.TakeServer.size()) < plan.Counts.FromServer;
         ++i) {
        TLineCounts &c = table[server.at(i)];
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
