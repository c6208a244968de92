/*
 * Keeps each ID as two 64-bit halves and finds duplicates by sorting, which puts equal IDs side by
 * side. One malformed ID settles the answer as false for good.
 */
#include "model/StableIDCheck.h"

#include "model/TaskModel.h"

#include <algorithm>

namespace {

// Half of a valid StableID: 16 lowercase hex digits.
quint64 HexValue(QStringView digits)
{
    quint64 value = 0;
    for (const QChar c : digits) {
        const unsigned u = c.unicode();
        // No check of the digits here: Note lets only text that passed IsStableID through.
        value = value << 4 | (u <= u'9' ? u - u'0' : u - u'a' + 10);
    }
    return value;
}

} // namespace

void TStableIDCheck::Note(QStringView stableID)
{
    if (m_invalid)
        return;
    if (!IsStableID(stableID)) {
        m_invalid = true;
        return;
    }
    m_ids.emplace_back(HexValue(stableID.left(16)), HexValue(stableID.mid(16)));
}

bool TStableIDCheck::AllValidAndDistinct()
{
    if (m_invalid)
        return false;
    std::sort(m_ids.begin(), m_ids.end());
    return std::adjacent_find(m_ids.begin(), m_ids.end()) == m_ids.end();
}
