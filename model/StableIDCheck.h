#pragma once

#include <QStringView>
#include <QtGlobal>

#include <utility>
#include <vector>

// Tells whether every task of a list carries a valid StableID (IsStableID) that no other task
// carries: then AssignMissingStableIDs has nothing to do. Each ID is kept as its 128-bit number,
// so a reader can note them while their text is at hand, and a large list needs no set of strings.
class TStableIDCheck
{
public:
    void Reserve(int count) { m_ids.reserve(static_cast<size_t>(count)); }
    void Note(QStringView stableID);
    // Sorts the IDs noted so far.
    bool AllValidAndDistinct();

private:
    std::vector<std::pair<quint64, quint64>> m_ids;
    bool m_invalid = false;
};
