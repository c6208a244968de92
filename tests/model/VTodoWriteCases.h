#pragma once

// Tasks written as VTODOs (new, or into another client's copy), with the lines each written text
// must hold and must not; shared by the mapping test and the test that stores every written
// object on a real CalDAV server. The times of day assume the local zone Europe/Rome.
#include "model/VTodoMapping.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVector>

struct TVTodoWriteCase {
    const char *Name;
    QByteArray Server; // the server's copy; empty for a task made here (NewVTodo)
    TTaskItem Task;
    QStringList Present; // whole lines of the unfolded text
    QStringList Absent;  // line starts
};

inline const QDateTime &VTodoWriteNow()
{
    static const QDateTime now(QDate(2026, 4, 1), QTime(8, 0), Qt::UTC);
    return now;
}

// A phone's copy: a calendar around the given VTODO lines ("|" separates lines) after its UID and
// DTSTAMP, with the Rome zone defined.
inline QByteArray PhoneCopy(const QString &lines, const QString &extraComponents = {})
{
    QString body = lines;
    body.replace(u'|', QStringLiteral("\r\n"));
    QString extra = extraComponents;
    extra.replace(u'|', QStringLiteral("\r\n"));
    return (QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
                           "BEGIN:VTIMEZONE\r\nTZID:Europe/Rome\r\nBEGIN:STANDARD\r\n"
                           "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                           "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
                           "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
                           "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nTZOFFSETFROM:+0100\r\n"
                           "TZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
                           "BEGIN:VTODO\r\nUID:phone-uid-2@example.org\r\n"
                           "DTSTAMP:20260301T100000Z\r\n")
            + body + QStringLiteral("\r\nEND:VTODO\r\n") + extra
            + QStringLiteral("END:VCALENDAR\r\n"))
        .toUtf8();
}

inline TTaskItem WriteCaseTask(int colour, const QString &due, const QString &start = {},
                               const QString &title = QStringLiteral("Hearing"),
                               const QString &code = {})
{
    TTaskItem task;
    task.StableID = QStringLiteral("fedcba9876543210fedcba9876543210");
    task.ImageIndex = colour;
    task.Title = title;
    task.DueDate = due;
    task.StartDate = start;
    task.Recurring = code;
    return task;
}

