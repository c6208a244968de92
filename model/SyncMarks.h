#pragma once

#include <QHash>
#include <QString>

// Why a task is not in step with the calendar server after the last sync.
enum class TSyncMarkKind {
    Unreadable, // the server's copy cannot be read as a task; Detail: why
    NotFetched, // the server did not send its copy; Detail: the status
    Refused,    // the server refused the change written here; Detail: the status
    NotMerged,  // the change here cannot be written into the server's copy
};

struct TSyncMark {
    TSyncMarkKind Kind = TSyncMarkKind::Unreadable;
    QString Detail;

    bool operator==(const TSyncMark &o) const { return Kind == o.Kind && Detail == o.Detail; }
};

// The tasks the last sync that reached its merge left out, by StableID. Module-wide, for this
// run only (never written to the task file): each sync looks at every marked task again, so it
// replaces the whole set.
const QHash<QString, TSyncMark> &SyncMarks();
// True when the set changed.
bool SetSyncMarks(const QHash<QString, TSyncMark> &marks);

// The mark as the task's row shows it: "not synchronised: " and the reason, in the chosen
// language.
QString SyncMarkText(const TSyncMark &mark);
