// Tasks as VTODO resources, both ways, and updates that keep what other clients wrote.
#include "model/VTodoMapping.h"
#include "tests/model/VTodoWriteCases.h"

#include <QLocale>
#include <QTest>

#include <ctime>

namespace {

// Every write in these tests is given this fixed moment, so the rows can name exact stamps:
// DTSTAMP and, for a completed task, COMPLETED come out as 20260401T080000Z. Change it and those
// texts must change too.
const QDateTime kNow(QDate(2026, 4, 1), QTime(8, 0), Qt::UTC);

// A calendar object around the given lines ("|" separates lines; the VTODO's own lines unless
// `raw`).
QByteArray Ics(const QString &lines, bool raw = false)
{
    // As each "|" turns into a line break, a property value passed here cannot contain one. With
    // `raw` the caller supplies the whole calendar, including BEGIN and END lines, so even broken
    // input can be built.
    QString body = lines;
    body.replace(u'|', QStringLiteral("\r\n"));
    if (raw)
        return body.toUtf8();
    return (QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
                           "BEGIN:VTODO\r\nUID:phone-uid-1@example.org\r\n"
                           "DTSTAMP:20260301T100000Z\r\n")
            + body + QStringLiteral("\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"))
        .toUtf8();
}

// The text with folded lines joined and CRLF as LF.
QString Unfolded(const QByteArray &ics)
{
    QString text = QString::fromUtf8(ics);
    // Joining must come before the line ends are changed. A fold is CRLF plus a space, and once
    // CRLF has become LF this pattern would find nothing, so long lines would stay split and the
    // searches would miss them.
    text.replace(QStringLiteral("\r\n "), QString());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The colour goes into ImageIndex and the code into Recurring. The StableID is the same for each
// task, which lets the writing rows expect one known UID.
TTaskItem Task(int colour, const QString &title, const QString &due, const QString &start = {},
               const QString &code = {})
{
    TTaskItem task;
    task.StableID = QStringLiteral("0123456789abcdef0123456789abcdef");
    task.ImageIndex = colour;
    task.Title = title;
    task.DueDate = due;
    task.StartDate = start;
    task.Recurring = code;
    return task;
}

} // namespace

// Qt needs this to carry a TTaskItem in a test data column and to fetch it again. It specialises a
// Qt template, so it has to stand at global scope; that is why the unnamed namespace closes before
// it and opens again after it.
Q_DECLARE_METATYPE(TTaskItem)

