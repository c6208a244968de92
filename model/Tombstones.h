#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

// The record of deletions a user made: per StableID the day the task was deleted. A tombstoned
// StableID never lives again; whatever survives a tombstone (an undo, a restored file, an edit
// that wins over the deletion) goes on under a new StableID.
//
// Written in the header line of the task file and of the server's copy as blank-separated items
// "deleted=<id>:<yyyy-mm-dd>". Two sets merge as a set (the earlier day kept); entries older than
// kTombstoneKeepDays are pruned.
constexpr int kTombstoneKeepDays = 180;

class TTombstones
{
public:
    bool IsEmpty() const { return m_days.isEmpty(); }
    int Count() const { return int(m_days.size()); }
    bool Contains(const QString &stableID) const { return m_days.contains(stableID); }
    QDate DayOf(const QString &stableID) const { return m_days.value(stableID); }
    const QHash<QString, QDate> &Days() const { return m_days; }

    // Records a deletion (a valid StableID only; an earlier day already recorded stays).
    void Add(const QString &stableID, const QDate &day);
    // The union of both sets.
    void Merge(const TTombstones &other);
    // Drops the entries deleted more than kTombstoneKeepDays before `today`. How many went.
    int Prune(const QDate &today);

    // The header items, "deleted=<id>:<yyyy-mm-dd>" each, in StableID order.
    QStringList HeaderItems() const;
    // Reads one header item; false (nothing recorded) when it is not a valid tombstone item.
    bool AddHeaderItem(QStringView item);

    bool operator==(const TTombstones &o) const { return m_days == o.m_days; }
    bool operator!=(const TTombstones &o) const { return !(*this == o); }

private:
    QHash<QString, QDate> m_days;
};
