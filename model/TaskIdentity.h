#pragma once

class TTaskList;

// Gives every task without a valid StableID a new one, and a new one as well to every task whose
// StableID an earlier task of the list already carries (a line copied by hand in the file).
// Returns how many tasks got one.
int AssignMissingStableIDs(TTaskList &list);
