#pragma once

#include "model/TaskList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The three-way merge of two task lists that share an ancestor (the copy both started from), by
// task and field: MergeTaskLists, below.

// What a merge did, counted in tasks.
struct TMergeCounts {
    // Tasks added from the server (new ones, the server's version of a task held twice, a task
    // missing here that the server still holds) and local tasks changed by the server's edits.
    int FromServer = 0;
    // Local tasks dropped because a deletion recorded elsewhere names them (and they were not
    // edited here since the base).
    int RemovedByServer = 0;
    // The server's tasks the merged list drops because of deletions made here.
    int RemovedFromServer = 0;
    // Local changes since the base that stand: additions, edits and deletions (a task edited
    // here counts once, also when server edits of other fields join it).
    int LocalKept = 0;
    int TwoVersions = 0; // tasks changed differently on both sides, now held twice
    // Tasks that outlived a deletion (edited after it on the other side, or kept as asked):
    // they go on under a new StableID.
    int Revived = 0;
};

// A deletion big enough to ask about before it is applied: at least 5 tasks and more than half
// of the side they are removed from, or every task of a side that holds at least 2. One rule for
// both directions and both kinds of server.
bool IsBulkDeletion(int removed, int tasksOnThatSide);

// The lines of the valid tasks in task-file contents, each as the program itself writes it, so
// that lines from a file compare equal to the same tasks in memory.
QStringList CanonicalTaskLines(const QByteArray &fileBytes);

// The valid tasks of task-file contents with the deletions their header records; tasks without
// a StableID keep none (the merge matches them by their fields).
TTaskList TaskListOfFileBytes(const QByteArray &fileBytes);

// What the merge may not do on its own: the answers to the bulk-deletion questions.
struct TMergeOptions {
    // Local tasks that deletions recorded elsewhere would remove stay, under new StableIDs.
    bool KeepRemovedHere = false;
    // The server's tasks that deletions made here would remove come back here, under new
    // StableIDs.
    bool KeepRemovedThere = false;
};

// The merge of tasks by identity (StableID), then by field, with deletions only where a user made
// one (the lists' tombstones): a task one side lacks is missing there, never deleted.
//
// Matching first: a task without a StableID, or with one none of the other two lists knows, takes
// the StableID of a task of another list with the same five fields (dates compared as dates where
// both read as dates), each StableID taken once; so two installations that gave the tasks of one
// older file different StableIDs, or one that writes files without them, match their tasks.
// Tombstoned tasks are never matched this way.
//
// Then for each task, with T the union of both sides' tombstones:
// - its StableID in T: it goes when it is unchanged since the base (or the base does not hold
//   it); a task changed since the base stays under a new StableID;
// - on both sides: each of colour, title, due date, start date and recurrence code takes the side
//   that changed it since the base (or the common value when both changed it alike); when both
//   changed a field to different values, or there is no base for it and the two differ, the task
//   is held twice: the local task as it is, and the server's with a new StableID;
// - on one side only: it stays (added there, or missing on the other side).
//
// `base` is the last state both sides agreed on (empty when there is none). Merged holds the
// local tasks (those that stay) in their order with their InternalID, then the tasks new from the
// server in the server's order, each with a new InternalID, and T without entries past their
// keeping time (pruned with Today()).
struct TTaskMergeResult {
    TTaskList Merged;
    // The server's tasks with the StableIDs the merge matched them to (what the server holds,
    // as the next base of a sync that uploads nothing).
    TTaskList ServerMatched;
    TMergeCounts Counts;
    bool ChangesLocal = false; // Merged differs from `local` (tasks, fields, order, StableIDs or
                               // tombstones)
};

TTaskMergeResult MergeTaskLists(const TTaskList &base, const TTaskList &local,
                                const TTaskList &server, const TMergeOptions &options = {});
