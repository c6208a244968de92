#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The three-way merge of two task lists that share an ancestor (the copy both started from).
//
// Each list is a multiset of task lines, the line as the task file holds it. For each line:
// when only one side changed its count since the base, that side's count wins; when both did,
// the larger count wins. So an addition on either side arrives, a deletion on one side of a task
// the other left alone goes through, an edit on one side replaces the old line, and a task edited
// differently on both sides stays in both versions. Nothing typed on either side is dropped.

struct TMergeCounts {
    int FromServer = 0;      // lines the merge brings in from the server
    int RemovedByServer = 0; // local lines the merge drops, as the server deleted or edited them
    int LocalKept = 0;       // local additions and deletions since the base that stand
    int TwoVersions = 0;     // tasks changed differently on both sides, now held twice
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
