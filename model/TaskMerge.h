#pragma once

#include "model/TaskList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The three-way merge of two task lists that share an ancestor (the copy both started from).
//
// MergeTaskLists (below) merges tasks by their StableID, field by field. The older line merge
// (PlanTaskMerge, MergeTaskLines) treats each list as a multiset of lines: each list is a multiset of task lines, the line as the task file holds it. For each line:
// when only one side changed its count since the base, that side's count wins; when both did,
// the larger count wins. So an addition on either side arrives, a deletion on one side of a task
// the other left alone goes through, an edit on one side replaces the old line, and a task edited
// differently on both sides stays in both versions. Nothing typed on either side is dropped.

// What a merge did. For the line merge, counted in lines; for MergeTaskLists, in tasks.
struct TMergeCounts {
    // Line merge: lines brought in from the server. Task merge: tasks added from the server
    // (new ones, the server's version of a task held twice, a server edit of a task deleted
    // here) and local tasks changed by the server's edits.
    int FromServer = 0;
    // Line merge: local lines dropped, as the server deleted or edited them. Task merge: local
    // tasks dropped because the server deleted them (and they were not edited here).
    int RemovedByServer = 0;
    // Local changes since the base that stand: additions, edits and deletions (for the task
    // merge, a task edited here counts once, also when server edits of other fields join it).
    int LocalKept = 0;
    int TwoVersions = 0; // tasks changed differently on both sides, now held twice
};

// What to do with the two sides: the local lines to keep (their indexes, ascending; the tasks
// behind them keep their identity) and the server lines to add (indexes, ascending). The merged
// list is the kept local lines in their order followed by the taken server lines in theirs.
struct TMergePlan {
    std::vector<int> KeepLocal;
    std::vector<int> TakeServer;
    TMergeCounts Counts;

    // True when the merged list differs from the local one.
    bool ChangesLocal(int localCount) const
    {
        return !TakeServer.empty() || int(KeepLocal.size()) != localCount;
    }
};

TMergePlan PlanTaskMerge(const QStringList &base, const QStringList &local,
                         const QStringList &server);

// The merged lines themselves, in the order the plan gives.
QStringList MergeTaskLines(const QStringList &base, const QStringList &local,
                           const QStringList &server);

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
