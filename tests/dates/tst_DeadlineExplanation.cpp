// The explanation of a deadline date: worked examples in both languages, local holidays, the
// August rule switched off, and a seeded property check against AddDeadlineOffset.
#include "dates/DateHelper.h"
#include "dates/DeadlineExplanation.h"
#include "dates/HolidayCalendar.h"
#include "dates/StringHelper.h"
#include "settings/LangHelper.h"
#include "tests/common/TestEnv.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

// Pins down both the structure and the wording of a deadline explanation. Table rows feed
// explanation(), which builds an explanation, turns it into text lines and compares them one by
// one with the expected list; where the August rule is on, the result must also equal
// AddDeadlineOffset. Separate tests cover the parsing of local holiday text, the effect of those
// holidays on the calendar, and thousands of generated cases. The local holidays and the loaded
// messages are global state shared by these tests, so a test sets what it needs before explaining
// and cleanup() resets both.
class TestDeadlineExplanation : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;

private slots:
    // The Italian default locale stays in force for the English rows too. They expect "Monday
    // 02/03/2026", so the day names must follow the loaded messages and not the default locale.
    void initTestCase()
    {
        // Held in a member, so the temporary home outlives this method and lasts through the whole
        // test class.
        m_home = std::make_unique<TempHome>();
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }
    // Qt Test calls this after each data row as well as after each plain test, even when one
    // fails. Without it, San Gennaro or the Italian messages from one row would leak into whatever
    // runs next.
    void cleanup()
    {
        SetLocalHolidays({});
        LoadEnglishMessages();
    }

    // A row's lines follow a fixed order: base date, offset, August line, date reached, one line
    // per day passed over, result. Rows with a zero offset leave out the August line and the date
    // reached. The texts are compared exactly, so a change of wording in the messages must be
    // repeated here.
    void explanation_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("base");
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("august");
        QTest::addColumn<QStringList>("lines");

        // 29 days lead from 2 March to 31 March and 30 more to 30 April, so day 60 is Friday 1
        // May. The three skipped days show two of the line forms: a holiday on a weekday gives
        // date and name, a plain weekend day gives weekday and date.
        QTest::newRow("+60 onto 1 May and a weekend")
            << "en" << 60 << QDate(2026, 3, 2) << "" << true
            << QStringList{"Base date: Monday 02/03/2026",
                           "Offset: +60 days",
                           "August days not counted (summer suspension): 0",
                           "Date reached: Friday 01/05/2026",
                           "01/05/2026 Labour Day: not a working day, moved forward to 02/05/2026",
                           "Saturday 02/05/2026: not a working day, moved forward to 03/05/2026",
                           "Sunday 03/05/2026: not a working day, moved forward to 04/05/2026",
                           "Result: Monday 04/05/2026"};
        // The same dates as the row above, so a difference between the two can only come from the
        // language.
        QTest::newRow("it +60 onto 1 May")
            << "it" << 60 << QDate(2026, 3, 2) << "" << true
            << QStringList{"Data di partenza: lunedì 02/03/2026",
                           "Termine: +60 giorni",
                           "Giorni di agosto non computati (sospensione feriale): 0",
                           "Data raggiunta: venerdì 01/05/2026",
                           "01/05/2026 Festa del Lavoro: non lavorativo, si passa al 02/05/2026",
                           "sabato 02/05/2026: non lavorativo, si passa al 03/05/2026",
                           "domenica 03/05/2026: non lavorativo, si passa al 04/05/2026",
                           "Risultato: lunedì 04/05/2026"};
        // 30 days reach 31 July, the 31 days of August are passed over without counting, and the
        // other 30 end on 30 September. It is a working day, so no line stands between the date
        // reached and the result.
        QTest::newRow("+60 ending past August")
            << "en" << 60 << QDate(2026, 7, 1) << "" << true
            << QStringList{"Base date: Wednesday 01/07/2026", "Offset: +60 days",
                           "August days not counted (summer suspension): 31",
                           "Date reached: Wednesday 30/09/2026", "Result: Wednesday 30/09/2026"};
        // Counting back, 19 days reach 1 September; August is skipped, and the remaining 11 run
        // from 31 July down to 21 July. The base is a Sunday and is still used as it is: only the
        // date reached is moved off a non-working day.
        QTest::newRow("-30 back over August")
            << "en" << -30 << QDate(2026, 9, 20) << "" << true
            << QStringList{"Base date: Sunday 20/09/2026", "Offset: -30 days",
                           "August days not counted (summer suspension): 31",
                           "Date reached: Tuesday 21/07/2026", "Result: Tuesday 21/07/2026"};
        // A negative offset moves further back from a non-working day, not forward. 26 December
        // 2026 is both a Saturday and a holiday, which gives the third line form, with weekday and
        // name together.
        QTest::newRow("-2 onto Saint Stephen on a Saturday, then Christmas")
            << "en" << -2 << QDate(2026, 12, 28) << "" << true
            << QStringList{
                   "Base date: Monday 28/12/2026",
                   "Offset: -2 days",
                   "August days not counted (summer suspension): 0",
                   "Date reached: Saturday 26/12/2026",
                   "Saturday 26/12/2026 Saint Stephen's Day: not a working day, moved back to 25/12/2026",
                   "25/12/2026 Christmas Day: not a working day, moved back to 24/12/2026",
                   "Result: Thursday 24/12/2026"};
        QTest::newRow("it -2 onto Santo Stefano")
            << "it" << -2 << QDate(2026, 12, 28) << "" << true
            << QStringList{
                   "Data di partenza: lunedì 28/12/2026",
                   "Termine: -2 giorni",
                   "Giorni di agosto non computati (sospensione feriale): 0",
                   "Data raggiunta: sabato 26/12/2026",
                   "sabato 26/12/2026 Santo Stefano: non lavorativo, si torna al 25/12/2026",
                   "25/12/2026 Natale: non lavorativo, si torna al 24/12/2026",
                   "Risultato: giovedì 24/12/2026"};
        // 20 days back from 20 March is 28 February, and 20 more give Sunday 8 February. The
        // backward move passes Sunday first and then Saturday, so two lines are needed to reach
        // Friday.
        QTest::newRow("wizard -40 from the hearing onto a Sunday")
            << "en" << -40 << QDate(2026, 3, 20) << "" << true
            << QStringList{"Base date: Friday 20/03/2026",
                           "Offset: -40 days",
                           "August days not counted (summer suspension): 0",
                           "Date reached: Sunday 08/02/2026",
                           "Sunday 08/02/2026: not a working day, moved back to 07/02/2026",
                           "Saturday 07/02/2026: not a working day, moved back to 06/02/2026",
                           "Result: Friday 06/02/2026"};
        // Going forward from a Sunday takes a single step, because Monday 25 May is already a
        // working day.
        QTest::newRow("wizard chained +20 onto a Sunday")
            << "en" << 20 << QDate(2026, 5, 4) << "" << true
            << QStringList{"Base date: Monday 04/05/2026",
                           "Offset: +20 days",
                           "August days not counted (summer suspension): 0",
                           "Date reached: Sunday 24/05/2026",
                           "Sunday 24/05/2026: not a working day, moved forward to 25/05/2026",
                           "Result: Monday 25/05/2026"};
        // Holidays the national list mends: 25 April and 4 October.
        QTest::newRow("it onto 25 April 2028")
            << "it" << 10 << QDate(2028, 4, 15) << "" << true
            << QStringList{
                   "Data di partenza: sabato 15/04/2028",
                   "Termine: +10 giorni",
                   "Giorni di agosto non computati (sospensione feriale): 0",
                   "Data raggiunta: martedì 25/04/2028",
                   "25/04/2028 Festa della Liberazione: non lavorativo, si passa al 26/04/2028",
                   "Risultato: mercoledì 26/04/2028"};
        // Three days back from Thursday 7 October is Monday the 4th. The holiday leads straight
        // into the weekend before it, so the search has to go on through the 3rd and the 2nd until
        // Friday the 1st.
        QTest::newRow("back onto 4 October 2027")
            << "en" << -3 << QDate(2027, 10, 7) << "" << true
            << QStringList{
                   "Base date: Thursday 07/10/2027",
                   "Offset: -3 days",
                   "August days not counted (summer suspension): 0",
                   "Date reached: Monday 04/10/2027",
                   "04/10/2027 Saint Francis of Assisi: not a working day, moved back to 03/10/2027",
                   "Sunday 03/10/2027: not a working day, moved back to 02/10/2027",
                   "Saturday 02/10/2027: not a working day, moved back to 01/10/2027",
                   "Result: Friday 01/10/2027"};
        // The mended August rule: a day onto 15 August skips all of August.
        QTest::newRow("+1 from 31 July skips August")
            << "en" << 1 << QDate(2025, 7, 31) << "" << true
            << QStringList{"Base date: Thursday 31/07/2025", "Offset: +1 day",
                           "August days not counted (summer suspension): 31",
                           "Date reached: Monday 01/09/2025", "Result: Monday 01/09/2025"};
        // The date reached is itself a holiday, and each next day is tested anew: the 25th by
        // name, the 26th by weekday and name, the 27th by weekday alone.
        QTest::newRow("a run over Christmas, Saint Stephen and a Sunday")
            << "en" << 10 << QDate(2026, 12, 15) << "" << true
            << QStringList{
                   "Base date: Tuesday 15/12/2026",
                   "Offset: +10 days",
                   "August days not counted (summer suspension): 0",
                   "Date reached: Friday 25/12/2026",
                   "25/12/2026 Christmas Day: not a working day, moved forward to 26/12/2026",
                   "Saturday 26/12/2026 Saint Stephen's Day: not a working day, moved forward to 27/12/2026",
                   "Sunday 27/12/2026: not a working day, moved forward to 28/12/2026",
                   "Result: Monday 28/12/2026"};
        // A local holiday moves the date just as a national one does, but its line carries the
        // mark "(local holiday)" after the name.
        QTest::newRow("a local holiday forward")
            << "en" << 11 << QDate(2028, 9, 8) << "19/09 San Gennaro" << true
            << QStringList{
                   "Base date: Friday 08/09/2028",
                   "Offset: +11 days",
                   "August days not counted (summer suspension): 0",
                   "Date reached: Tuesday 19/09/2028",
                   "19/09/2028 San Gennaro (local holiday): not a working day, moved forward to 20/09/2028",
                   "Result: Wednesday 20/09/2028"};
        // The entries are given out of calendar order, and the one for December has no bearing on
        // this count. The mark is translated while the name stays as typed.
        QTest::newRow("it a local holiday backward")
            << "it" << -10 << QDate(2028, 9, 29) << "07/12 Sant'Ambrogio; 19/09 San Gennaro" << true
            << QStringList{
                   "Data di partenza: venerdì 29/09/2028",
                   "Termine: -10 giorni",
                   "Giorni di agosto non computati (sospensione feriale): 0",
                   "Data raggiunta: martedì 19/09/2028",
                   "19/09/2028 San Gennaro (festività locale): non lavorativo, si torna al 18/09/2028",
                   "Risultato: lunedì 18/09/2028"};
        // A zero offset is a case of its own: the date is not moved even though 1 March 2026 is a
        // Sunday, and a sentence giving the reason replaces the August and date reached lines.
        QTest::newRow("zero on a Sunday stays")
            << "en" << 0 << QDate(2026, 3, 1) << "" << true
            << QStringList{"Base date: Sunday 01/03/2026", "Offset: 0 days",
                           "Offset zero: the date stays the base date, even on a holiday",
                           "Result: Sunday 01/03/2026"};
        // Base and offset equal those of "+60 ending past August", but here August counts: 30 days
        // reach 31 July and 30 more reach Sunday 30 August, instead of 30 September.
        QTest::newRow("August not suspended")
            << "en" << 60 << QDate(2026, 7, 1) << "" << false
            << QStringList{"Base date: Wednesday 01/07/2026",
                           "Offset: +60 days",
                           "August summer suspension not applied",
                           "Date reached: Sunday 30/08/2026",
                           "Sunday 30/08/2026: not a working day, moved forward to 31/08/2026",
                           "Result: Monday 31/08/2026"};
    }
    void explanation()
    {
        QFETCH(QString, lang);
        QFETCH(int, days);
        QFETCH(QDate, base);
        QFETCH(QString, local);
        QFETCH(bool, august);
        QFETCH(QStringList, lines);
        // The messages are chosen for every row, English included, so a row does not depend on the
        // language used before it.
        if (lang == QLatin1String("it"))
            LoadItalianMessages();
        else
            LoadEnglishMessages();
        // The holidays must be set before the explanation is built, since they decide which days
        // are passed over. An empty text parses to an empty list, which leaves only the national
        // holidays.
        SetLocalHolidays(ParseLocalHolidays(local));
        const TDeadlineExplanation e = ExplainDeadlineOffset(days, base,
                                                             august ? TAugustRule::Suspended
                                                                    : TAugustRule::Counted);
        QCOMPARE(DeadlineExplanationLines(e), lines);
        // AddDeadlineOffset is called without an August rule and leaves August out of the count.
        // For the row with the rule off it would give 30 September 2026 and not 31 August, so the
        // comparison is limited to the other rows.
        if (august)
            QCOMPARE(e.Result, AddDeadlineOffset(days, base));
    }

    // Each row gives the raw text, the number of entries accepted, and the rejected entries as
    // they are handed back.
    void localHolidayEntries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<QStringList>("rejected");
        QTest::newRow("empty") << "" << 0 << QStringList();
        // A day or month may have one digit, and blanks around an entry are allowed. The last
        // semicolon leaves a blank piece that counts neither as accepted nor as rejected.
        QTest::newRow("two, blanks around")
            << " 19/09 San Gennaro ;7/12  Sant'Ambrogio; " << 2 << QStringList();
        // A date alone is enough; the name is optional.
        QTest::newRow("no name") << "29/06" << 1 << QStringList();
        // Accepted although the day exists only in leap years, because an entry has no year to
        // check it against.
        QTest::newRow("29 February") << "29/02 Leap" << 1 << QStringList();
        // One bad entry does not spoil the rest: "19/9 Ok" is taken, and the other four come back
        // trimmed and in the order typed. They fail on a day past the month's end, a month 13, a
        // missing date and a wrong separator.
        QTest::newRow("not a day of the year")
            << "31/04 Nope; 19/9 Ok; 1/13 X; San Gennaro; 19-09 Y" << 1
            << QStringList{"31/04 Nope", "1/13 X", "San Gennaro", "19-09 Y"};
    }
    void localHolidayEntries()
    {
        QFETCH(QString, text);
        QFETCH(int, accepted);
        QFETCH(QStringList, rejected);
        QStringList bad;
        QCOMPARE(ParseLocalHolidays(text, &bad).size(), accepted);
        QCOMPARE(bad, rejected);
    }

    // The local holidays join the calendar and leave it again; the national names win on a
    // national holiday.
    void localHolidaysInTheCalendar()
    {
        const QDate patron(2027, 9, 20); // a Monday
        QVERIFY(!IsHoliday(patron));
        // The second entry falls on Liberation Day on purpose, to show which of two names for one
        // day is kept.
        SetLocalHolidays(ParseLocalHolidays(QStringLiteral("20/09 Patrono; 25/04 Doppione")));
        QVERIFY(IsHoliday(patron));
        // A local holiday has just the name the user typed, so asking for English returns it
        // unchanged.
        QCOMPARE(HolidayInfo(patron).Name(QStringLiteral("en")), QStringLiteral("Patrono"));
        QVERIFY(HolidayInfo(patron).local);
        QCOMPARE(HolidayInfo(QDate(2027, 4, 25)).Name(QStringLiteral("en")),
                 QStringLiteral("Liberation Day"));
        QVERIFY(!HolidayInfo(QDate(2027, 4, 25)).local);
        // One day after Friday 17 September is Saturday the 18th; the weekend and then the
        // patron's Monday are passed over, which leaves Tuesday the 21st.
        QCOMPARE(AddDeadlineOffset(1, QDate(2027, 9, 17)), QDate(2027, 9, 21));
        SetLocalHolidays({});
        QVERIFY(!IsHoliday(patron));
        // With the list emptied, the same count stops on Monday the 20th, so the earlier result
        // was due to the local holiday alone.
        QCOMPARE(AddDeadlineOffset(1, QDate(2027, 9, 17)), QDate(2027, 9, 20));
    }

    // For random bases and offsets, with and without a local holiday, the explanation reaches
    // AddDeadlineOffset's date and every step holds.
    void explainedResultEqualsTheOffset()
    {
        // The fixed seed yields the same sequence on each run, so a failing case can be repeated.
        QRandomGenerator rng(20261215);
        const QDate first(2020, 1, 1);
        // bounded() excludes its upper limit, so the 1 is added to let 31 December 2040 be drawn
        // too.
        const qint64 span = first.daysTo(QDate(2040, 12, 31)) + 1;
        for (int run = 0; run < 3000; ++run) {
            // Odd runs have two local holidays; even runs set an empty list, which also clears
            // those of the run before.
            SetLocalHolidays(run % 2 ? ParseLocalHolidays(
                                 QStringLiteral("19/09 San Gennaro; 29/06 Santi Pietro e Paolo"))
                                     : QList<TLocalHoliday>());
            const QDate base = first.addDays(qint64(rng.bounded(quint32(span))));
            // The range is -400 to 400, zero included. A year has 334 or 335 days outside August,
            // so the longest offsets can cross August twice.
            const int days = rng.bounded(-400, 401);
            const QString where = QStringLiteral("%1 %2").arg(base.toString(Qt::ISODate)).arg(days);
            const TDeadlineExplanation e = ExplainDeadlineOffset(days, base);
            QVERIFY2(e.Result == AddDeadlineOffset(days, base), qPrintable(where));
            QCOMPARE(e.Base, base);
            QCOMPARE(e.Days, days);
            // Zero is checked apart and left early, because the checks below expect a date that
            // has moved away from the base and a text of at least five lines.
            if (days == 0) {
                QVERIFY2(e.Result == base && e.Skipped.isEmpty() && e.AugustDaysSkipped == 0,
                         qPrintable(where));
                continue;
            }
            const int step = days > 0 ? 1 : -1;
            // The count: exactly |days| days outside August, the rest were August.
            QVERIFY2(e.Reached.month() != 8, qPrintable(where));
            QVERIFY2(step * base.daysTo(e.Reached) > 0, qPrintable(where));
            // Worked case: from 1 July to 30 September 2026 is 91 calendar days, less 31 of August
            // gives the 60 that were asked for.
            QCOMPARE(std::abs(base.daysTo(e.Reached)) - e.AugustDaysSkipped,
                     qint64(std::abs(days)));
            // Each day passed over is a non-working day, one after the other, and the result is
            // the first working day after them.
            QDate expect = e.Reached;
            // The expected day starts at the date reached and moves one day per entry in the
            // direction of the offset, so a gap, a repeated day or a wrong order fails. With no
            // entries the result must be the date reached itself.
            for (const TNonWorkingDay &d : e.Skipped) {
                QVERIFY2(d.Day == expect, qPrintable(where));
                QVERIFY2(IsHoliday(d.Day), qPrintable(where));
                // Qt numbers Monday 1 to Sunday 7, so 6 and 7 are the weekend. The flag follows
                // the weekday even when the day is also a named holiday.
                QVERIFY2(d.Weekend == (d.Day.dayOfWeek() >= 6), qPrintable(where));
                expect = expect.addDays(step);
            }
            QVERIFY2(e.Result == expect, qPrintable(where));
            // IsHoliday is true for weekend days as well, so this one check rules out both kinds
            // of non-working day.
            QVERIFY2(!IsHoliday(e.Result), qPrintable(where));
            // The text names every day passed over and ends on the result.
            const QStringList lines = DeadlineExplanationLines(e);
            // The five fixed lines are base, offset, August, date reached and result; each day
            // passed over adds one.
            QCOMPARE(lines.size(), 5 + int(e.Skipped.size()));
            QVERIFY2(lines.last().endsWith(DateToText(e.Result)), qPrintable(where));
        }
    }
};

QTEST_GUILESS_MAIN(TestDeadlineExplanation)
#include "tst_DeadlineExplanation.moc"
