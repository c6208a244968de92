#pragma once

#include "model/TaskModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A task as one calendar object resource (an iCalendar text holding one VTODO), both ways.
//
// SUMMARY is the title, DUE the due date, DTSTART the start date (left out when it would fall after
// the due date), the colour goes to STATUS (0 COMPLETED with COMPLETED and PERCENT-COMPLETE:100,
// 2 and 3 IN-PROCESS, others NEEDS-ACTION), PRIORITY:1 for red and X-TIDORA-COLOUR, and the
// recurrence code to RRULE:FREQ=...;INTERVAL=n.
//
// Reading: X-TIDORA-COLOUR counts while STATUS and PRIORITY still agree with it; otherwise a
// completed or cancelled VTODO is gray, one with an RRULE green, PRIORITY 1-4 red, IN-PROCESS
// yellow, anything else blue. Without DUE the due date is the date of DTSTART, else of CREATED,
// else of DTSTAMP. A date-time takes its date as written (in its own zone). An RRULE the code
// cannot express shows no code and stays as it is.
//
// A VTODO made here carries the task's StableID as its UID; one made elsewhere keeps its UID and
// the task's StableID is derived from it (VTodoTaskID).

enum class TVTodoKind {
    Task,   // a VTODO this program shows as a task
    Hidden, // valid iCalendar it leaves alone: no SUMMARY, overrides, other components
    Broken, // not iCalendar, or no VCALENDAR with a component in it
};

struct TVTodoRead {
    TVTodoKind Kind = TVTodoKind::Broken;
    QString Reason; // why it is not a task
    QString Uid;
    TTaskItem Task; // with StableID and without InternalID (0)
};

// Reads one resource.
TVTodoRead ReadVTodo(const QByteArray &ics);

// The StableID of the task a VTODO with this UID shows: the UID itself when it is a StableID,
// else the first 32 hex digits of the SHA-256 of the UID (so every installation derives the same).
QString VTodoTaskID(const QString &uid);

// The resource of a task made here: UID = its StableID. `now` (UTC) stamps DTSTAMP and CREATED.
QByteArray NewVTodo(const TTaskItem &task, const QDateTime &now);

// The server's copy with the task's changes written into it: only the mapped properties whose
// value differs between the task and what the copy shows change. DUE and DTSTART keep their value
// type and TZID unless their date changed; everything else (alarms, categories, descriptions,
// RELATED-TO, unknown properties) stays. DTSTAMP and LAST-MODIFIED take `now`; SEQUENCE goes up.
// An empty result when the copy holds no VTODO to update.
QByteArray UpdateVTodo(const QByteArray &serverIcs, const TTaskItem &task, const QDateTime &now);

// The task as a VTODO written from it reads back: canonical date texts, no start date after the
// due date, a recurrence code of the written form or none. Other fields as they are.
TTaskItem TaskAsVTodoShows(const TTaskItem &task);

// True when the two tasks show the same in a VTODO (their TaskAsVTodoShows forms agree in colour,
// title, dates and recurrence code).
bool SameInVTodo(const TTaskItem &a, const TTaskItem &b);
