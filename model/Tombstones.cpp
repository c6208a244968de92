/*
 * Keeps one deletion day per StableID and turns the set into header items and back. Merge and
 * AddHeaderItem both go through Add, so its checks and its earliest-day rule hold for merged and
 * parsed entries too.
 */
#include "model/Tombstones.h"

#include "model/TaskModel.h"

namespace {

constexpr QLatin1StringView kItemStart("deleted=");

} // namespace

void TTombstones::Add(const QString &stableID, const QDate &day)
{
    if (!IsStableID(stableID) || !day.isValid())
        return;
    const auto found = m_days.find(stableID);
    if (found == m_days.end())
        m_days.insert(stableID, day);
    else if (day < *found)
        *found = day;
}

void TTombstones::Merge(const TTombstones &other)
{
    if (m_days.isEmpty()) {
        m_days = other.m_days;
        return;
    }
    for (auto it = other.m_days.cbegin(); it != other.m_days.cend(); ++it)
        Add(it.key(), it.value());
}

int TTombstones::Prune(const QDate &today)
{
    // The limit day itself is kept: with today 30 June 2024 it is 2 January 2024, and an entry of
    // 1 January goes.
    const QDate oldest = today.addDays(-kTombstoneKeepDays);
    int pruned = 0;
    for (auto it = m_days.begin(); it != m_days.end();) {
        if (it.value() < oldest) {
            it = m_days.erase(it);
            ++pruned;
        } else {
            ++it;
        }
    }
    return pruned;
}

QStringList TTombstones::HeaderItems() const
{
    QStringList ids = m_days.keys();
    // QHash gives its keys in no fixed order; sorting makes equal sets produce equal header text.
    ids.sort();
    QStringList items;
    items.reserve(ids.size());
    for (const QString &id : ids)
        items << kItemStart + id + u':' + m_days.value(id).toString(Qt::ISODate);
    return items;
}

bool TTombstones::AddHeaderItem(QStringView item)
{
    if (!item.startsWith(kItemStart))
        return false;
    const QStringView value = item.mid(kItemStart.size());
    const qsizetype colon = value.indexOf(u':');
    // 32 digits, the colon and a ten-character date make 43 characters, so a date with a time
    // after it is refused.
    if (colon != 32 || value.size() != 32 + 1 + 10)
        return false;
    const QString id = value.left(colon).toString();
    const QDate day = QDate::fromString(value.mid(colon + 1).toString(), Qt::ISODate);
    if (!IsStableID(id) || !day.isValid())
        return false;
    Add(id, day);
    return true;
}
