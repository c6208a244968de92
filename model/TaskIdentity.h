#pragma once

#include <QHash>
#include <QString>

class TTaskList;
struct TTaskItem;

// Gives every task without a valid StableID one derived from its fields (DerivedStableIDs), and a
// new random one to every task whose StableID an earlier task of the list already carries (a line
// copied by hand in the file). Returns how many tasks got one.
int AssignMissingStableIDs(TTaskList &list);

// The StableIDs of tasks read from lines without one (a file of an earlier version): derived from
// the five fields as the list holds them (dates in its form) and how many tasks without a
// StableID with the same fields came before it in the file, so every installation that reads the
// same file gives its tasks the same identities, and a task edited since still matches the line
// it came from. Each task without a StableID is passed in file order; `needed` false only counts
// it (and returns nothing).
class TDerivedStableIDs
{
public:
    QString Next(const TTaskItem &task, bool needed = true);

private:
    QHash<QString, int> m_seen;
};
