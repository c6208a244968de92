#pragma once

class TTaskList;

// The undo stack: whole-list snapshots, newest last, in memory only; there is no redo.

// Appends a snapshot of the list and logs "Added an undo snapshot". Never refuses one.
void PushUndoSnapshot(const TTaskList &list);

// Replaces the list by the newest snapshot and drops it; then, when 100 or more snapshots are
// left, drops the oldest as well. Does nothing on an empty stack.
void UndoLastChange(TTaskList &list);

int UndoStackDepth();
void ClearUndoStack();
