// Date text in the locale's short form: writing, strict reading, the fallback to now.
#include "dates/Clock.h"
#include "dates/StringHelper.h"

#include <QLocale>
#include <QTest>

namespace {

// Gives day before month with slashes. The US locale shares the separator but swaps the fields,
// and the German one shares the order but uses dots, so each pair differs in one respect.
QLocale Italian()
{
    return QLocale(QLocale::Italian, QLocale::Italy);
}
QLocale US()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}
QLocale German()
{
    return QLocale(QLocale::German, QLocale::Germany);
}

} // namespace

// Checks writing and reading of dates against the default locale, which belongs to the whole
// process. Tests set it themselves before calling the functions, and cleanup puts back Italian and
// the real clock.
class TestDateText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(Italian()); }

    // Runs after every data row, also when a check has failed and left the test early, so a
    // changed locale or a pinned clock cannot reach the next row.
    void cleanup()
    {
        QLocale::setDefault(Italian());
        SetClockForTesting({});
    }

    void shortDateFormat_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("format");
        // The locale's own pattern is normalised: day and month always get two digits and the year
        // four, while the order and the separator are kept.
        QTest::newRow("Italian dd/MM/yy") << Italian() << "dd/MM/yyyy";
        QTest::newRow("US M/d/yy") << US() << "MM/dd/yyyy";
        QTest::newRow("German dd.MM.yy") << German() << "dd.MM.yyyy";
        // A pattern with month names cannot be written in digits only, so the day-first form with
        // slashes is expected instead.
        QTest::newRow("C, month names") << QLocale::c() << "dd/MM/yyyy";
        QTest::newRow("Swedish ISO order")
            << QLocale(QLocale::Swedish, QLocale::Sweden) << "yyyy-MM-dd";
        // Only the separators between the fields remain; the blanks and the final dot are dropped.
        QTest::newRow("Hungarian, blanks and trailing dot")
            << QLocale(QLocale::Hungarian, QLocale::Hungary) << "yyyy.MM.dd";
        QTest::newRow("Arabic, bidi marks")
            << QLocale(QLocale::Arabic, QLocale::Egypt) << "dd/MM/yyyy";
    }
    void shortDateFormat()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, format);
        QLocale::setDefault(locale);
        QCOMPARE(ShortDateFormat(), format);
    }

    // Rows switch locales back and forth, so a stale cached format shows up as a wrong date.
    void roundTrip_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        // Day and month are both below 13 on purpose. With a format left over from the US locale,
        // "05/04/2026" would still read without an error, but as 4 May.
        QTest::newRow("Italian") << Italian() << QDate(2026, 4, 5) << "05/04/2026";
        QTest::newRow("US") << US() << QDate(2026, 4, 5) << "04/05/2026";
        QTest::newRow("German") << German() << QDate(2026, 4, 5) << "05.04.2026";
        QTest::newRow("Italian again") << Italian() << QDate(2026, 12, 31) << "31/12/2026";
        QTest::newRow("US, leap day") << US() << QDate(2024, 2, 29) << "02/29/2024";
        QTest::newRow("Italian, year padded") << Italian() << QDate(99, 1, 2) << "02/01/0099";
        QTest::newRow("German, last year") << German() << QDate(9999, 12, 31) << "31.12.9999";
        QTest::newRow("C locale") << QLocale::c() << QDate(2026, 8, 15) << "15/08/2026";
    }
    void roundTrip()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QLocale::setDefault(locale);
        QCOMPARE(DateToText(date), text);
        QCOMPARE(StrToDate(text), date);
        QVERIFY(IsValidDateText(text));
    }

    void shortFieldsAccepted_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // Reading accepts one digit for day or month although writing always pads them, so these
        // texts would not come back in the same form.
        QTest::newRow("Italian d/M") << Italian() << "5/4/2026" << QDate(2026, 4, 5);
        QTest::newRow("Italian d/MM") << Italian() << "5/04/2026" << QDate(2026, 4, 5);
        QTest::newRow("US M/d") << US() << "4/5/2026" << QDate(2026, 4, 5);
        QTest::newRow("German d.M") << German() << "1.2.2026" << QDate(2026, 2, 1);
    }
    void shortFieldsAccepted()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QLocale::setDefault(locale);
        QCOMPARE(StrToDate(text), date);
    }

    void invalidText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << Italian() << "";
        QTest::newRow("31 February") << Italian() << "31/02/2026";
        QTest::newRow("29 February, common year") << Italian() << "29/02/2025";
        QTest::newRow("month 13") << Italian() << "05/13/2026";
        QTest::newRow("day 0") << Italian() << "00/04/2026";
        QTest::newRow("year 0") << Italian() << "05/04/0000";
        // The year needs exactly four digits, so no century is ever guessed.
        QTest::newRow("two-digit year") << Italian() << "05/04/26";
        QTest::newRow("five-digit year") << Italian() << "05/04/20261";
        QTest::newRow("three-digit day") << Italian() << "005/04/2026";
        QTest::newRow("no year") << Italian() << "05/04";
        QTest::newRow("trailing separator") << Italian() << "05/04/2026/";
        QTest::newRow("leading blank") << Italian() << " 05/04/2026";
        QTest::newRow("trailing blank") << Italian() << "05/04/2026 ";
        QTest::newRow("with a time") << Italian() << "05/04/2026 10:00";
        QTest::newRow("other separator") << Italian() << "05-04-2026";
        QTest::newRow("German text in Italian") << Italian() << "05.04.2026";
        QTest::newRow("sign") << Italian() << "+5/04/2026";
        // A general Unicode digit test such as QChar::isDigit accepts these characters, so the
        // reader has to limit itself to ASCII digits.
        QTest::newRow("non-ASCII digits") << Italian() << QString::fromUtf8("٠٥/٠٤/٢٠٢٦");
        // Read as month first, this has month 13. It must fail and not be retried with the fields
        // swapped.
        QTest::newRow("Italian order in US") << US() << "13/05/2026";
        QTest::newRow("US text in German") << German() << "04/05/2026";
    }
    void invalidText()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QLocale::setDefault(locale);
        const QDateTime now(QDate(2026, 3, 17), QTime(9, 41, 7));
        // With the clock pinned, the fallback of StrToDateOrNow can be compared exactly, down to
        // the second.
        SetClockForTesting([now] { return now; });

        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToDate(text));
        QVERIFY(!IsValidDateText(text));
        QCOMPARE(StrToDateOrNow(text), now);
        // Starts from a valid date that no row contains, to show that a failed TryStrToDate leaves
        // the caller's variable alone.
        QDate untouched(2000, 1, 1);
        QVERIFY(!TryStrToDate(text, untouched));
        QCOMPARE(untouched, QDate(2000, 1, 1));
    }

    void conversionErrorNamesTheText()
    {
        // Caught by hand because the message is needed: it must quote the rejected text so that
        // the user can find it.
        try {
            StrToDate(QStringLiteral("31/02/2026"));
            QFAIL("no conversion error");
        } catch (const EConvertError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("31/02/2026")), qPrintable(e.message()));
        }
    }

    void strToDateOrNowGivesMidnight()
    {
        // A valid date carries no time, so the result is the start of that day; the current time
        // is used only in the fallback.
        QCOMPARE(StrToDateOrNow(QStringLiteral("05/04/2026")),
                 QDateTime(QDate(2026, 4, 5), QTime(0, 0)));
    }

    // The fallback is the real current moment when no clock is pinned.
    void strToDateOrNowUnpinnedIsToday()
    {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime result = StrToDateOrNow(QStringLiteral("31/02/2026"));
        // The result must lie between two readings of the clock. The second of slack below allows
        // for a result without milliseconds.
        QVERIFY(result >= before.addSecs(-1) && result <= QDateTime::currentDateTime());
        QCOMPARE(DateToText(result.date()), DateToText(QDate::currentDate()));
    }

    // Writing an invalid date gives an empty text and no error. Reading that text back does throw,
    // as the empty row of invalidText shows.
    void invalidDateHasNoText() { QCOMPARE(DateToText(QDate()), QString()); }

    void rightText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        // A count beyond the length returns the whole text, without padding.
        QTest::newRow("longer than text") << "abc" << 5 << "abc";
        QTest::newRow("last two") << "abcdef" << 2 << "ef";
        QTest::newRow("exact length") << "abc" << 3 << "abc";
        QTest::newRow("zero") << "abc" << 0 << "";
        // QString::right returns the whole text for a negative count, so this case needs its own
        // handling to give an empty one.
        QTest::newRow("negative") << "abc" << -1 << "";
        QTest::newRow("empty text") << "" << 3 << "";
    }
    void rightText()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(RightText(text, count), expected);
    }
};

QTEST_GUILESS_MAIN(TestDateText)
#include "tst_DateText.moc"
