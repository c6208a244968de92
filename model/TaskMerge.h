#pragma once

#include "model/TaskList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The three-way merge of two task lists that share an ancestor (the copy both started from), by
// task and field: MergeTaskLists, below.

// What a merge did, counted in tasks.
struct TMergeCounts {
    // Tasks added from the server (new ones, the server's version of a task held twice, a server
    // edit of a task deleted here) and local tasks changed by the server's edits.
    int FromServer = 0;
    // Local tasks dropped because the server deleted them (and they were not edited here).
    int RemovedByServer = 0;
    // Local changes since the base that stand: additions, edits and deletions (a task edited
    // here counts once, also when server edits of other fields join it).
    int LocalKept = 0;
    int TwoVersions = 0; // tasks changed differently on both sides, now held twice
};

// The lines of the valid tasks in task-file contents, each as the program itself writes it, so
// that lines from a file compare equal to the same tasks in memory.
QStringList CanonicalTaskLines(const QByteArray &fileBytes);

// The merge of tasks by identity (StableID), then by field.
//
// Matching first: a task without a StableID, or with one none of the other two lists knows, takes
// the StableID of a task of another list with the same five fields (dates compared as dates where
// both read as dates), each StableID taken once; so two installations that gave the tasks of one
// older file different StableIDs, or one that writes files without them, match their tasks.
// Then for each task: added on one side, it is added; deleted on one side and unchanged on the
// other, it is deleted; deleted on one side and edited on the other, the edited task stays; edited
// on both, each of colour, title, due date, start date and recurrence code takes the side that
// changed it (or the common value when both changed it alike); when both changed a field to
// different values, the task is held twice: the local task as it is, and the server's with a new
// StableID.
//
// Merged holds the local tasks (those that stay) in their order with their InternalID, then the
// tasks new from the server in the server's order, each with a new InternalID.
struct TTaskMergeResult {
    TTaskList Merged;
    TMergeCounts Counts;
    bool ChangesLocal = false; // Merged differs from `local` (tasks, fields, order or StableIDs)
};

TTaskMergeResult MergeTaskLists(const TTaskList &base, const TTaskList &local,
                                const TTaskList &server);
