// The working-day calendar: Easter, holidays, working days, deadline offsets and periods, with the
// log lines the calendar writes.
#include "dates/DateHelper.h"
#include "dates/StringHelper.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "tests/common/TestEnv.h"

#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QTimeZone>

#include <limits>
#include <memory>

namespace {

// The lines appended to the log since construction, without their time stamps ("[INFO] msg").
class LogTail
{
public:
    // Remembers the log's size in bytes, so lines written before this moment are left out. It must
    // be constructed just before the call under test. When there is no log yet the size is 0, and
    // whatever is written later counts as new.
    LogTail() : m_start(QFileInfo(CurrentLogFilePath()).size()) {}

    // Reads the log again on each call and keeps what lies beyond the remembered size. This holds
    // only while the log path stays the same and the file is appended to, not replaced or
    // shortened.
    QStringList lines() const
    {
        const QByteArray all = ReadAll(CurrentLogFilePath());
        QStringList result;
        // The cut is made on the raw bytes, before decoding, because m_start counts bytes. A
        // letter outside ASCII takes several bytes in UTF-8, so the same offset applied to decoded
        // text would start too late.
        const QString added = QString::fromUtf8(all.mid(m_start));
        // The stamp is removed by its width, 24 characters, whatever it says: "2026-03-03
        // 10:00:00.000 [INFO] x" becomes "[INFO] x". Skipping empty parts keeps the final line
        // break from adding an empty entry.
        for (const QString &line : added.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            result << line.mid(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz ").size());
        return result;
    }

private:
    qint64 m_start;
};

// Builds the expected side of a LogTail comparison. The level is part of the text, so a message
// logged at another level fails the test even when its words match.
QStringList Info(const QStringList &messages)
{
    QStringList lines;
    for (const QString &m : messages)
        lines << QStringLiteral("[INFO] ") + m;
    return lines;
}

// The August rule stated directly: step one day at a time, count only days outside August.
QDate ReferenceShift(QDate day, int days)
{
    // With 0 days the step is -1 but the loop below does not run, so the day comes back unchanged,
    // even inside August.
    const int step = days > 0 ? 1 : -1;
    // The start day is never counted, and counted grows only on days that qualify, so the loop can
    // take more steps than days. From 10 August 2026 with +1 it walks through 31 August without
    // counting and stops on 1 September.
    for (int counted = 0; counted < std::abs(days);) {
        day = day.addDays(step);
        if (day.month() != 8)
            ++counted;
    }
    // The result may still be a holiday. Moving it to a working day is left to the caller.
    return day;
}

} // namespace

// Checks the calendar functions by their return values and, for most of them, by the exact lines
// they log. Qt Test runs a slot once for each row of the slot with the same name plus _data. The
// tables hold fixed dates, so no expected result depends on the day of the run.
class TestCalendar : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;

private slots:
    void initTestCase()
    {
        // The temporary home must exist before anything is logged, since the log path is derived
        // from it. It stays in place until the test object is destroyed, so all tests append to
        // one log and each needs its own LogTail.
        m_home = std::make_unique<TempHome>();
        // The expected log lines contain dates as dd/MM/yyyy and English words, so both the locale
        // and the message language are fixed here instead of being taken from the machine.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
        // Stops the run early if the log is not inside the temporary home; otherwise the tests
        // would read and write the user's own log.
        QVERIFY2(CurrentLogFilePath().startsWith(m_home->path()), qPrintable(CurrentLogFilePath()));
    }

