// The calendar feed of a task list: the events each kind of task gives, read back by a real
// iCalendar parser and checked byte by byte, and when the file is (not) rewritten.
#include "tests/common/TestEnv.h"
#include "tests/model/FeedTestSupport.h"

#include "dates/Clock.h"
#include "model/CalendarFeed.h"
#include "model/CalendarFeedState.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "system/LogHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QtTest>

#include <libical/ical.h>

#include <memory>

namespace {

// The lines use the task file's tab-separated fields: state number, title, due date, start date,
// repeat code and, where given, the StableID as sixth field. The list keeps the order of the
// lines, so a test can reach a task by its position in the call.
TTaskList ListOf(const QStringList &lines)
{
    TTaskList list;
    for (const QString &line : lines)
        list.Add(TTaskItem::FromLine(line));
    return list;
}

// The lambda holds its own copy of the moment, so a temporary may be passed. Time then stands
// still until the next PinClock or until cleanup() takes the pin away.
void PinClock(const QDateTime &moment)
{
    SetClockForTesting([moment] { return moment; });
}

// An event as libical reads it.
struct TIcalEvent {
    // Times are kept as iCalendar text, for example 20260615 for a date and 20260601T080000Z for a
    // UTC moment, so that tests compare them with literals. LastModified stays empty when the
    // event has no such property.
    QString Uid, Summary, Start, Stamp, LastModified;
    // QMap::value() gives a default event for an unknown UID; its -1 then fails against the 0, 1
    // or 2 that the tests expect, instead of passing for a new event's sequence.
    int Sequence = -1;
    int Alarms = 0;
};

// Parses the feed with libical, checks it against the format's restrictions and collects its
// events; the problems found (empty when none).
QString ReadWithLibical(const QByteArray &feed, QList<TIcalEvent> *events)
{
    // The pointer owns the whole component tree. The events, alarms and properties reached below
    // are borrowed from it, so nothing but copied strings may leave this function.
    const std::unique_ptr<icalcomponent, void (*)(icalcomponent *)>
        calendar(icalparser_parse_string(feed.constData()), icalcomponent_free);
    // The null test comes first because the kind of the component is asked next. A text with
    // several top-level components is wrapped by libical in a root of another kind, so it is
    // refused here as well.
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        return QStringLiteral("not a calendar");
    QString problems;
    // The check can itself attach error properties to the components it finds wanting. It
    // therefore runs before errorsOf, which then reports those together with the parser's own.
    if (!icalrestriction_check(calendar.get()))
        problems += QStringLiteral("restriction check failed; ");
    // libical does not give up on a property it cannot read: it leaves an X-LIC-ERROR property in
    // the component and goes on. The lambda looks at one component's direct properties only, hence
    // the separate calls for the calendar, each event and each alarm.
    const auto errorsOf = [&problems](icalcomponent *component) {
        for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
             p; p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY))
            problems += QString::fromUtf8(icalproperty_get_xlicerror(p)) + QStringLiteral("; ");
    };
    errorsOf(calendar.get());
    // The first/next calls keep their position inside the component they are called on. The alarm
    // loop below walks the event and not the calendar, so it does not disturb this one.
    for (icalcomponent *e =
             icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
         e; e = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT)) {
        errorsOf(e);
        TIcalEvent event;
        event.Uid = QString::fromUtf8(icalcomponent_get_uid(e));
        event.Summary = QString::fromUtf8(icalcomponent_get_summary(e));
        // libical returns these texts in buffers of its own that later calls reuse, so each is
        // copied into a QString at once.
        event.Start = QString::fromUtf8(icaltime_as_ical_string(icalcomponent_get_dtstart(e)));
        event.Stamp = QString::fromUtf8(icaltime_as_ical_string(icalcomponent_get_dtstamp(e)));
        if (icalproperty *p = icalcomponent_get_first_property(e, ICAL_LASTMODIFIED_PROPERTY))
            event.LastModified = QString::fromUtf8(
                icaltime_as_ical_string(icalproperty_get_lastmodified(p)));
        event.Sequence = icalcomponent_get_sequence(e);
        event.Alarms = icalcomponent_count_components(e, ICAL_VALARM_COMPONENT);
        for (icalcomponent *a = icalcomponent_get_first_component(e, ICAL_VALARM_COMPONENT); a;
             a = icalcomponent_get_next_component(e, ICAL_VALARM_COMPONENT))
            errorsOf(a);
        // Events are added to what the caller's list already holds. A test that reads a second
        // feed into the same list has to clear it first.
        events->append(event);
    }
    return problems;
}

// A task with a known identity.
TTaskItem TaskWithID(const QString &line)
{
    // The feed writes an event's UID as the StableID followed by "@tidora". With the ID set here,
    // a test can find the event of a task again after its title, colour or date has changed.
    TTaskItem task = TTaskItem::FromLine(line);
    task.StableID = NewStableID();
    return task;
}

// Two moments in UTC, so that the expected DTSTAMP texts do not depend on the machine's zone:
// 20260601T080000Z and 20260602T103015Z. The odd seconds of the second show that the stamp is not
// cut to the minute.
const QDateTime kFirstStamp(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);
const QDateTime kSecondStamp(QDate(2026, 6, 2), QTime(10, 30, 15), Qt::UTC);