namespace {

// A phone's VTODO with what this program does not map: a zone, an alarm, categories, a
// description, a relation and an unknown property.
const char kPhoneTodo[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Rome\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VTODO\r\nUID:phone-uid-1@example.org\r\nDTSTAMP:20260301T100000Z\r\n"
    "SUMMARY:Deposit the brief\r\nDUE;TZID=Europe/Rome:20260405T090000\r\n"
    "DTSTART;TZID=Europe/Rome:20260401T090000\r\nSTATUS:NEEDS-ACTION\r\nSEQUENCE:2\r\n"
    "CATEGORIES:Court\r\nDESCRIPTION:Room 4\r\nRELATED-TO:parent-uid@example.org\r\n"
    "X-PHONE-FLAG:starred\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n"
    "END:VTODO\r\nEND:VCALENDAR\r\n";

} // namespace

// Qt Test calls each slot ending in _data first and then runs the slot of the same name once per
// row. The slots share no state apart from the process settings made in initTestCase(), so a row
// can be run alone. The reading rows go from text to task, the writing ones from task to text and
// back, and the updating ones start from a server copy.
class TestVTodoMapping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The dates in the rows are day first, as in 05/04/2026, and the locale is fixed so that
        // the machine's own settings play no part.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        // UTC times show in the local zone: pin it.
        m_oldTz = qgetenv("TZ");
        // The old value alone is not enough to restore the environment: qgetenv() returns an empty
        // array both for a variable that is unset and for one that is set but empty.
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Rome");
        // The C library keeps its own copy of the zone data, so it has to be told to read TZ again
        // after the change.
        tzset();
    }

    void cleanupTestCase()
    {
        // An empty TZ is not the same as no TZ, so a variable that was missing before the tests
        // has to be removed and not set to an empty text.
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }

    // Each row gives a calendar text, the kind it must be read as and, for a task, its five fields
    // joined by "|". An empty field keeps its separator, so a task without start and code ends in
    // "||". Rows of another kind leave the fields empty, since reading() returns before it
    // compares them.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("ics");
        QTest::addColumn<int>("kind");       // TVTodoKind
        QTest::addColumn<QString>("fields"); // colour|title|due|start|code

        // The kinds travel as plain int, so the enum needs no metatype declaration and a failed
        // comparison prints numbers.
        const int task = int(TVTodoKind::Task), hidden = int(TVTodoKind::Hidden),
                  broken = int(TVTodoKind::Broken);
        // The colour mark counts while STATUS and PRIORITY agree with it.
        QTest::newRow("written here")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|DTSTART;VALUE=DATE:20260401|"
                   "STATUS:IN-PROCESS|X-TIDORA-COLOUR:3")
            << task << "3|A|05/04/2026|01/04/2026|";
        QTest::newRow("red mark with priority")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|PRIORITY:1|X-TIDORA-COLOUR:4") << task
            << "4|A|05/04/2026||";
        // The mark says 2, but yellow goes with IN-PROCESS. COMPLETED contradicts it, so the mark
        // is dropped and the status decides: colour 0.
        QTest::newRow("phone completed a yellow task")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|STATUS:COMPLETED|X-TIDORA-COLOUR:2") << task
            << "0|A|05/04/2026||";
        // Red is written together with PRIORITY:1. With the priority gone, mark 4 no longer
        // agrees, and nothing else in the VTODO asks for a special colour, so the task falls back
        // to 1.
        QTest::newRow("phone removed the priority of a red task")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|X-TIDORA-COLOUR:4") << task
            << "1|A|05/04/2026||";
        // The check works in the other direction as well: mark 1 does not go with a high priority,
        // so PRIORITY:2 wins and gives 4.
        QTest::newRow("phone raised the priority of a blue task")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|PRIORITY:2|X-TIDORA-COLOUR:1") << task
            << "4|A|05/04/2026||";
        QTest::newRow("phone reopened a completed task")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|STATUS:NEEDS-ACTION|X-TIDORA-COLOUR:0")
            << task << "1|A|05/04/2026||";
        // Without the mark (or with one that no longer agrees): what the VTODO says.
        QTest::newRow("completed") << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|STATUS:COMPLETED")
                                   << task << "0|A|05/04/2026||";
        // A COMPLETED moment is enough to make the task gray, even though no STATUS is present.
        QTest::newRow("completed moment only")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|COMPLETED:20260402T100000Z") << task
            << "0|A|05/04/2026||";
        QTest::newRow("cancelled") << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|STATUS:CANCELLED")
                                   << task << "0|A|05/04/2026||";
        // A rule gives colour 5, and its interval and frequency form the code: INTERVAL=2 with
        // WEEKLY becomes "2w".
        QTest::newRow("weekly rule")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|RRULE:FREQ=WEEKLY;INTERVAL=2") << task
            << "5|A|05/04/2026||2w";
        // A missing INTERVAL counts as 1, hence "1y" and not just "y".
        QTest::newRow("yearly rule without interval")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|RRULE:FREQ=YEARLY") << task
            << "5|A|05/04/2026||1y";
        // The code holds just a number and a unit, so "first Monday of the month" does not fit.
        // The task still shows as recurring, with colour 5, but its code stays empty instead of
        // showing a wrong "1m".
        QTest::newRow("rule the code cannot express")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|RRULE:FREQ=MONTHLY;BYDAY=1MO") << task
            << "5|A|05/04/2026||";
        // Showing "1d" would hide that the rule ends after three times, so the code is left empty
        // here too.
        QTest::newRow("rule with a count")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|RRULE:FREQ=DAILY;COUNT=3") << task
            << "5|A|05/04/2026||";
        // This row and the next fix the border: in iCalendar a lower number is more urgent, and 1
        // to 4 count as high. So 4 gives red, while 5, the middle value, leaves the task at 1.
        QTest::newRow("priority 4")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|PRIORITY:4") << task << "4|A|05/04/2026||";
        QTest::newRow("priority 5")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|PRIORITY:5") << task << "1|A|05/04/2026||";
        QTest::newRow("in process") << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|STATUS:IN-PROCESS")
                                    << task << "2|A|05/04/2026||";
        QTest::newRow("plain") << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405") << task
                               << "1|A|05/04/2026||";
        // The due date and its stand-ins.
        QTest::newRow("no due: start")
            << Ics("SUMMARY:A|DTSTART;VALUE=DATE:20260402") << task << "1|A|02/04/2026|02/04/2026|";
        // The day is taken as written in UTC. In Rome 23:00Z on 3 March is already midnight of the
        // 4th, yet 03/03 is expected, unlike a UTC due date, which is converted to local time.
        QTest::newRow("no due, no start: created")
            << Ics("SUMMARY:A|CREATED:20260303T230000Z") << task << "1|A|03/03/2026||";
        // With no due, start or creation date, the day comes from the DTSTAMP that Ics() puts in,
        // 1 March.
        QTest::newRow("only the stamp") << Ics("SUMMARY:A") << task << "1|A|01/03/2026||";
        // A time of day stays with its date; a UTC one shows the local time and day.
        QTest::newRow("due in its zone") << Ics("SUMMARY:A|DUE;TZID=Europe/Rome:20260405T233000")
                                         << task << "1|A|05/04/2026 23:30||";
        // Rome is on summer time in April, two hours ahead: 23:30Z on the 5th becomes 01:30 on the
        // 6th, so the day changes along with the hour.
        QTest::newRow("due in UTC")
            << Ics("SUMMARY:A|DUE:20260405T233000Z") << task << "1|A|06/04/2026 01:30||";
        // In winter the difference is one hour: 23:30Z on 31 December is 00:30 on 1 January, which
        // moves the year as well. A fixed offset could not satisfy both this row and the one
        // before.
        QTest::newRow("due in UTC, winter")
            << Ics("SUMMARY:A|DUE:20261231T233000Z") << task << "1|A|01/01/2027 00:30||";
        // Midnight is a time of day like any other. Dropping "00:00" would turn the date-time into
        // a plain date, and the difference would be lost when it is written back.
        QTest::newRow("floating due")
            << Ics("SUMMARY:A|DUE:20260405T000000") << task << "1|A|05/04/2026 00:00||";
        // Seconds appear in the text when they are not zero; the other rows with a time show just
        // hours and minutes.
        QTest::newRow("due with seconds")
            << Ics("SUMMARY:A|DUE:20260405T093015") << task << "1|A|05/04/2026 09:30:15||";
        QTest::newRow("zoned pair") << Ics("SUMMARY:A|DUE;TZID=Europe/Rome:20260405T090000|"
                                           "DTSTART;TZID=Europe/Rome:20260401T180000")
                                    << task << "1|A|05/04/2026 09:00|01/04/2026 18:00|";
        // The due date is a whole day, so a start at 10:00 on that same day does not count as
        // after it and is kept with its time.
        QTest::newRow("start at a time on the due day")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|DTSTART:20260405T100000") << task
            << "1|A|05/04/2026|05/04/2026 10:00|";
        // The start stands in for the missing due date after its conversion: 22:30Z on the 4th is
        // 00:30 on the 5th in Rome, and both fields show that moment.
        QTest::newRow("start in UTC before a local midnight")
            << Ics("SUMMARY:A|DTSTART:20260404T223000Z") << task
            << "1|A|05/04/2026 00:30|05/04/2026 00:30|";
        // DURATION: the due moment is DTSTART + DURATION.
        QTest::newRow("duration of hours")
            << Ics("SUMMARY:A|DTSTART;TZID=Europe/Rome:20260405T090000|DURATION:PT2H30M") << task
            << "1|A|05/04/2026 11:30|05/04/2026 09:00|";
        // The start is 22:00 in Rome. Three hours more give 23:00Z, which is 01:00 on the 6th
        // local time, so the sum crosses the local midnight though not the UTC one.
        QTest::newRow("duration past midnight in UTC")
            << Ics("SUMMARY:A|DTSTART:20260405T200000Z|DURATION:PT3H") << task
            << "1|A|06/04/2026 01:00|05/04/2026 22:00|";
        // One week is added to a plain date, so the result is a plain date as well: 1 April plus 7
        // days is 8 April, with no time of day.
        QTest::newRow("duration of days on a date")
            << Ics("SUMMARY:A|DTSTART;VALUE=DATE:20260401|DURATION:P1W") << task
            << "1|A|08/04/2026|01/04/2026|";
        // Two days back from 5 April is 3 April. That leaves the start after the due date, so the
        // start is not shown, just as in the next row.
        QTest::newRow("negative duration")
            << Ics("SUMMARY:A|DTSTART;VALUE=DATE:20260405|DURATION:-P2D") << task
            << "1|A|03/04/2026||";
        QTest::newRow("start after due")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|DTSTART;VALUE=DATE:20260406") << task
            << "1|A|05/04/2026||";
        // Left alone.
        QTest::newRow("no summary") << Ics("DUE;VALUE=DATE:20260405") << hidden << "";
        // RECURRENCE-ID marks a change to one instance of a series. Without the series itself
        // there is no task to show, so the resource is hidden even though its summary and due date
        // are complete.
        QTest::newRow("override without its master")
            << Ics("SUMMARY:A|DUE;VALUE=DATE:20260405|RECURRENCE-ID;VALUE=DATE:20260405") << hidden
            << "";
        // The master of a recurring to-do with overrides of single instances is the task.
        QTest::newRow("master and overrides")
            << Ics("BEGIN:VCALENDAR|VERSION:2.0|PRODID:-//X//EN|BEGIN:VTODO|"
                   "UID:phone-uid-1@example.org|DTSTAMP:20260301T100000Z|SUMMARY:Moved|"
                   "RECURRENCE-ID;VALUE=DATE:20260412|DUE;VALUE=DATE:20260413|END:VTODO|"
                   "BEGIN:VTODO|UID:phone-uid-1@example.org|DTSTAMP:20260301T100000Z|"
                   "SUMMARY:Weekly|DUE;VALUE=DATE:20260405|RRULE:FREQ=WEEKLY|END:VTODO|"
                   "BEGIN:VTODO|UID:phone-uid-1@example.org|DTSTAMP:20260301T100000Z|"
                   "SUMMARY:Done|RECURRENCE-ID;VALUE=DATE:20260419|STATUS:COMPLETED|END:VTODO|"
                   "END:VCALENDAR|",
                   true)
            << task << "5|Weekly|05/04/2026||1w";
        // Neither VTODO has a RECURRENCE-ID, so nothing tells which of the two is the task. The
        // resource is hidden rather than one of them picked.
        QTest::newRow("two masters of one UID")
            << Ics("BEGIN:VCALENDAR|VERSION:2.0|PRODID:-//X//EN|BEGIN:VTODO|UID:a|"
                   "DTSTAMP:20260301T100000Z|SUMMARY:A|END:VTODO|BEGIN:VTODO|UID:a|"
                   "DTSTAMP:20260301T100000Z|SUMMARY:B|END:VTODO|END:VCALENDAR|",
                   true)
            << hidden << "";
        QTest::newRow("event")
            << Ics("BEGIN:VCALENDAR|VERSION:2.0|PRODID:-//X//EN|BEGIN:VEVENT|UID:e|"
                   "DTSTAMP:20260301T100000Z|DTSTART:20260301T100000Z|SUMMARY:E|END:VEVENT|"
                   "END:VCALENDAR|",
                   true)
            << hidden << "";
        // Two different UIDs are two separate to-dos in one resource. A task stands for one, so
        // this is hidden as well.
        QTest::newRow("two todos")
            << Ics("BEGIN:VCALENDAR|VERSION:2.0|PRODID:-//X//EN|BEGIN:VTODO|UID:a|"
                   "DTSTAMP:20260301T100000Z|SUMMARY:A|END:VTODO|BEGIN:VTODO|UID:b|"
                   "DTSTAMP:20260301T100000Z|SUMMARY:B|END:VTODO|END:VCALENDAR|",
                   true)
            << hidden << "";
        // Hidden is for calendars that can be read but do not hold one task to show; Broken is for
        // texts like this login page, which are not a usable calendar at all.
        QTest::newRow("not iCalendar") << Ics("<html>Login</html>", true) << broken << "";
        QTest::newRow("empty calendar")
            << Ics("BEGIN:VCALENDAR|VERSION:2.0|END:VCALENDAR|", true) << broken << "";
        // A VTODO outside a VCALENDAR is refused, although its own lines could be read.
        QTest::newRow("bare todo")
            << Ics("BEGIN:VTODO|UID:a|SUMMARY:A|END:VTODO|", true) << broken << "";
    }

    void reading()
    {
        QFETCH(QByteArray, ics);
        QFETCH(int, kind);
        QFETCH(QString, fields);
        const TVTodoRead read = ReadVTodo(ics);
        QCOMPARE(int(read.Kind), kind);
        // For the other kinds there is no task to compare, so the row ends after the check of the
        // kind.
        if (read.Kind != TVTodoKind::Task)
            return;
        const TTaskItem &t = read.Task;
        // One joined text lets a single comparison cover the five fields, and a failure shows them
        // together.
        QCOMPARE(QStringList(
                     {QString::number(t.ImageIndex), t.Title, t.DueDate, t.StartDate, t.Recurring})
                     .join(u'|'),
                 fields);
        QCOMPARE(read.Uid, QStringLiteral("phone-uid-1@example.org"));
        // The phone's UID is not used as the StableID as it stands; it gives a fixed text of 32
        // characters, the same on each read. A UID written here from a StableID comes back
        // unchanged instead, which writing() checks.
        QCOMPARE(t.StableID, QStringLiteral("4b93da67cdf9602d2402975c85cfacce"));
    }

    // The texts in `present` and `absent` are matched from the start of a line, not as whole
    // lines. "PRIORITY" in `absent` thus rules out that property with whatever value, and an entry
    // that must match to the end of its line carries its own "\n".
    void writing_data()
    {
        QTest::addColumn<TTaskItem>("task");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        QTest::newRow("blue with start") << Task(1, "Brief", "05/04/2026", "01/04/2026")
                                         << QStringList{"UID:0123456789abcdef0123456789abcdef",
                                                        "SUMMARY:Brief",
                                                        "DUE;VALUE=DATE:20260405",
                                                        "DTSTART;VALUE=DATE:20260401",
                                                        "STATUS:NEEDS-ACTION",
                                                        "X-TIDORA-COLOUR:1",
                                                        "DTSTAMP:20260401T080000Z"}
                                         << QStringList{"PRIORITY", "RRULE", "COMPLETED"};
        // The task holds no moment of completion, so COMPLETED takes the time of writing, the same
        // as DTSTAMP.
        QTest::newRow("gray") << Task(0, "Done", "05/04/2026")
                              << QStringList{"STATUS:COMPLETED", "COMPLETED:20260401T080000Z",
                                             "PERCENT-COMPLETE:100", "X-TIDORA-COLOUR:0"}
                              << QStringList{"PRIORITY", "DTSTART"};
        // Yellow and orange share IN-PROCESS. The colour mark is the only thing that tells 2 from
        // 3 when the text is read back.
        QTest::newRow("yellow") << Task(2, "A", "05/04/2026")
                                << QStringList{"STATUS:IN-PROCESS", "X-TIDORA-COLOUR:2"}
                                << QStringList{"PRIORITY"};
        QTest::newRow("orange") << Task(3, "A", "05/04/2026")
                                << QStringList{"STATUS:IN-PROCESS", "X-TIDORA-COLOUR:3"}
                                << QStringList{"PRIORITY"};
        QTest::newRow("red")
            << Task(4, "A", "05/04/2026")
            << QStringList{"STATUS:NEEDS-ACTION", "PRIORITY:1", "X-TIDORA-COLOUR:4"}
            << QStringList{};
        QTest::newRow("green every two weeks")
            << Task(5, "A", "05/04/2026", {}, "2w")
            << QStringList{"RRULE:FREQ=WEEKLY;INTERVAL=2", "X-TIDORA-COLOUR:5"} << QStringList{};
        // The letter "a" is accepted for years beside "y". Reading a yearly rule gives "y", so a
        // code typed as "3a" does not return letter for letter, and the comparison in writing()
        // has to allow for that.
        QTest::newRow("Italian years letter")
            << Task(5, "A", "05/04/2026", {}, "3a") << QStringList{"RRULE:FREQ=YEARLY;INTERVAL=3"}
            << QStringList{};
        // The rule follows the code, not the colour, so a blue task with "1m" still gets it. The
        // line end in the expected text proves that nothing comes after MONTHLY.
        QTest::newRow("blue keeps its code")
            << Task(1, "A", "05/04/2026", {}, "1m")
            << QStringList{"RRULE:FREQ=MONTHLY\n"} // libical leaves out INTERVAL=1
            << QStringList{};
        // An unknown unit gives no RRULE instead of a guessed one. The read-back must still count
        // as the same task, although its code is now empty.
        QTest::newRow("code of another form")
            << Task(5, "A", "05/04/2026", {}, "3x") << QStringList{} << QStringList{"RRULE"};
        // The start is left out and the due date kept, which matches how such a pair is read.
        QTest::newRow("start after due")
            << Task(1, "A", "05/04/2026", "06/04/2026") << QStringList{"DUE;VALUE=DATE:20260405"}
            << QStringList{"DTSTART"};
        // Commas and semicolons have a meaning of their own in iCalendar text, so each gets a
        // backslash in the file. The doubled backslash here is C++ spelling for a single one.
        QTest::newRow("title with a comma and semicolon")
            << Task(1, "Pay rent, gas; water", "05/04/2026")
            << QStringList{"SUMMARY:Pay rent\\, gas\\; water"} << QStringList{};
        // The year must keep its four digits at the upper end of the range; one step past 9999
        // would no longer fit, and the `absent` entry catches a year that wraps to 0000.
        QTest::newRow("the last day there is")
            << Task(1, "A", "31/12/9999", "01/01/3001")
            << QStringList{"DUE;VALUE=DATE:99991231", "DTSTART;VALUE=DATE:30010101"}
            << QStringList{"DUE;VALUE=DATE:0000"};
    }

    // A new resource holds the mapped properties, and reads back as the task shows in it.
    void writing()
    {
        QFETCH(TTaskItem, task);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QByteArray ics = NewVTodo(task, kNow);
        const QString text = Unfolded(ics);
        // BrokenVTodoRule() gives an empty text when it has nothing to report. It comes first, so
        // a malformed resource fails with the rule's own message before single lines are looked
        // for.
        QVERIFY2(BrokenVTodoRule(text).isEmpty(), qPrintable(BrokenVTodoRule(text) + u'\n' + text));
        // The "\n" in front ties each text to the start of a line, so "DUE" cannot be found in the
        // middle of another value.
        for (const QString &line : present)
            QVERIFY2(text.contains(u'\n' + line),
                     qPrintable(line + QStringLiteral(" in\n") + text));
        for (const QString &word : absent)
            QVERIFY2(!text.contains(u'\n' + word),
                     qPrintable(word + QStringLiteral(" in\n") + text));
        const TVTodoRead read = ReadVTodo(ics);
        QCOMPARE(int(read.Kind), int(TVTodoKind::Task));
        QCOMPARE(read.Uid, task.StableID);
        // A plain comparison of fields would fail for rows whose start or code cannot be written.
        // SameInVTodo() compares what a VTODO can show of the two tasks.
        QVERIFY(SameInVTodo(read.Task, task));
        QCOMPARE(read.Task.StableID, task.StableID);
    }

    void updating_data()
    {
        QTest::addColumn<TTaskItem>("task");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        // Each update of kPhoneTodo must leave these lines in place. The last two do change by
        // design: SEQUENCE goes from 2 to 3, and DTSTAMP takes the time of the update.
        const QStringList kept{"CATEGORIES:Court",
                               "DESCRIPTION:Room 4",
                               "RELATED-TO:parent-uid@example.org",
                               "X-PHONE-FLAG:starred",
                               "BEGIN:VALARM",
                               "TRIGGER:-PT1H",
                               "BEGIN:VTIMEZONE",
                               "UID:phone-uid-1@example.org",
                               "SEQUENCE:3",
                               "DTSTAMP:20260401T080000Z"};
        // Rows that do not touch the dates expect both exactly as the phone wrote them, with zone
        // and time.
        const QStringList zoned{"DUE;TZID=Europe/Rome:20260405T090000",
                                "DTSTART;TZID=Europe/Rome:20260401T090000"};
        QTest::newRow("colour edited")
            << Task(4, "Deposit the brief", "05/04/2026 09:00", "01/04/2026 09:00")
            << kept + zoned
                + QStringList{"PRIORITY:1", "X-TIDORA-COLOUR:4", "SUMMARY:Deposit the brief"}
            << QStringList{"DUE;VALUE=DATE", "STATUS:IN-PROCESS"};
        // Colour 1 is what the phone's copy already shows, so a change of title adds no colour
        // mark and no priority.
        QTest::newRow("title edited")
            << Task(1, "Deposit the appeal", "05/04/2026 09:00", "01/04/2026 09:00")
            << kept + zoned + QStringList{"SUMMARY:Deposit the appeal"}
            << QStringList{"X-TIDORA-COLOUR", "PRIORITY", "SUMMARY:Deposit the brief"};
        // The task as read from that copy carries the phone's times of day; a date moved here
        // keeps them and the zone.
        QTest::newRow("due date edited")
            << Task(1, "Deposit the brief", "10/04/2026 09:00", "01/04/2026 09:00")
            << kept
                + QStringList{"DUE;TZID=Europe/Rome:20260410T090000",
                              "DTSTART;TZID=Europe/Rome:20260401T090000"}
            << QStringList{"DUE;VALUE", "DUE;TZID=Europe/Rome:20260405"};
        QTest::newRow("start date edited")
            << Task(1, "Deposit the brief", "05/04/2026 09:00", "03/04/2026 09:00")
            << kept
                + QStringList{"DUE;TZID=Europe/Rome:20260405T090000",
                              "DTSTART;TZID=Europe/Rome:20260403T090000"}
            << QStringList{"DTSTART;VALUE"};
        // A bare "DTSTART" would also match the one inside VTIMEZONE, which has to stay. The two
        // longer forms can only belong to the VTODO.
        QTest::newRow("start date removed")
            << Task(1, "Deposit the brief", "05/04/2026 09:00")
            << kept + QStringList{"DUE;TZID=Europe/Rome:20260405T090000"}
            << QStringList{"DTSTART;TZID", "DTSTART;VALUE"};
        // The old STATUS must be replaced and not joined by a second one, hence NEEDS-ACTION in
        // `absent`.
        QTest::newRow("completed here")
            << Task(0, "Deposit the brief", "05/04/2026 09:00", "01/04/2026 09:00")
            << kept + zoned
                + QStringList{"STATUS:COMPLETED", "COMPLETED:20260401T080000Z",
                              "PERCENT-COMPLETE:100"}
            << QStringList{"STATUS:NEEDS-ACTION"};
        QTest::newRow("made recurring")
            << Task(5, "Deposit the brief", "05/04/2026 09:00", "01/04/2026 09:00", "1w")
            << kept + zoned + QStringList{"RRULE:FREQ=WEEKLY\n", "X-TIDORA-COLOUR:5"}
            << QStringList{};
    }

    // An update changes what changed here and nothing else.
    void updating()
    {
        QFETCH(TTaskItem, task);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QByteArray ics = UpdateVTodo(kPhoneTodo, task, kNow);
        const QString text = Unfolded(ics);
        QVERIFY2(BrokenVTodoRule(text).isEmpty(), qPrintable(BrokenVTodoRule(text) + u'\n' + text));
        for (const QString &line : present)
            QVERIFY2(text.contains(u'\n' + line),
                     qPrintable(line + QStringLiteral(" in\n") + text));
        for (const QString &word : absent)
            QVERIFY2(!text.contains(u'\n' + word),
                     qPrintable(word + QStringLiteral(" in\n") + text));
        // The update is read back to prove that the edit really shows in it; finding the expected
        // lines would not reveal another line that contradicts them.
        const TVTodoRead read = ReadVTodo(ics);
        QCOMPARE(int(read.Kind), int(TVTodoKind::Task));
        QVERIFY(SameInVTodo(read.Task, task));
    }

    // Dates changed here on VTODOs whose dates are date-times: the task's time of day goes in
    // the zone form of the old value (or, for a date added here, of the other one); plain dates
    // stay plain.
    void updatingDateTimes_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<TTaskItem>("task");
        QTest::addColumn<QStringList>("present");

        const auto S = [](const char *text) { return QString::fromLatin1(text); };
        // The task holds local time: 19:00 in Rome on 7 April is 17:00Z. The value stays in UTC
        // form because the old one was.
        QTest::newRow("UTC due moved")
            << S("SUMMARY:A|DUE:20260405T170000Z") << Task(1, "A", "07/04/2026 19:00")
            << QStringList{"DUE:20260407T170000Z"};
        QTest::newRow("floating pair moved")
            << S("SUMMARY:A|DUE:20260405T100000|DTSTART:20260401T080000")
            << Task(1, "A", "08/04/2026 10:00", "02/04/2026 08:00")
            << QStringList{"DUE:20260408T100000", "DTSTART:20260402T080000"};
        // The time is the wall clock of the value's own zone: 17:00 in New York shows as 17:00 and
        // is not turned into Rome time. The new start takes the same TZID, so both dates are in
        // one zone.
        QTest::newRow("start added beside a zoned due")
            << S("SUMMARY:A|DUE;TZID=America/New_York:20260405T170000")
            << Task(1, "A", "05/04/2026 17:00", "02/04/2026 17:00")
            << QStringList{"DUE;TZID=America/New_York:20260405T170000",
                           "DTSTART;TZID=America/New_York:20260402T170000"};
        // The old start, 09:00Z, shows as 11:00. The new due date at 11:00 on the 9th is converted
        // back the same way and becomes 09:00Z.
        QTest::newRow("due added beside a UTC start")
            << S("SUMMARY:A|DTSTART:20260405T090000Z")
            << Task(1, "A", "09/04/2026 11:00", "05/04/2026 11:00")
            << QStringList{"DUE:20260409T090000Z", "DTSTART:20260405T090000Z"};
        QTest::newRow("plain dates stay plain")
            << S("SUMMARY:A|DUE;VALUE=DATE:20260405") << Task(1, "A", "09/04/2026", "05/04/2026")
            << QStringList{"DUE;VALUE=DATE:20260409", "DTSTART;VALUE=DATE:20260405"};
    }

    void updatingDateTimes()
    {
        QFETCH(QString, server);
        QFETCH(TTaskItem, task);
        QFETCH(QStringList, present);
        const QByteArray ics = UpdateVTodo(Ics(server), task, kNow);
        const QString text = Unfolded(ics);
        QVERIFY2(BrokenVTodoRule(text).isEmpty(), qPrintable(BrokenVTodoRule(text) + u'\n' + text));
        // The line end matters here: without it the floating "DUE:20260408T100000" would also be
        // found in the same value with a Z, which is a different moment.
        for (const QString &line : present) // whole lines
            QVERIFY2(text.contains(u'\n' + line + u'\n'),
                     qPrintable(line + QStringLiteral(" in\n") + text));
        const TVTodoRead read = ReadVTodo(ics);
        QCOMPARE(int(read.Kind), int(TVTodoKind::Task));
        QVERIFY(SameInVTodo(read.Task, task));
    }

    // A rule the code cannot express stays when another field changes, and the task keeps
    // showing no code.
    void unexpressibleRuleSurvives()
    {
        const QByteArray server = Ics(
            "SUMMARY:A|DUE;VALUE=DATE:20260405|RRULE:FREQ=MONTHLY;BYDAY=1MO");
        // The task read here has an empty code although the server has a rule. Writing it back
        // must therefore take the empty code as "not changed" and not as a wish to remove the
        // rule.
        TTaskItem task = ReadVTodo(server).Task;
        task.Title = QStringLiteral("B");
        const QString text = Unfolded(UpdateVTodo(server, task, kNow));
        QVERIFY2(text.contains(QStringLiteral("\nRRULE:FREQ=MONTHLY;BYDAY=1MO")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\nSUMMARY:B")));
    }

    // Times of day, DURATION, the order of start and due, overrides: each written text keeps the
    // rules of RFC 5545, holds the lines of its row, and reads back as the task shows.
    void writtenRules_data()
    {
        // The column holds only the position of a case; writtenRules() builds the list again and
        // looks it up there. This relies on VTodoWriteCases() returning the same order at each
        // call.
        QTest::addColumn<int>("index");
        const QVector<TVTodoWriteCase> cases = VTodoWriteCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases.at(i).Name) << i;
    }

    void writtenRules()
    {
        QFETCH(int, index);
        // The case is copied because the list is a temporary that is gone after this line; a
        // reference into it would dangle.
        const TVTodoWriteCase c = VTodoWriteCases().at(index);
        // An empty Server text means there is no copy to update, so the case tests a new resource.
        const QByteArray ics = c.Server.isEmpty() ? NewVTodo(c.Task, kNow)
                                                  : UpdateVTodo(c.Server, c.Task, kNow);
        const QString text = Unfolded(ics);
        QVERIFY2(BrokenVTodoRule(text).isEmpty(), qPrintable(BrokenVTodoRule(text) + u'\n' + text));
        for (const QString &line : c.Present)
            QVERIFY2(text.contains(u'\n' + line + u'\n'),
                     qPrintable(line + QStringLiteral(" in\n") + text));
        // Cutting off what comes before the first VTODO lets a case list plain "DTSTART" as
        // absent, although a VTIMEZONE ahead of it has one of its own.
        const QString todos = text.mid(text.indexOf(QStringLiteral("BEGIN:VTODO"))); // no zones
        for (const QString &word : c.Absent)
            QVERIFY2(!todos.contains(u'\n' + word),
                     qPrintable(word + QStringLiteral(" in\n") + text));
        const TVTodoRead read = ReadVTodo(ics);
        QCOMPARE(int(read.Kind), int(TVTodoKind::Task));
        QVERIFY(SameInVTodo(read.Task, c.Task));
        // Written from what it shows, the text is stable: nothing left to change.
        QVERIFY(SameInVTodo(ReadVTodo(UpdateVTodo(ics, read.Task, kNow)).Task, c.Task));
    }

    // A time set on the phone survives an edit here of another field, and goes back unchanged.
    void phoneTimeKept()
    {
        const QByteArray server = Ics("SUMMARY:Hearing|DUE;TZID=Europe/Rome:20261226T150000");
        TTaskItem task = ReadVTodo(server).Task;
        QCOMPARE(task.DueDate, QStringLiteral("26/12/2026 15:00"));
        // Only the colour changes, so DUE must come out exactly as the server had it, with zone
        // and time.
        task.ImageIndex = 4;
        const QString text = Unfolded(UpdateVTodo(server, task, kNow));
        QVERIFY2(text.contains(QStringLiteral("\nDUE;TZID=Europe/Rome:20261226T150000\n")),
                 qPrintable(text));
        // The text given back here has LF line ends, so this also shows that reading does not
        // depend on CRLF.
        QCOMPARE(ReadVTodo(text.toUtf8()).Task.DueDate, QStringLiteral("26/12/2026 15:00"));
    }

    // What the task shows in a VTODO: canonical texts, the start of the due date's value type
    // and before it.
    void shownDates_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("shown"); // due|start

        QTest::newRow("dates") << "05/04/2026"
                               << "01/04/2026"
                               << "05/04/2026|01/04/2026";
        // The hour is padded, so 9:05 and 09:05 count as the same time when tasks are compared.
        QTest::newRow("times") << "05/04/2026 9:05"
                               << "01/04/2026 18:00"
                               << "05/04/2026 09:05|01/04/2026 18:00";
        // The start takes over the kind of value, not the hour: a plain date beside a due date
        // with a time becomes 00:00 of its day, not 15:00.
        QTest::newRow("start takes the due's time") << "05/04/2026 15:00"
                                                    << "01/04/2026"
                                                    << "05/04/2026 15:00|01/04/2026 00:00";
        // The reverse case: beside a due date that is a whole day, the start gives up its 18:00.
        QTest::newRow("start loses its time") << "05/04/2026"
                                              << "01/04/2026 18:00"
                                              << "05/04/2026|01/04/2026";
        // A start equal to the due date is dropped, since it has to come before it. Reading is
        // different when the start stands in for a missing due date: there both show the same day.
        QTest::newRow("same day") << "05/04/2026"
                                  << "05/04/2026"
                                  << "05/04/2026|";
        QTest::newRow("same moment") << "05/04/2026 15:00"
                                     << "05/04/2026 15:00"
                                     << "05/04/2026 15:00|";
        QTest::newRow("start later that day") << "05/04/2026 09:00"
                                              << "05/04/2026 18:00"
                                              << "05/04/2026 09:00|";
        // With times, the order is decided by the moment: 09:00 is before 18:00, so the start
        // stays although the day is the same.
        QTest::newRow("start earlier that day") << "05/04/2026 18:00"
                                                << "05/04/2026 09:00"
                                                << "05/04/2026 18:00|05/04/2026 09:00";
        // Two rules meet here: the plain start first becomes 00:00 to match the due date, is then
        // the same moment, and is dropped.
        QTest::newRow("midnight due") << "05/04/2026 00:00"
                                      << "05/04/2026"
                                      << "05/04/2026 00:00|";
    }

    void shownDates()
    {
        QFETCH(QString, due);
        QFETCH(QString, start);
        QFETCH(QString, shown);
        const TTaskItem t = TaskAsVTodoShows(Task(1, "A", due, start));
        QCOMPARE(t.DueDate + u'|' + t.StartDate, shown);
    }

private:
    QByteArray m_oldTz;
    // Stays false until initTestCase() has looked at the environment; cleanupTestCase() uses it to
    // choose between restoring TZ and removing it.
    bool m_hadTz = false;
};

// The tests need an event loop object but no windows, so they run without a display. As the class
// is declared in a .cpp file, its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestVTodoMapping)
#include "tst_VTodoMapping.moc"