    void easterSunday_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("easter");
        QTest::newRow("2024") << 2024 << QDate(2024, 3, 31);
        QTest::newRow("2025") << 2025 << QDate(2025, 4, 20);
        QTest::newRow("2026") << 2026 << QDate(2026, 4, 5);
        // The earliest and latest possible dates, 22 March and 25 April, bound the result, so an
        // error of one week at either end shows up here.
        QTest::newRow("2038, latest possible") << 2038 << QDate(2038, 4, 25);
        QTest::newRow("1818, earliest possible") << 1818 << QDate(1818, 3, 22);
        QTest::newRow("2285, earliest possible") << 2285 << QDate(2285, 3, 22);
        // The years where the epact correction (E = 24, or E = 25 with G > 11) decides the date.
        QTest::newRow("1954, E=25 G>11") << 1954 << QDate(1954, 4, 18);
        // Here the golden number is 6 and the epact 24. Raised to 25, it puts the full moon on
        // Saturday 18 April and Easter on the 19th. Left at 24, it puts the full moon on Sunday
        // the 19th, and Easter would come out a week late, on the 26th.
        QTest::newRow("1981, E=24") << 1981 << QDate(1981, 4, 19);
        QTest::newRow("2049, E=25 G>11") << 2049 << QDate(2049, 4, 18);
        QTest::newRow("2076, E=24") << 2076 << QDate(2076, 4, 19);
        QTest::newRow("2000") << 2000 << QDate(2000, 4, 23);
        QTest::newRow("1583, first Gregorian") << 1583 << QDate(1583, 4, 10);
    }
    void easterSunday()
    {
        QFETCH(int, year);
        QFETCH(QDate, easter);
        QCOMPARE(EasterSunday(year), easter);
    }