// 100 characters with every character the format escapes, and a four-octet emoji.
QString LongTitle()
{
    // size() counts UTF-16 units, of which the emoji takes two. The title makes 102 octets in
    // UTF-8; with three escaping backslashes and "SUMMARY:" the line reaches 113, over the limit
    // of 75, so it has to be folded.
    QString title = QString::fromUtf8("Rossi, Bianchi; ricorso \\ appello 😀 ");
    while (title.size() < 100)
        title += QLatin1Char('x');
    return title;
}

} // namespace

// Each test follows one path: build a list, Sync it into tidora.ics inside its own TempHome, then
// read the file back as bytes, through libical or through the Python parser behind ParseFeedFile.
// The pinned clock and the default locale belong to the whole process, so cleanup() puts both back
// between tests.
class TestCalendarFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The task lines below write their dates as day/month/year, and the expected notes repeat
        // that form, so the locale must be set before the first line is read.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        // A failure in initTestCase stops the run before any test function, which gives one clear
        // message instead of a parse failure in test after test.
        QVERIFY2(QFileInfo::exists(QStringLiteral("/usr/bin/python3")),
                 "needs /usr/bin/python3 with python3-icalendar");
    }
    // Qt Test calls this after every test function and every data row, failed ones included, so a
    // pin left by one row cannot reach the next.
    void cleanup()
    {
        SetClockForTesting({});
        // Needed after the test that compares two installations, which ends with the US locale as
        // the default.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }

    // One task line and the event it gives: none, or its start, summary, category, notes and
    // the reminder's offset from the start of the day (0 for none).
    // clang-format off
    void eventOfATask_data()
    {
        // eventOfATask fetches the columns by name and type, so a change here needs the same
        // change in its QFETCH lines. Rows that give no event leave the texts empty, as they are
        // not read for them.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("alarmSeconds");

        // The notes are built line by line from what the task has: a start date gives the "Start:"
        // line, a repeat code the "Repeats:" line, and the state line is there in both this row
        // and the next.
        QTest::newRow("plain") << "1\tDeposito memoria\t15/06/2026\t10/06/2026\t" << true << "2026-06-15"
                               << "Deposito memoria" << "Blue" << "Start: 10/06/2026\nState: Blue" << 0;
        QTest::newRow("no start") << "2\tTelefonare\t30/06/2026\t\t" << true << "2026-06-30" << "Telefonare"
                                  << "Yellow" << "State: Yellow" << 0;
        // A repeating task gives a single event on its present due date. The repeat code appears
        // in the notes only; the test checks that no RRULE is written.
        QTest::newRow("recurring 2w") << "5\tRiunione\t16/06/2026\t\t2w" << true << "2026-06-16" << "Riunione"
                                      << "Green" << "State: Green\nRepeats: 2w" << 0;
        QTest::newRow("recurring 1m") << "5\tF24\t31/01/2026\t\t1m" << true << "2026-01-31" << "F24" << "Green"
                                      << "State: Green\nRepeats: 1m" << 0;
        // A leap day, whose all-day event must end on 1 March 2028.
        QTest::newRow("recurring 1y") << "5\tBollo\t29/02/2028\t\t1y" << true << "2028-02-29" << "Bollo"
                                      << "Green" << "State: Green\nRepeats: 1y" << 0;
        // Red on a Monday: 9:00 of the Friday before.
        QTest::newRow("red") << "4\tUdienza\t15/06/2026\t\t" << true << "2026-06-15" << "Udienza" << "Red"
                             << "State: Red" << -(2 * 86400 + 15 * 3600);
        // Red on Wednesday 3 June 2026, the day after a public holiday: 9:00 on Monday 1 June.
        QTest::newRow("red after a holiday") << "4\tTermine\t03/06/2026\t\t" << true << "2026-06-03" << "Termine"
                                             << "Red" << "State: Red" << -(1 * 86400 + 15 * 3600);
        // The working day before is Monday, and 9:00 on Monday lies 15 hours before Tuesday's
        // midnight: -54000 seconds, with no whole day to add.
        QTest::newRow("red on a Tuesday") << "4\tBreve\t16/06/2026\t\t" << true << "2026-06-16" << "Breve"
                                          << "Red" << "State: Red" << -(15 * 3600);
        // Orange is the state next to red, but it brings no reminder.
        QTest::newRow("orange") << "3\tBozza\t17/06/2026\t\t" << true << "2026-06-17" << "Bozza" << "Orange"
                                << "State: Orange" << 0;
        QTest::newRow("completed") << "0\tFatto\t15/06/2026\t\t" << false << "" << "" << "" << "" << 0;
        // A due date may be free text in the list. Such a task has no day to stand on, so it is
        // left out rather than put on a guessed one.
        QTest::newRow("unreadable date") << "1\tDa fissare\tdopo l'estate\t\t" << false << "" << "" << "" << "" << 0;
        // 31 February must not roll over into March; the task is treated like one with an
        // unreadable date.
        QTest::newRow("no such day") << "1\tImpossibile\t31/02/2026\t\t" << false << "" << "" << "" << "" << 0;
        // The time of day is dropped: the event is an all-day one like the others, and neither
        // summary nor notes mention 10:00.
        QTest::newRow("date with a time") << "1\tAlle dieci\t15/06/2026 10:00\t\t" << true << "2026-06-15"
                                          << "Alle dieci" << "Blue" << "State: Blue" << 0;
        QTest::newRow("commas, semicolons, backslash, emoji, 100 characters")
            << QStringLiteral("2\t") + LongTitle() + QStringLiteral("\t15/06/2026\t\t") << true << "2026-06-15"
            << LongTitle() << "Yellow" << "State: Yellow" << 0;
        // A quoted field of the task line holds a TAB; the format allows no other control
        // character, so they are left out.
        QTest::newRow("control characters and a TAB")
            << QStringLiteral("1\t\"Esc\x1B" "\x7F" "ape\ttab, bell\x07\"\t15/06/2026\t\t") << true << "2026-06-15"
            << QStringLiteral("Escape\ttab, bell") << "Blue" << "State: Blue" << 0;
        // CR LF counts as one line break and a lone CR as one too, so the summary has two breaks
        // and not three. A lone surrogate has no UTF-8 form and comes out as the replacement
        // character U+FFFD.
        QTest::newRow("line breaks and a lone surrogate")
            << QStringLiteral("1\tA\r\nB\rC ") + QChar(0xD800) + QStringLiteral("\t15/06/2026\t\t") << true
            << "2026-06-15" << QStringLiteral("A\nB\nC \uFFFD") << "Blue" << "State: Blue" << 0;
    }
    // clang-format on

    void eventOfATask()
    {
        QFETCH(QString, line);
        QFETCH(bool, listed);
        PinClock(kFirstStamp); // before every reminder of the table
        TempHome home;
        const QString path = home.path() + QStringLiteral("/tidora.ics");
        TCalendarFeed feed(path);
        // Rows without an event also expect frWritten: the file does not exist yet, and a calendar
        // without events is still written.
        QCOMPARE(feed.Sync(ListOf({line}), TCalendarFeedTexts::English()),
                 TCalendarFeed::frWritten);

        const QByteArray bytes = ReadAll(path);
        QCOMPARE(FeedFormatProblem(bytes), QString());
        const QJsonObject parsed = ParseFeedFile(path);
        QVERIFY(!parsed.isEmpty());
        const QJsonArray events = parsed.value(QStringLiteral("events")).toArray();
        QCOMPARE(events.size(), listed ? 1 : 0);
        // An unlisted task has nothing more to compare. Its remaining columns are blank, and
        // events.at(0) below needs an event to be there.
        if (!listed)
            return;
        QFETCH(QString, start);
        QFETCH(QString, summary);
        QFETCH(QString, category);
        QFETCH(QString, description);
        QFETCH(int, alarmSeconds);
        const QJsonObject event = events.at(0).toObject();
        QCOMPARE(event.value(QStringLiteral("start")).toString(), start);
        QVERIFY(event.value(QStringLiteral("start_is_date")).toBool());
        // The end of an all-day event is exclusive, so one day on 15 June ends on 16 June. The
        // parser works it out, as the feed gives a duration and no end date.
        QCOMPARE(event.value(QStringLiteral("end")).toString(),
                 QDate::fromString(start, Qt::ISODate).addDays(1).toString(Qt::ISODate));
        QCOMPARE(event.value(QStringLiteral("summary")).toString(), summary);
        QCOMPARE(event.value(QStringLiteral("categories")).toArray(), QJsonArray{category});
        QCOMPARE(event.value(QStringLiteral("description")).toString(), description);
        QVERIFY(!event.value(QStringLiteral("rrule")).toBool());
        const QJsonArray alarms = event.value(QStringLiteral("alarms")).toArray();
        QCOMPARE(alarms.size(), alarmSeconds ? 1 : 0);
        if (alarmSeconds) {
            // The offset counts from the start of the due day and is negative for a moment before
            // it: Friday 9:00 for a Monday is two days and 15 hours, -226800 seconds.
            QCOMPARE(alarms.at(0)[QStringLiteral("trigger_seconds")].toInt(), alarmSeconds);
            QCOMPARE(alarms.at(0)[QStringLiteral("action")].toString(), QStringLiteral("DISPLAY"));
        }
    }

    // The bytes the parser would forgive: escapes, folds at 75 octets inside a long UTF-8 title,
    // CRLF, and distinct UIDs for identical lines.
    void bytesOfTheFeed()
    {
        TempHome home;
        const QString path = home.path() + QStringLiteral("/tidora.ics");
        const QString twin = QStringLiteral("1\tUdienza\t15/06/2026\t\t");
        QString accents = QStringLiteral("1\t");
        // Each pair takes six octets, two for the letter and four for the emoji. After "SUMMARY:"
        // a line of 75 octets has room for 67, eleven pairs and one octet, so a fold at exactly 75
        // would cut the next letter in half. The writer has to fold earlier.
        for (int i = 0; i < 40; ++i)
            accents += QString::fromUtf8("è😀");
        accents += QStringLiteral("\t16/06/2026\t\t");
        TCalendarFeed feed(path);
        feed.Sync(ListOf({twin,
                          QStringLiteral("2\t") + LongTitle() + QStringLiteral("\t15/06/2026\t\t"),
                          twin, accents}),
                  TCalendarFeedTexts::English());
        const QByteArray bytes = ReadAll(path);
        QCOMPARE(FeedFormatProblem(bytes), QString());
        QVERIFY(bytes.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:"));
        QVERIFY(bytes.contains("\r\n "));                  // folded
        // The spaces in these titles lie well before the first fold, so a second space at the
        // start of a line could only have been added by the folding, and would end up in the title
        // when unfolded.
        QVERIFY(!bytes.contains('\n' + QByteArray("  "))); // one fold space only
        const QList<QByteArray> lines = UnfoldedLines(bytes);
        // The backslash is replaced first. Done last, it would also double the backslashes just
        // put before the commas and semicolons.
        QVERIFY(lines.contains("SUMMARY:"
                               + QString(LongTitle())
                                     .replace(QLatin1String("\\"), QLatin1String("\\\\"))
                                     .replace(QLatin1String(","), QLatin1String("\\,"))
                                     .replace(QLatin1String(";"), QLatin1String("\\;"))
                                     .toUtf8()));
        QVERIFY(lines.contains(QByteArray("DESCRIPTION:State: Blue")));
        // Two identical lines are two tasks: both must be in the feed, not merged into one event.
        int twins = 0;
        for (const QByteArray &line : lines)
            twins += line == "SUMMARY:Udienza";
        QCOMPARE(twins, 2);

        // The same tasks in another order give the same file.
        const QByteArray before = bytes;
        TCalendarFeed again(path);
        // These lines carry no StableID and the clock is not pinned here. An unchanged file thus
        // shows that the UIDs come out the same in a new run and in another order, and that a
        // later moment alone does not bring new stamps.
        QCOMPARE(again.Sync(ListOf({accents, twin, twin,
                                    QStringLiteral("2\t") + LongTitle()
                                        + QStringLiteral("\t15/06/2026\t\t")}),
                            TCalendarFeedTexts::English()),
                 TCalendarFeed::frUnchanged);
        QCOMPARE(ReadAll(path), before);
    }

    // DTSTAMP moves only with the events; an unchanged feed is not written at all, in this run
    // or the next.
    void writtenOnlyWhenTheEventsChange()
    {
        TempHome home;
        const QString path = home.path() + QStringLiteral("/tidora.ics");
        TTaskList list = ListOf(
            {QStringLiteral("1\tA\t15/06/2026\t\t"), QStringLiteral("4\tB\t16/06/2026\t\t")});
        PinClock(kFirstStamp);
        TCalendarFeed feed(path);
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        const QByteArray first = ReadAll(path);
        QVERIFY(first.contains("DTSTAMP:20260601T080000Z\r\n"));
        QCOMPARE(first.count("DTSTAMP:"), 2);

        // The clock moves by more than a day but stays before the reminder of B, which is at 9:00
        // on Monday 15 June. Nothing in the events depends on the time between the two moments.
        PinClock(kSecondStamp);
        // The bytes alone would not show a file rewritten with the same content. The backdated
        // modification time does, when it is compared after the three Sync calls.
        const QDateTime marker = Backdate(path);
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frUnchanged);
        // MarkStale makes the next Sync do its work again; the result is the same, so the file is
        // still left alone.
        feed.MarkStale();
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frUnchanged);
        TCalendarFeed nextRun(path);
        QCOMPARE(nextRun.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frUnchanged);
        QCOMPARE(QFileInfo(path).lastModified(), marker);
        QCOMPARE(ReadAll(path), first);

        // A completed task leaves the feed; the other event keeps its stamp.
        TTaskItem b = list.Item(1);
        // State 0 means completed. The list is changed without a call to MarkStale, and Sync has
        // to notice it by itself.
        b.ImageIndex = 0;
        list.SetItem(1, b);
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        const QByteArray second = ReadAll(path);
        // The two counts belong together: one stamp in all, and that one is the first, although
        // the clock now stands at the second.
        QCOMPARE(second.count("DTSTAMP:"), 1);
        QCOMPARE(second.count("DTSTAMP:20260601T080000Z\r\n"), 1);
        QCOMPARE(EventDays(ParseFeedFile(path)), QStringList{QStringLiteral("A@2026-06-15")});

        // A file removed by hand comes back.
        QVERIFY(QFile::remove(path));
        // Neither the list nor the events have changed, so Sync must also look whether the file is
        // there. The stamps it writes are the remembered ones, which makes the file equal to the
        // lost one byte for byte.
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        QCOMPARE(ReadAll(path), second);

        // An empty list is a valid calendar without events.
        QCOMPARE(feed.Sync(TTaskList(), TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        const QJsonObject empty = ParseFeedFile(path);
        // ParseFeedFile gives an empty object for a file it could not read. This check tells that
        // apart from a calendar that was read and has no events.
        QVERIFY(!empty.isEmpty());
        QCOMPARE(empty.value(QStringLiteral("events")).toArray().size(), 0);
    }

    // The feed as libical reads it: the format's restrictions hold, every event has its task's
    // identity, the title's escapes come back, and 31 December 9999 is a day like another.
    void libicalReadsTheFeed()
    {
        TempHome home;
        PinClock(kFirstStamp);
        const QString path = home.path() + QStringLiteral("/tidora.ics");
        // U+2028 is a line separator in Unicode but an ordinary character in iCalendar, so it must
        // come back as itself and not as a line break. The double quotes need no escape in a text
        // value.
        const QString title = QString::fromUtf8("a\\b, c; d\u2028e \"f\" è");
        TTaskList list;
        list.Add(TaskWithID(QStringLiteral("2\t") + title + QStringLiteral("\t15/06/2026\t\t")));
        list.Add(TaskWithID(QStringLiteral("4\tUltimo\t31/12/9999\t\t")));
        list.Add(TaskWithID(QStringLiteral("4\tUdienza\t15/06/2026\t\t")));
        TCalendarFeed feed(path);
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        const QByteArray bytes = ReadAll(path);
        QCOMPARE(FeedFormatProblem(bytes), QString());
        QVERIFY(!bytes.contains("METHOD:"));
        // The end of the event on 31 December 9999 would be a date in the year 10000, which the
        // eight digits of an iCalendar date cannot hold. A duration of one day says the same
        // without that date.
        QVERIFY(!bytes.contains("DTEND"));
        // The same hourly refresh is announced twice, by the standard property and by the older X-
        // one, because calendar programs differ in which they read.
        QVERIFY(bytes.contains("\r\nREFRESH-INTERVAL;VALUE=DURATION:PT1H\r\n"));
        QVERIFY(bytes.contains("\r\nX-PUBLISHED-TTL:PT1H\r\n"));

        QList<TIcalEvent> events;
        QCOMPARE(ReadWithLibical(bytes, &events), QString());
        QCOMPARE(events.size(), 3);
        // The feed has an order of its own, so events are looked up by UID rather than by their
        // task's place in the list.
        QMap<QString, TIcalEvent> byUid;
        for (const TIcalEvent &e : events)
            byUid.insert(e.Uid, e);
        for (int i = 0; i < list.Count(); ++i)
            QVERIFY(byUid.contains(list.At(i).StableID + QStringLiteral("@tidora")));
        const TIcalEvent first = byUid.value(list.At(0).StableID + QStringLiteral("@tidora"));
        QCOMPARE(first.Summary, title);
        QCOMPARE(first.Start, QStringLiteral("20260615"));
        QCOMPARE(first.Stamp, QStringLiteral("20260601T080000Z"));
        QCOMPARE(first.LastModified, first.Stamp);
        QCOMPARE(first.Sequence, 0);
        const TIcalEvent last = byUid.value(list.At(1).StableID + QStringLiteral("@tidora"));
        QCOMPARE(last.Start, QStringLiteral("99991231"));
        QCOMPARE(last.Alarms, 1);

        // The other parser agrees.
        const QJsonObject parsed = ParseFeedFile(path);
        QVERIFY(!parsed.isEmpty());
        QStringList summaries;
        for (const QJsonValue &e : parsed.value(QStringLiteral("events")).toArray())
            summaries << e[QStringLiteral("summary")].toString() + u'@'
                    + e[QStringLiteral("start")].toString();
        summaries.sort();
        QStringList expected{title + QStringLiteral("@2026-06-15"),
                             QStringLiteral("Udienza@2026-06-15"),
                             QStringLiteral("Ultimo@9999-12-31")};
        expected.sort();
        QCOMPARE(summaries, expected);
    }

    // Two tasks with one StableID (a line copied by hand): the first in the feed's order keeps it
    // as its UID, the other gets one of its own, build after build.
    void tasksSharingAStableIDGetTwoUids()
    {
        TempHome home;
        const QString path = home.path() + QStringLiteral("/tidora.ics");
        const QString id = QStringLiteral("00112233445566778899aabbccddeeff");
        // The copy stands first in the list but is due a day later. The expected result, in which
        // "Originale" keeps the UID, shows that the feed's order goes by date and not by place in
        // the list.
        TTaskList list = ListOf({QStringLiteral("1\tCopia\t16/06/2026\t\t\t") + id,
                                 QStringLiteral("1\tOriginale\t15/06/2026\t\t\t") + id});
        TCalendarFeed feed(path);
        for (int build = 0; build < 2; ++build) {
            if (build == 1) { // a change elsewhere: the events are built again
                TTaskItem t = list.Item(0);
                // The copy's new title changes the feed, hence frWritten in the second round too,
                // while the owner of the shared UID must stay the same.
                t.Title = QStringLiteral("Copia 2");
                list.SetItem(0, t);
                feed.MarkStale();
            }
            QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
            const QByteArray bytes = ReadAll(path);
            QCOMPARE(FeedFormatProblem(bytes), QString());
            QList<TIcalEvent> events;
            QCOMPARE(ReadWithLibical(bytes, &events), QString());
            QCOMPARE(events.size(), 2);
            // Compares two yes/no answers: the plain UID must be on "Originale" and on no other
            // event. It fails both when the copy has taken the UID and when neither event has it.
            for (const TIcalEvent &e : events)
                QCOMPARE(e.Uid == id + QStringLiteral("@tidora"),
                         e.Summary == QStringLiteral("Originale"));
        }
    }

    // A title edit, a colour change and a postponement keep each event's UID; only the changed
    // events get the new stamp, and the postponed one a higher sequence. The next run remembers
    // through the state file, or, when that is lost or damaged, through the feed itself.
    void editsKeepTheirIdentityAndMoveOnlyTheirStamps()
    {
        TempHome home;
        const QString path = home.path() + QStringLiteral("/tidora.ics");
        TTaskList list;
        for (const char *line : {"1\tTitolo\t15/06/2026\t\t", "1\tColore\t16/06/2026\t\t",
                                 "2\tRinvio\t17/06/2026\t\t", "3\tFermo\t18/06/2026\t\t"})
            list.Add(TaskWithID(QString::fromUtf8(line)));
        PinClock(kFirstStamp);
        TCalendarFeed feed(path);
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        QVERIFY(QFile::exists(CalendarFeedStatePath(path)));
        QCOMPARE(feed.StatePath(), CalendarFeedStatePath(path));

        PinClock(kSecondStamp);
        // One kind of edit per task: title, colour, due date. The fourth task is left as it was,
        // to show that its stamp stays.
        TTaskItem t = list.Item(0);
        t.Title = QStringLiteral("Titolo nuovo");
        list.SetItem(0, t);
        t = list.Item(1);
        t.ImageIndex = 2;
        list.SetItem(1, t);
        t = list.Item(2);
        t.DueDate = QStringLiteral("24/06/2026");
        list.SetItem(2, t);
        feed.MarkStale();
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        const QByteArray bytes = ReadAll(path);
        QList<TIcalEvent> events;
        QCOMPARE(ReadWithLibical(bytes, &events), QString());
        QCOMPARE(events.size(), 4);
        QMap<QString, TIcalEvent> byUid;
        for (const TIcalEvent &e : events)
            byUid.insert(e.Uid, e);
        // The lambda refers to byUid itself, so it also serves at the end of the test, after the
        // map has been filled again from the later feed.
        const auto event = [&](int i) {
            return byUid.value(list.At(i).StableID + QStringLiteral("@tidora"));
        };
        QCOMPARE(event(0).Summary, QStringLiteral("Titolo nuovo"));
        QCOMPARE(event(2).Start, QStringLiteral("20260624"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(event(i).Stamp, QStringLiteral("20260602T103015Z"));
            QCOMPARE(event(i).LastModified, event(i).Stamp);
            // SEQUENCE counts changes of the day only. The new title and the new colour get a new
            // stamp and stay at 0; the postponed event goes to 1.
            QCOMPARE(event(i).Sequence, i == 2 ? 1 : 0);
        }
        QCOMPARE(event(3).Stamp, QStringLiteral("20260601T080000Z"));
        QCOMPARE(event(3).Sequence, 0);

        // Later runs: with the state file, without it, with a damaged one.
        const QDateTime later(QDate(2026, 6, 3), QTime(9, 0), Qt::UTC);
        PinClock(later);
        const QString statePath = CalendarFeedStatePath(path);
        const QByteArray state = ReadAll(statePath);
        for (const QByteArray &stateFile : {state, QByteArray(), QByteArray("garbage\n")}) {
            // The empty entry stands for a state file that is missing altogether, not for one
            // without content.
            if (stateFile.isEmpty())
                QFile::remove(statePath);
            else
                QVERIFY(WriteAll(statePath, stateFile));
            TCalendarFeed nextRun(path);
            QCOMPARE(nextRun.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frUnchanged);
            QCOMPARE(ReadAll(path), bytes);
            // The feed is untouched in all three rounds, yet the state file must be whole again
            // after each: when it was lost or damaged, it is rebuilt from the feed with the same
            // bytes.
            QCOMPARE(ReadAll(statePath), state);
        }
        // A date moved back and forth raises the sequence each time.
        t = list.Item(2);
        // The task returns to its first date, but the sequence goes from 1 to 2 and not back to 0.
        // The object is a new one, so the 1 has to come from what the earlier run stored.
        t.DueDate = QStringLiteral("17/06/2026");
        list.SetItem(2, t);
        TCalendarFeed nextRun(path);
        QCOMPARE(nextRun.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        // Taken before the map is emptied. QMap returns its keys sorted, so the two lists can be
        // compared directly.
        const QStringList uids = byUid.keys();
        events.clear();
        QCOMPARE(ReadWithLibical(ReadAll(path), &events), QString());
        byUid.clear();
        for (const TIcalEvent &e : events)
            byUid.insert(e.Uid, e);
        QCOMPARE(events.size(), 4);
        QCOMPARE(byUid.keys(), uids); // every event keeps its UID
        QCOMPARE(event(2).Start, QStringLiteral("20260617"));
        QCOMPARE(event(2).Sequence, 2);
    }

    // A reminder whose moment passed leaves the feed at the next refresh, even with no change
    // to the list.
    void passedRemindersAreLeftOut()
    {
        TempHome home;
        const QString path = home.path() + QStringLiteral("/tidora.ics");
        TTaskList list;
        // Due Monday 15 June 2026: the reminder is at 9:00 on Friday 12 June.
        list.Add(TaskWithID(QStringLiteral("4\tUdienza\t15/06/2026\t\t")));
        // Local time, unlike the two stamp constants, because the reminder is set for 9:00 on the
        // local clock. 8:59 and 9:01 lie on either side of it.
        PinClock(QDateTime(QDate(2026, 6, 12), QTime(8, 59)));
        TCalendarFeed feed(path);
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        QVERIFY(ReadAll(path).contains("BEGIN:VALARM"));
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frUnchanged);
        PinClock(QDateTime(QDate(2026, 6, 12), QTime(9, 1)));
        // The list is the same and MarkStale was not called: the passing of the reminder's moment
        // is enough for a new file. The event itself stays.
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        const QByteArray bytes = ReadAll(path);
        QVERIFY(!bytes.contains("BEGIN:VALARM"));
        QList<TIcalEvent> events;
        QCOMPARE(ReadWithLibical(bytes, &events), QString());
        QCOMPARE(events.size(), 1);
    }

    void aFeedThatCannotBeWrittenIsReportedAndTriedAgain()
    {
        TempHome home;
        // Makes the log path be worked out again, so that the message lands in this test's home,
        // where it is counted. The second call, at the end, keeps later tests from using the path
        // of a folder that is gone.
        ResetLogPathForTesting();
        const QString blocker = home.path() + QStringLiteral("/not-a-folder");
        // A plain file stands where the feed's folder should be, so no file can be created below
        // it, whatever rights the user running the test has.
        QVERIFY(WriteAll(blocker, "x"));
        TCalendarFeed feed(blocker + QStringLiteral("/tidora.ics"));
        const TTaskList list = ListOf({QStringLiteral("1\tA\t15/06/2026\t\t")});
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frFailed);
        // A failed write leaves the feed stale, which is why the next Sync tries again although
        // the list has not changed.
        QVERIFY(feed.IsStale());
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frFailed);
        // Logged once, not once per refresh.
        QCOMPARE(ReadAll(home.logFile()).count("not-a-folder/tidora.ics"), 1);
        ResetLogPathForTesting();
    }

    // The language switched while the feed runs: every event is written again in the new one.
    void italianTexts()
    {
        TempHome home;
        const QString path = home.path() + QStringLiteral("/tidora.ics");
        TCalendarFeed feed(path);
        const TTaskList list = ListOf({QStringLiteral("5\tRiunione\t16/06/2026\t01/06/2026\t2w")});
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        // Same list, same clock rules, no MarkStale: other texts alone must make Sync write again.
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::Italian()), TCalendarFeed::frWritten);
        const QJsonObject
            event = ParseFeedFile(path).value(QStringLiteral("events")).toArray().at(0).toObject();
        QCOMPARE(event.value(QStringLiteral("categories")).toArray(),
                 QJsonArray{QStringLiteral("Verde")});
        QCOMPARE(event.value(QStringLiteral("description")).toString(),
                 QStringLiteral("Inizio: 01/06/2026\nStato: Verde\nRicorre: 2w"));
    }

    // Words with the characters the format escapes: a colour name with a comma stays one
    // category (CATEGORIES is a list), and the calendar's name reads back whole.
    void wordsWithCommas()
    {
        TempHome home;
        const QString path = home.path() + QStringLiteral("/tidora.ics");
        TCalendarFeedTexts texts = TCalendarFeedTexts::Italian();
        // ColourNames is indexed by the task's state number, so entry 1 is the name used by the
        // task below.
        texts.ColourNames[1] = QStringLiteral("Blu, scuro; a\\b");
        texts.CalendarName = QStringLiteral("Studio Rossi, scadenze; 2026");
        TCalendarFeed feed(path);
        QCOMPARE(feed.Sync(ListOf({QStringLiteral("1\tDeposito\t16/06/2026\t\t")}), texts),
                 TCalendarFeed::frWritten);
        const QByteArray bytes = ReadAll(path);
        QCOMPARE(FeedFormatProblem(bytes), QString());
        QList<TIcalEvent> events;
        QCOMPARE(ReadWithLibical(bytes, &events), QString());
        const QJsonObject
            event = ParseFeedFile(path).value(QStringLiteral("events")).toArray().at(0).toObject();
        // In the category the comma is replaced by U+201A, a low quotation mark that looks like
        // one, so that no reader can split the name. The notes, checked next, are plain text and
        // keep the real comma.
        QCOMPARE(event.value(QStringLiteral("categories")).toArray(),
                 QJsonArray{QString::fromUtf8("Blu\u201A scuro; a\\b")});
        QCOMPARE(event.value(QStringLiteral("description")).toString(),
                 QStringLiteral("Stato: Blu, scuro; a\\b"));
        bool named = false;
        // The calendar's name is expected as typed, with no backslash before the comma or the
        // semicolon, unlike a summary.
        for (const QByteArray &line : UnfoldedLines(bytes))
            named = named || line == "X-WR-CALNAME:Studio Rossi, scadenze; 2026";
        QVERIFY(named);
    }

    // A feed the earlier writer left (its own folds, at 75 octets), without a state file: the
    // next run takes it over, keeps the stamp of each event it writes the same and gives the
    // others a new one. A folded line is never read as a property of its own.
    void aFeedOfTheEarlierWriterIsTakenOver()
    {
        TempHome home;
        const QString path = home.path() + QStringLiteral("/tidora.ics");
        const QString shortId = QStringLiteral("00112233445566778899aabbccddeeff");
        const QString longId = QStringLiteral("ffeeddccbbaa99887766554433221100");
        // "SUMMARY:" and the words up to the last space make exactly 75 octets. The fold then puts
        // the end of the title at the start of the next line, where it looks like a DTSTAMP
        // property of the year 2099 but for the space before it.
        const QString longTitle = QStringLiteral(
            "Copiare nel verbale la riga del vecchio registro tale e quale cioe "
            "DTSTAMP:20990101T000000Z");
        const QByteArray earlier = QByteArrayLiteral(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tidora//Tidora deadlines//EN\r\n"
            "CALSCALE:GREGORIAN\r\nREFRESH-INTERVAL;VALUE=DURATION:PT1H\r\n"
            "X-PUBLISHED-TTL:PT1H\r\nX-WR-CALNAME:Tidora\r\n"
            "BEGIN:VEVENT\r\nUID:00112233445566778899aabbccddeeff@tidora\r\n"
            "DTSTAMP:20260601T080000Z\r\nLAST-MODIFIED:20260601T080000Z\r\nSEQUENCE:0\r\n"
            "DTSTART;VALUE=DATE:20260615\r\nDURATION:P1D\r\nSUMMARY:Breve\r\n"
            "CATEGORIES:Blue\r\nDESCRIPTION:State: Blue\r\nTRANSP:TRANSPARENT\r\n"
            "END:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:ffeeddccbbaa99887766554433221100@tidora\r\n"
            "DTSTAMP:20260601T080000Z\r\nLAST-MODIFIED:20260601T080000Z\r\nSEQUENCE:0\r\n"
            "DTSTART;VALUE=DATE:20260616\r\nDURATION:P1D\r\n"
            "SUMMARY:Copiare nel verbale la riga del vecchio registro tale e quale cioe \r\n"
            " DTSTAMP:20990101T000000Z\r\n"
            "CATEGORIES:Blue\r\nDESCRIPTION:State: Blue\r\nTRANSP:TRANSPARENT\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n");
        const TFeedState read = FeedStateFromFeed(earlier);
        QCOMPARE(read.size(), 2);
        // The state is keyed by the UID as written in the feed. Reading the folded line as a
        // property would give the 2099 stamp here.
        QCOMPARE(read.value(longId.toLatin1() + "@tidora").Stamp, QByteArray("20260601T080000Z"));
        QVERIFY(WriteAll(path, earlier));

        PinClock(kSecondStamp);
        TTaskList list;
        // The sixth field carries the StableID of the earlier event, which ties the task to the
        // UID already in the file.
        list.Add(TTaskItem::FromLine(QStringLiteral("1\tBreve\t15/06/2026\t\t\t") + shortId));
        list.Add(TTaskItem::FromLine(QStringLiteral("1\t") + longTitle
                                     + QStringLiteral("\t16/06/2026\t\t\t") + longId));
        TCalendarFeed feed(path);
        QCOMPARE(feed.Sync(list, TCalendarFeedTexts::English()), TCalendarFeed::frWritten);
        const QByteArray bytes = ReadAll(path);
        QCOMPARE(FeedFormatProblem(bytes), QString());
        QList<TIcalEvent> events;
        QCOMPARE(ReadWithLibical(bytes, &events), QString());
        QCOMPARE(events.size(), 2);
        for (const TIcalEvent &e : events) {
            const bool isShort = e.Uid == shortId + QStringLiteral("@tidora");
            QCOMPARE(e.Summary, isShort ? QStringLiteral("Breve") : longTitle);
            // The short event is written exactly as before and keeps its stamp. The long one is
            // not written the same as in the earlier file, so it gets the new stamp although title
            // and day are equal. No day has moved, so both sequences stay at 0.
            QCOMPARE(e.Stamp,
                     isShort ? QStringLiteral("20260601T080000Z")
                             : QStringLiteral("20260602T103015Z"));
            QCOMPARE(e.Sequence, 0);
        }
    }

    // One list in an Italian installation's file, read by an Italian and a US English one: the
    // same events on the same days (the dates 12/02 and 26/12 read differently in the two forms
    // when taken as plain text).
    void sameEventsInItalianAndUSInstallations()
    {
        PinClock(QDateTime(QDate(2026, 1, 10), QTime(8, 0)));
        // Encoded once, while the Italian locale is the default, so both installations get the
        // same bytes. Read month first, 12/02/2027 would be 2 December, and 26/12/2026 would be no
        // date at all.
        const QByteArray file = EncodeTaskLines(ListOf({
            QStringLiteral("4\tUdienza\t12/02/2027\t\t\t00112233445566778899aabbccddeeff"),
            QStringLiteral("3\tDeposito\t26/12/2026\t15/03/2026\t\t"
                           "0123456789abcdef0123456789abcdef"),
            QStringLiteral("2\tChiamata\t23/02/2027 09:30\t\t1w\t"
                           "fedcba9876543210fedcba9876543210"),
        }));
        TempHome home;
        const auto eventsUnder = [&file, &home](const QLocale &locale) {
            // setDefault acts on the locale objects made after it, so it comes before the decoding
            // and the reading of the lines.
            QLocale::setDefault(locale);
            TTaskList list;
            for (const QString &line : DecodeTaskLines(file))
                list.Add(TTaskItem::FromLine(line));
            // Each locale has its own file, such as en_US.ics. With a shared one, the second run
            // would start from the first run's feed instead of building its own.
            const QString path = home.path() + u'/' + locale.name() + QStringLiteral(".ics");
            TCalendarFeed(path).Sync(list, TCalendarFeedTexts::English());
            const QByteArray feed = ReadAll(path);
            QList<QByteArray> kept;
            // Splitting at the line feed leaves the carriage return on each line, hence the "\r"
            // in the expected values below. The notes are not among the lines kept, as they hold
            // the start date as text.
            for (const QByteArray &line : feed.split('\n'))
                if (line.startsWith("UID:") || line.startsWith("DTSTART")
                    || line.startsWith("SUMMARY:") || line.startsWith("TRIGGER:"))
                    kept << line;
            return kept;
        };
        const QList<QByteArray> italian = eventsUnder(QLocale(QLocale::Italian, QLocale::Italy));
        const QList<QByteArray> us = eventsUnder(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(us, italian);
        // Equal lists alone could both be wrong, so the days are also checked one by one. The last
        // of them, 23 February, comes from a due date with a time.
        QVERIFY(italian.contains("DTSTART;VALUE=DATE:20261226\r"));
        QVERIFY(italian.contains("DTSTART;VALUE=DATE:20270212\r"));
        QVERIFY(italian.contains("DTSTART;VALUE=DATE:20270223\r"));
    }
};

// A main function without a GUI application, so the test runs on a machine without a display.
QTEST_GUILESS_MAIN(TestCalendarFeed)
#include "tst_CalendarFeed.moc"