inline QVector<TVTodoWriteCase> VTodoWriteCases()
{
    const auto S = [](const char *text) { return QString::fromLatin1(text); };
    const QString overrides = S("BEGIN:VTODO|UID:phone-uid-2@example.org|DTSTAMP:20260301T100000Z|"
                                "RECURRENCE-ID;VALUE=DATE:20260412|SUMMARY:Hearing (moved)|"
                                "DUE;VALUE=DATE:20260413|END:VTODO|");
    return {
        // Made here: a time of day is a floating date-time, a date alone a date, and the start
        // takes the due date's value type.
        {"new, due with a time",
         {},
         WriteCaseTask(1, "26/12/2026 15:00"),
         {"DUE:20261226T150000"},
         {"DUE;VALUE", "DTSTART", "DURATION"}},
        {"new, timed due, start date",
         {},
         WriteCaseTask(1, "26/12/2026 15:00", "20/12/2026"),
         {"DUE:20261226T150000", "DTSTART:20261220T000000"},
         {"DTSTART;VALUE"}},
        {"new, due date, start with a time",
         {},
         WriteCaseTask(1, "26/12/2026", "20/12/2026 10:30"),
         {"DUE;VALUE=DATE:20261226", "DTSTART;VALUE=DATE:20261220"},
         {}},
        {"new, start on the due moment",
         {},
         WriteCaseTask(1, "26/12/2026 15:00", "26/12/2026 15:00"),
         {"DUE:20261226T150000"},
         {"DTSTART"}},
        {"new, start later that day",
         {},
         WriteCaseTask(1, "26/12/2026 09:00", "26/12/2026 18:00"),
         {"DUE:20261226T090000"},
         {"DTSTART"}},
        {"new, same day without times",
         {},
         WriteCaseTask(1, "26/12/2026", "26/12/2026"),
         {"DUE;VALUE=DATE:20261226"},
         {"DTSTART"}},
        // Into a phone's copy: the zone it uses, its time kept when only the day moves.
        {"time added to a zoned copy",
         PhoneCopy(S("SUMMARY:Hearing|DUE;TZID=Europe/Rome:20261226T090000")),
         WriteCaseTask(1, "26/12/2026 15:00"),
         {"DUE;TZID=Europe/Rome:20261226T150000"},
         {}},
        {"zoned day moved, time kept",
         PhoneCopy(S("SUMMARY:Hearing|DUE;TZID=Europe/Rome:20261226T090000|"
                     "DTSTART;TZID=Europe/Rome:20261220T090000")),
         WriteCaseTask(1, "28/12/2026 09:00", "20/12/2026 09:00"),
         {"DUE;TZID=Europe/Rome:20261228T090000", "DTSTART;TZID=Europe/Rome:20261220T090000"},
         {}},
        {"time set in a UTC copy",
         PhoneCopy(S("SUMMARY:Hearing|DUE:20261226T080000Z")),
         WriteCaseTask(1, "27/12/2026 15:00"),
         {"DUE:20261227T140000Z"},
         {"DUE;"}},
        {"time taken away",
         PhoneCopy(S("SUMMARY:Hearing|DUE;TZID=Europe/Rome:20261226T090000|"
                     "DTSTART;TZID=Europe/Rome:20261220T090000")),
         WriteCaseTask(1, "26/12/2026", "20/12/2026 09:00"),
         {"DUE;VALUE=DATE:20261226", "DTSTART;VALUE=DATE:20261220"},
         {"DUE;TZID", "DTSTART;TZID"}},
        // Start and due moved onto one day: the start goes rather than follow the due date.
        {"due moved onto the start's day",
         PhoneCopy(S("SUMMARY:Hearing|DUE;TZID=Europe/Rome:20261226T090000|"
                     "DTSTART;TZID=Europe/Rome:20261220T180000")),
         WriteCaseTask(1, "20/12/2026 09:00", "20/12/2026 18:00"),
         {"DUE;TZID=Europe/Rome:20261220T090000"},
         {"DTSTART"}},
        // DURATION: read as the due moment, replaced by DUE on every write.
        {"duration, title edited",
         PhoneCopy(S("SUMMARY:Hearing|DTSTART;TZID=Europe/Rome:20261226T090000|DURATION:PT2H")),
         WriteCaseTask(1, "26/12/2026 11:00", "26/12/2026 09:00", S("Hearing in room 4")),
         {"DUE;TZID=Europe/Rome:20261226T110000", "DTSTART;TZID=Europe/Rome:20261226T090000",
          "SUMMARY:Hearing in room 4"},
         {"DURATION"}},
        {"duration of days, due moved",
         PhoneCopy(S("SUMMARY:Hearing|DTSTART;VALUE=DATE:20261220|DURATION:P6D")),
         WriteCaseTask(1, "30/12/2026", "20/12/2026"),
         {"DUE;VALUE=DATE:20261230", "DTSTART;VALUE=DATE:20261220"},
         {"DURATION"}},
        {"duration, colour edited",
         PhoneCopy(S("SUMMARY:Hearing|DTSTART:20261226T080000Z|DURATION:P1DT1H")),
         WriteCaseTask(4, "27/12/2026 10:00", "26/12/2026 09:00"),
         {"DUE:20261227T090000Z", "DTSTART:20261226T080000Z", "PRIORITY:1"},
         {"DURATION"}},
        // A copy that already breaks the rules is mended by any write.
        {"mixed value types, title edited",
         PhoneCopy(S("SUMMARY:Hearing|DUE;VALUE=DATE:20261226|DTSTART:20261220T100000")),
         WriteCaseTask(1, "26/12/2026", "20/12/2026 10:00", S("Hearing in room 4")),
         {"DUE;VALUE=DATE:20261226", "DTSTART;VALUE=DATE:20261220"},
         {}},
        // Overrides of single instances stay beside the master.
        {"master with an override edited",
         PhoneCopy(S("SUMMARY:Hearing|DUE;VALUE=DATE:20260405|RRULE:FREQ=WEEKLY"), overrides),
         WriteCaseTask(5, "05/04/2026", {}, S("Weekly hearing"), S("1w")),
         {"SUMMARY:Weekly hearing", "SUMMARY:Hearing (moved)", "RECURRENCE-ID;VALUE=DATE:20260412",
          "DUE;VALUE=DATE:20260413", "RRULE:FREQ=WEEKLY", "DUE;VALUE=DATE:20260405"},
         {"SUMMARY:Hearing\n"}},
    };
}

// The rules of RFC 5545 a written VTODO must keep, checked on the text itself (parsers take a
// DUE beside a DURATION without a word): no DUE with DURATION, DUE and DTSTART of one value type
// and zone form, DUE after DTSTART. Empty when kept, else what is wrong.
inline QString BrokenVTodoRule(const QString &unfolded)
{
    static const QRegularExpression todoBlock(QStringLiteral("BEGIN:VTODO\n(.*?)END:VTODO\n"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression line(QStringLiteral("^(DUE|DTSTART|DURATION)([;:][^\n]*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto todo = todoBlock.globalMatch(unfolded); todo.hasNext();) {
        const QString block = todo.next().captured(1);
        QString due, start;
        bool duration = false;
        for (auto m = line.globalMatch(block); m.hasNext();) {
            const auto found = m.next();
            if (found.captured(1) == QLatin1String("DUE"))
                due = found.captured(2);
            else if (found.captured(1) == QLatin1String("DTSTART"))
                start = found.captured(2);
            else
                duration = true;
        }
        if (!due.isEmpty() && duration)
            return QStringLiteral("DUE beside DURATION");
        if (due.isEmpty() || start.isEmpty())
            continue;
        // ";PARAMS:VALUE": the parameters (value type, zone) and a UTC mark must agree.
        const qsizetype dueColon = due.lastIndexOf(u':'), startColon = start.lastIndexOf(u':');
        const QString dueValue = due.mid(dueColon + 1), startValue = start.mid(startColon + 1);
        if (due.left(dueColon) != start.left(startColon)
            || dueValue.endsWith(u'Z') != startValue.endsWith(u'Z')
            || dueValue.size() != startValue.size())
            return QStringLiteral("DUE %1 and DTSTART %2 of different forms").arg(due, start);
        if (dueValue <= startValue)
            return QStringLiteral("DUE %1 not after DTSTART %2").arg(due, start);
    }
    return QString();
}
