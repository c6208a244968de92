#pragma once

#include "model/TaskModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A task as one calendar object resource (an iCalendar text holding one VTODO, or a recurring
// one with overrides of single instances), both ways.
//
// SUMMARY is the title, DUE the due date, DTSTART the start date, the colour goes to STATUS (0
// COMPLETED with COMPLETED and PERCENT-COMPLETE:100, 2 and 3 IN-PROCESS, others NEEDS-ACTION),
// PRIORITY:1 for red and X-TIDORA-COLOUR, and the recurrence code to RRULE:FREQ=...;INTERVAL=n.
//
// Dates: a date text with a time of day is a DATE-TIME (floating in a VTODO made here, in the
// zone form the server's copy already uses in one written into it); a date alone is a DATE.
// DTSTART takes DUE's value type (a start date becomes the start of its day, a start time its
// day) and is left out unless it falls before DUE. DURATION is never written: a write replaces
// it with the DUE it means, as DUE and DURATION must not stand together.
//
// Reading: X-TIDORA-COLOUR counts while STATUS and PRIORITY still agree with it; otherwise a
// completed or cancelled VTODO is gray, one with an RRULE green, PRIORITY 1-4 red, IN-PROCESS
// yellow, anything else blue. The due date is DUE, else DTSTART + DURATION, else DTSTART, else
// the date of CREATED, else of DTSTAMP. A date-time keeps its time of day in the date text: a
// UTC one as the local time (and day) of that instant, one in a zone or floating as written. An
// RRULE the code cannot express shows no code and stays as it is. In a resource with overrides
// (VTODOs of one UID with RECURRENCE-ID) the master is the task; the overrides stay untouched.
//
// A VTODO made here carries the task's StableID as its UID; one made elsewhere keeps its UID and
// the task's StableID is derived from it (VTodoTaskID).

enum class TVTodoKind {
    Task,   // a VTODO this program shows as a task
    Hidden, // valid iCalendar it leaves alone: no SUMMARY, overrides without their master,
            // several to-dos, other components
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
// value differs between the task and what the copy shows change; DUE and DTSTART change as a
// pair, each date-time in the zone form (TZID, UTC or floating) the copy used. Everything else
// (alarms, categories, descriptions, RELATED-TO, unknown properties, overrides) stays, except
// that DURATION becomes DUE and a DTSTART of the wrong value type or not before DUE is mended.
// DTSTAMP and LAST-MODIFIED take `now`; SEQUENCE goes up. An empty result when the copy holds
// no VTODO to update.
QByteArray UpdateVTodo(const QByteArray &serverIcs, const TTaskItem &task, const QDateTime &now);

// The task as a VTODO written from it reads back: canonical date texts (a time of day as HH:mm,
// or HH:mm:ss with seconds), a start of the due date's value type and before it or none, a
// recurrence code of the written form or none. Other fields as they are.
TTaskItem TaskAsVTodoShows(const TTaskItem &task);

// True when the two tasks show the same in a VTODO (their TaskAsVTodoShows forms agree in colour,
// title, dates with their times of day, and recurrence code).
bool SameInVTodo(const TTaskItem &a, const TTaskItem &b);