    void isHoliday_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("holiday");
        QTest::newRow("plain Tuesday") << QDate(2026, 3, 3) << false;
        QTest::newRow("Saturday") << QDate(2026, 3, 7) << true;
        QTest::newRow("Sunday") << QDate(2026, 3, 8) << true;
        QTest::newRow("New Year") << QDate(2026, 1, 1) << true;
        QTest::newRow("Epiphany") << QDate(2026, 1, 6) << true;
        // This date is both a Sunday and Easter. The test expects a single log line, so the check
        // has to stop at the first rule that matches.
        QTest::newRow("Easter Sunday, one line though two rules hold") << QDate(2026, 4, 5) << true;
        QTest::newRow("Easter Monday") << QDate(2026, 4, 6) << true;
        QTest::newRow("Tuesday after Easter") << QDate(2026, 4, 7) << false;
        QTest::newRow("1 May") << QDate(2026, 5, 1) << true;
        QTest::newRow("2 June") << QDate(2026, 6, 2) << true;
        // The year is 2027 because 1 November 2026 is a Sunday, where the weekend rule alone would
        // give the answer. The 25 April and 15 August rows use 2025 for the same reason: in 2026
        // both fall on a Saturday.
        QTest::newRow("1 November") << QDate(2027, 11, 1) << true;
        QTest::newRow("8 December") << QDate(2026, 12, 8) << true;
        QTest::newRow("Christmas") << QDate(2026, 12, 25) << true;
        QTest::newRow("Saint Stephen") << QDate(2026, 12, 26) << true;
        QTest::newRow("25 April on a Friday") << QDate(2025, 4, 25) << true;
        QTest::newRow("15 August on a Friday") << QDate(2025, 8, 15) << true;
        // Easter 2011 was 24 April, so Easter Monday and the fixed holiday coincide. As with
        // Easter Sunday, one log line is expected.
        QTest::newRow("Easter Monday on 25 April") << QDate(2011, 4, 25) << true;
        // A Friday, so neither the weekend rule nor the date may make it a holiday: the 4 October
        // rule depends on the year.
        QTest::newRow("4 October 2024, before the law") << QDate(2024, 10, 4) << false;
        // In 2026 the day is a Sunday and would prove nothing about the rule; in 2027 it is a
        // Monday.
        QTest::newRow("4 October 2027, a Monday") << QDate(2027, 10, 4) << true;
        QTest::newRow("14 August") << QDate(2025, 8, 14) << false;
    }
    void isHoliday()
    {
        QFETCH(QDate, date);
        QFETCH(bool, holiday);
        // Constructed before the call, so that it sees exactly the lines IsHoliday adds: one for a
        // holiday, none for a working day.
        const LogTail log;
        QCOMPARE(IsHoliday(date), holiday);
        const QStringList expected = holiday
            ? Info({DateToText(date) + QStringLiteral(" is holiday")})
            : QStringList();
        QCOMPARE(log.lines(), expected);
    }

    void workingDay_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("result");
        // The whole expected log in order: one line for each holiday passed over, then a summary
        // with the start date and the result. It therefore also shows which days were examined.
        QTest::addColumn<QStringList>("log");
        const QString next = QStringLiteral(" : first next day not-holiday is ");
        const QString previous = QStringLiteral(" : first previous day not-holiday is ");
        // The search begins with the given date itself, so a working day is its own answer and
        // only the summary line is logged.
        QTest::newRow("next of a Tuesday is itself")
            << true << QDate(2026, 3, 3) << QDate(2026, 3, 3)
            << Info({"03/03/2026" + next + "03/03/2026"});
        QTest::newRow("next of Christmas Eve") << true << QDate(2026, 12, 24) << QDate(2026, 12, 24)
                                               << Info({"24/12/2026" + next + "24/12/2026"});
        // Friday 25 December, Saturday 26 and Sunday 27 are each rejected with a line of their
        // own, and Monday 28 is accepted.
        QTest::newRow("next over Christmas and a Sunday")
            << true << QDate(2026, 12, 25) << QDate(2026, 12, 28)
            << Info({"25/12/2026 is holiday", "26/12/2026 is holiday", "27/12/2026 is holiday",
                     "25/12/2026" + next + "28/12/2026"});
        QTest::newRow("next over a Saturday and 4 October")
            << true << QDate(2026, 10, 3) << QDate(2026, 10, 5)
            << Info({"03/10/2026 is holiday", "04/10/2026 is holiday",
                     "03/10/2026" + next + "05/10/2026"});
        QTest::newRow("previous over Christmas")
            << false << QDate(2026, 12, 27) << QDate(2026, 12, 24)
            << Info({"27/12/2026 is holiday", "26/12/2026 is holiday", "25/12/2026 is holiday",
                     "27/12/2026" + previous + "24/12/2026"});
        // The holiday is a Monday, so the search goes back through Sunday 3 and Saturday 2 to
        // Friday 1 October.
        QTest::newRow("previous of 4 October 2027 over a weekend")
            << false << QDate(2027, 10, 4) << QDate(2027, 10, 1)
            << Info({"04/10/2027 is holiday", "03/10/2027 is holiday", "02/10/2027 is holiday",
                     "04/10/2027" + previous + "01/10/2027"});
        QTest::newRow("previous of a Tuesday is itself")
            << false << QDate(2026, 3, 3) << QDate(2026, 3, 3)
            << Info({"03/03/2026" + previous + "03/03/2026"});
    }
    void workingDay()
    {
        QFETCH(bool, forward);
        QFETCH(QDate, date);
        QFETCH(QDate, result);
        QFETCH(QStringList, log);
        const LogTail tail;
        QCOMPARE(forward ? NextWorkingDay(date) : PreviousWorkingDay(date), result);
        QCOMPARE(tail.lines(), log);
    }

    void deadlineOffset_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("base");
        QTest::addColumn<QDate>("result");
        // Day 60 after 2 March is Friday 1 May. A positive offset that ends on a holiday moves on,
        // here past the weekend to Monday 4 May.
        QTest::newRow("+60 onto 1 May and a weekend")
            << 60 << QDate(2026, 3, 2) << QDate(2026, 5, 4);
        // The 30 days left in July are counted, August is skipped, and the other 30 run from 1 to
        // 30 September.
        QTest::newRow("+60 ending in August") << 60 << QDate(2026, 7, 1) << QDate(2026, 9, 30);
        // Counting back, 19 days lead to 1 September and the remaining 11 run from 31 July down to
        // 21 July.
        QTest::newRow("-30 ending in August") << -30 << QDate(2026, 9, 20) << QDate(2026, 7, 21);
        // A negative offset that ends on a holiday moves further back, not forward: Saturday 26
        // December gives way to Thursday the 24th. A deadline counted backwards thus never ends up
        // later than the count allows.
        QTest::newRow("-2 onto Saint Stephen") << -2 << QDate(2026, 12, 28) << QDate(2026, 12, 24);
        QTest::newRow("-3 over all of August") << -3 << QDate(2026, 9, 3) << QDate(2026, 7, 31);
        // Zero returns the base as it is, even on a Sunday, without looking for a working day.
        QTest::newRow("0 on a Sunday") << 0 << QDate(2026, 3, 1) << QDate(2026, 3, 1);
        // Periods spanning the whole of August are extended by it.
        QTest::newRow("+60 spanning August") << 60 << QDate(2026, 7, 20) << QDate(2026, 10, 19);
        QTest::newRow("-90 spanning August") << -90 << QDate(2026, 10, 15) << QDate(2026, 6, 16);
        QTest::newRow("back onto 25 April 2029") << -10 << QDate(2029, 5, 5) << QDate(2029, 4, 24);
        QTest::newRow("+1 from inside August") << 1 << QDate(2026, 8, 10) << QDate(2026, 9, 1);
        QTest::newRow("-1 from inside August") << -1 << QDate(2026, 8, 10) << QDate(2026, 7, 31);
        QTest::newRow("+1 onto 15 August 2025 skips August")
            << 1 << QDate(2025, 7, 31) << QDate(2025, 9, 1);
        // The wizard's worked examples: a hearing on Friday 20 March 2026, offsets counted back.
        QTest::newRow("wizard -70") << -70 << QDate(2026, 3, 20) << QDate(2026, 1, 9);
        // Forty days back is Sunday 8 February. The search continues backwards over Saturday to
        // Friday the 6th.
        QTest::newRow("wizard -40 onto a Sunday") << -40 << QDate(2026, 3, 20) << QDate(2026, 2, 6);
        QTest::newRow("wizard -20 onto a Saturday")
            << -20 << QDate(2026, 3, 20) << QDate(2026, 2, 27);
        QTest::newRow("wizard -10") << -10 << QDate(2026, 3, 20) << QDate(2026, 3, 10);
        QTest::newRow("wizard 0") << 0 << QDate(2026, 3, 20) << QDate(2026, 3, 20);
        QTest::newRow("wizard chained +20 onto a Sunday")
            << 20 << QDate(2026, 5, 4) << QDate(2026, 5, 25);
    }
    void deadlineOffset()
    {
        QFETCH(int, days);
        QFETCH(QDate, base);
        QFETCH(QDate, result);
        QCOMPARE(AddDeadlineOffset(days, base), result);
    }

    void deadlineOffsetLog_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("base");
        QTest::addColumn<QStringList>("log");
        const QString next = QStringLiteral(" : first next day not-holiday is ");
        const QString previous = QStringLiteral(" : first previous day not-holiday is ");
        QTest::newRow("plus") << 60 << QDate(2026, 3, 2)
                              << Info({"02/03/2026 + 60 = 01/05/2026", "01/05/2026 is holiday",
                                       "02/05/2026 is holiday", "03/05/2026 is holiday",
                                       "01/05/2026" + next + "04/05/2026"});
        // The sign chooses the operator in the text and the number is printed without it, so -3
        // reads "- 3" and not "+ -3".
        QTest::newRow("minus shows the magnitude")
            << -3 << QDate(2026, 9, 3)
            << Info({"03/09/2026 - 3 = 31/07/2026", "31/07/2026" + previous + "31/07/2026"});
        // The logged sum already leaves August out: plain addition of 60 days to 1 July would give
        // 30 August.
        QTest::newRow("shifted is past August")
            << 60 << QDate(2026, 7, 1)
            << Info({"01/07/2026 + 60 = 30/09/2026", "30/09/2026" + next + "30/09/2026"});
        QTest::newRow("back onto 25 April")
            << -10 << QDate(2029, 5, 5)
            << Info({"05/05/2029 - 10 = 25/04/2029", "25/04/2029 is holiday",
                     "25/04/2029" + previous + "24/04/2029"});
        QTest::newRow("zero logs nothing") << 0 << QDate(2026, 3, 1) << QStringList();
    }
    void deadlineOffsetLog()
    {
        QFETCH(int, days);
        QFETCH(QDate, base);
        QFETCH(QStringList, log);
        const LogTail tail;
        // The result is dropped on purpose, since deadlineOffset checks the dates; only the log
        // matters here.
        AddDeadlineOffset(days, base);
        QCOMPARE(tail.lines(), log);
    }

    // Long offsets take a shortcut over whole years; it must land where day-by-day counting does.
    void deadlineOffsetLongPeriods_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("base");
        // The bases are an ordinary day, a leap day, a day inside August and the days on either
        // side of it, where a jump over whole years is most easily off by one.
        for (const QDate &base : {QDate(2026, 3, 2), QDate(2028, 2, 29), QDate(2026, 8, 15),
                                  QDate(2026, 9, 1), QDate(2026, 7, 31)}) {
            // A year without August has 334 days to count, or 335 with a 29 February. From 2 March
            // 2026, 401 days therefore cover one whole year and leave 67.
            for (int days : {401, 1000, -1000, 3653, -3653}) {
                QTest::addRow("%s %+d", qPrintable(base.toString(Qt::ISODate)), days)
                    << days << base;
            }
        }
    }
    void deadlineOffsetLongPeriods()
    {
        QFETCH(int, days);
        QFETCH(QDate, base);
        const QDate shifted = ReferenceShift(base, days);
        // Only the shift is computed independently. The move to a working day uses the program's
        // own functions, which workingDay checks against fixed dates.
        const QDate expected = days > 0 ? NextWorkingDay(shifted) : PreviousWorkingDay(shifted);
        QCOMPARE(AddDeadlineOffset(days, base), expected);
    }

    void addPeriod_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDateTime>("expected");
        // A time with seconds shows that the period changes the date and leaves the time of day
        // alone.
        const QTime t(10, 30, 15);
        auto at = [t](int y, int m, int d) { return QDateTime(QDate(y, m, d), t); };
        QTest::newRow("1m clamps to 29 Feb") << 1 << "m" << at(2024, 1, 31) << at(2024, 2, 29);
        QTest::newRow("-1y from a leap day") << -1 << "y" << at(2024, 2, 29) << at(2023, 2, 28);
        QTest::newRow("1 capital M to a 30-day month")
            << 1 << "M" << at(2026, 3, 31) << at(2026, 4, 30);
        // The month number passes 12 and the day is clamped as well: January 2025 plus 13 months
        // is February 2026, which has no 31st.
        QTest::newRow("13m over a year end") << 13 << "m" << at(2025, 1, 31) << at(2026, 2, 28);
        QTest::newRow("-1m back over a year end")
            << -1 << "m" << at(2026, 1, 15) << at(2025, 12, 15);
        QTest::newRow("1a is a year") << 1 << "a" << at(2026, 3, 10) << at(2027, 3, 10);
        QTest::newRow("2 capital S is two weeks") << 2 << "S" << at(2026, 3, 10) << at(2026, 3, 24);
        QTest::newRow("-1w") << -1 << "w" << at(2026, 3, 10) << at(2026, 3, 3);
        QTest::newRow("10d over a month end") << 10 << "d" << at(2026, 1, 25) << at(2026, 2, 4);
        QTest::newRow("1 capital G") << 1 << "G" << at(2026, 12, 31) << at(2027, 1, 1);
        QTest::newRow("-400d") << -400 << "g" << at(2026, 3, 10) << at(2025, 2, 3);
        // The unit must be exactly one known letter. Longer words, an empty text or a letter with
        // blanks leave the date unchanged, without an error.
        QTest::newRow("whole word") << 3 << "days" << at(2026, 3, 10) << at(2026, 3, 10);
        QTest::newRow("empty unit") << 3 << "" << at(2026, 3, 10) << at(2026, 3, 10);
        QTest::newRow("letter with blanks") << 3 << " d " << at(2026, 3, 10) << at(2026, 3, 10);
        QTest::newRow("unknown letter") << 7 << "x" << at(2026, 3, 10) << at(2026, 3, 10);
        const QTimeZone rome("Europe/Rome");
        // Only 23 hours lie between these two moments, so adding 24 hours would give 11:30:15. In
        // the autumn row the week has 169 hours, and adding 168 would give 09:30:15.
        QTest::newRow("1d over the spring DST change keeps the clock time")
            << 1 << "d" << QDateTime(QDate(2026, 3, 28), t, rome)
            << QDateTime(QDate(2026, 3, 29), t, rome);
        QTest::newRow("1w over the autumn DST change keeps the clock time")
            << 1 << "w" << QDateTime(QDate(2026, 10, 20), t, rome)
            << QDateTime(QDate(2026, 10, 27), t, rome);
    }
    void addPeriod()
    {
        QFETCH(int, count);
        QFETCH(QString, unit);
        QFETCH(QDateTime, date);
        QFETCH(QDateTime, expected);
        const LogTail tail;
        QCOMPARE(AddPeriod(count, unit, date), expected);
        // The overload for plain dates must agree with the one for moments, so both are run on
        // each row.
        QCOMPARE(AddPeriod(count, unit, date.date()), expected.date());
        QCOMPARE(tail.lines(), QStringList());
    }

    // Only years 1 to 9999 write as date text and read back: a period that leaves them is a
    // conversion error, for every unit and whatever the count (counts that overflow included).
    void addPeriodRange_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("expected"); // null: the conversion error
        const int most = std::numeric_limits<int>::max();
        const int least = std::numeric_limits<int>::min();
        const QDate lastDay(9999, 12, 31), firstDay(1, 1, 1), today(2026, 3, 10);
        QTest::newRow("1d onto the last day") << 1 << "d" << QDate(9999, 12, 30) << lastDay;
        QTest::newRow("1d past the last day") << 1 << "d" << lastDay << QDate();
        QTest::newRow("-1d onto the first day") << -1 << "g" << QDate(1, 1, 2) << firstDay;
        QTest::newRow("-1d before the first day") << -1 << "d" << firstDay << QDate();
        QTest::newRow("1w onto the last day") << 1 << "w" << QDate(9999, 12, 24) << lastDay;
        QTest::newRow("1w past the last day") << 1 << "S" << QDate(9999, 12, 25) << QDate();
        QTest::newRow("-1w onto the first day") << -1 << "w" << QDate(1, 1, 8) << firstDay;
        QTest::newRow("-1w before the first day") << -1 << "w" << QDate(1, 1, 7) << QDate();
        QTest::newRow("1m onto the last month")
            << 1 << "m" << QDate(9999, 11, 30) << QDate(9999, 12, 30);
        // Moving to January 10000 is an error even though the day exists there; the result is not
        // held back at the last valid day.
        QTest::newRow("1m past the last month") << 1 << "M" << QDate(9999, 12, 1) << QDate();
        QTest::newRow("-1m onto the first month")
            << -1 << "m" << QDate(1, 2, 28) << QDate(1, 1, 28);
        QTest::newRow("-1m before the first month") << -1 << "m" << QDate(1, 1, 31) << QDate();
        QTest::newRow("7973y onto year 9999") << 7973 << "y" << today << QDate(9999, 3, 10);
        QTest::newRow("7974y past year 9999") << 7974 << "y" << today << QDate();
        QTest::newRow("8000y") << 8000 << "a" << today << QDate();
        QTest::newRow("-2025y onto year 1") << -2025 << "y" << today << QDate(1, 3, 10);
        // 2026 less 2026 is year 0, which QDate does not have, so this must fail and not slip into
        // the year before year 1.
        QTest::newRow("-2026y before year 1") << -2026 << "y" << today << QDate();
        QTest::newRow("-3000y") << -3000 << "Y" << today << QDate();
        // From March 2026, 7973 years make 95676 months and lead to March 9999; 9 more reach
        // December, the last month allowed.
        QTest::newRow("95685m onto the last month") << 95685 << "m" << today << QDate(9999, 12, 10);
        QTest::newRow("95686m past the last month") << 95686 << "m" << today << QDate();
        // Turning such counts into days or months multiplies them by 7 or 12, which does not fit
        // an int. A wrapped product could land on a valid date, so the error must come instead.
        for (const char *unit : {"d", "w", "m", "y"}) {
            QTest::addRow("most int %s", unit) << most << unit << today << QDate();
            QTest::addRow("least int %s", unit) << least << unit << today << QDate();
        }
        QTest::newRow("unknown unit never fails") << most << "x" << lastDay << lastDay;
    }
    void addPeriodRange()
    {
        QFETCH(int, count);
        QFETCH(QString, unit);
        QFETCH(QDate, date);
        QFETCH(QDate, expected);
        const QDateTime moment(date, QTime(10, 30), QTimeZone("Europe/Rome"));
        if (expected.isNull()) {
            // Both overloads must throw, so that neither can hand on a date outside the range.
            QVERIFY_THROWS_EXCEPTION(EConvertError, AddPeriod(count, unit, date));
            QVERIFY_THROWS_EXCEPTION(EConvertError, AddPeriod(count, unit, moment));
        } else {
            QCOMPARE(AddPeriod(count, unit, date), expected);
            QCOMPARE(AddPeriod(count, unit, moment),
                     QDateTime(expected, QTime(10, 30), QTimeZone("Europe/Rome")));
            // An accepted result must survive being written and read, including years that need
            // padding, such as year 1 as 0001.
            QCOMPARE(StrToDate(DateToText(expected)), expected);
        }
    }
};

// Runs the test slots in declaration order without a graphical application. The moc include after
// it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_Calendar.moc"
