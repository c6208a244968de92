// Recurrence codes as the task popup reads and writes them.
#include "dates/RecurrenceHelper.h"
#include "dates/StringHelper.h"

#include <QLocale>
#include <QTest>

// Checks the two directions between a recurrence code such as "2w" and its parts, and between a
// unit letter and its position in the popup's list. Parsing is lenient about the letter but strict
// about the start of the code, so accepted and refused codes have separate tables. A last test
// chains all four functions, from index to letter to code and back.
class TestRecurrence : public QObject
{
    Q_OBJECT

private slots:
    // The locale matters to the formatting rows: it decides the decimal comma in "2,5d".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    // The expected rule is a run of leading digits followed by one character that names the unit.
    // An unknown character means days, and what follows it is not read.
    void parse_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<QChar>("type");
        QTest::newRow("empty") << "" << 1 << QChar('d');
        // Without a character after the digits the whole code is dropped, so the count is 1 and
        // not 7.
        QTest::newRow("digits only are ignored") << "7" << 1 << QChar('d');
        // Too large for an int, yet no error: with no letter present the number does not matter.
        // Compare "beyond 32 bits" among the errors.
        QTest::newRow("digits only, beyond 32 bits") << "99999999999" << 1 << QChar('d');
        // A count of zero is raised to 1, so a parsed recurrence moves on by at least one unit.
        QTest::newRow("zero count") << "0d" << 1 << QChar('d');
        QTest::newRow("zero count keeps the unit") << "0w" << 1 << QChar('w');
        QTest::newRow("months") << "12m" << 12 << QChar('m');
        QTest::newRow("weeks") << "2w" << 2 << QChar('w');
        QTest::newRow("years") << "1y" << 1 << QChar('y');
        // The Italian letter is returned as written and not turned into 'y'. Code that switches on
        // the type must therefore handle both letters.
        QTest::newRow("Italian years") << "1a" << 1 << QChar('a');
        QTest::newRow("Italian days") << "5g" << 5 << QChar('g');
        // Case matters. The count is kept and only the unit falls back to days.
        QTest::newRow("capital is outside the set") << "3X" << 3 << QChar('d');
        QTest::newRow("capital W is outside the set") << "2W" << 2 << QChar('d');
        QTest::newRow("unknown letter") << "3x" << 3 << QChar('d');
        QTest::newRow("Italian weeks letter is not a code letter") << "2s" << 2 << QChar('d');
        QTest::newRow("rest after the letter ignored") << "2w5y" << 2 << QChar('w');
        QTest::newRow("leading zeros") << "007d" << 7 << QChar('d');
        QTest::newRow("largest count") << "2147483647m" << 2147483647 << QChar('m');
        // The blank is the character right after the digits, so it is taken as an unknown unit and
        // the 'w' is not reached.
        QTest::newRow("blank after digits") << "3 w" << 3 << QChar('d');
    }
    void parse()
    {
        QFETCH(QString, code);
        QFETCH(int, value);
        QFETCH(QChar, type);
        const TRecurrence r = ParseRecurrence(code);
        QCOMPARE(r.aValue, value);
        QCOMPARE(r.aType, type);
    }

    // A code that is not empty must begin with a digit; a sign, a blank or a letter in front
    // raises EConvertError.
    void parseErrors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("letter alone") << "w";
        QTest::newRow("letter first") << "w2";
        QTest::newRow("minus sign") << "-3d";
        QTest::newRow("leading blank") << " 2w";
        // One more than the largest int, which the parse table accepts as "2147483647m".
        QTest::newRow("beyond 32 bits") << "2147483648d";
    }
    void parseErrors()
    {
        QFETCH(QString, code);
        QVERIFY_THROWS_EXCEPTION(EConvertError, ParseRecurrence(code));
    }

    // Two letters can share an index, 'd' with 'g' and 'y' with 'a', so the index does not tell
    // which language the letter came from. Anything unknown gives 0, the entry for days.
    void typeToIndex_data()
    {
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<int>("index");
        QTest::newRow("d") << QChar('d') << 0;
        QTest::newRow("g") << QChar('g') << 0;
        QTest::newRow("w") << QChar('w') << 1;
        QTest::newRow("m") << QChar('m') << 2;
        QTest::newRow("y") << QChar('y') << 3;
        QTest::newRow("a") << QChar('a') << 3;
        QTest::newRow("s is outside the set") << QChar('s') << 0;
        QTest::newRow("capital W is outside the set") << QChar('W') << 0;
        QTest::newRow("capital Y is outside the set") << QChar('Y') << 0;
        QTest::newRow("null") << QChar() << 0;
    }
    void typeToIndex()
    {
        QFETCH(QChar, letter);
        QFETCH(int, index);
        QCOMPARE(RecurrenceTypeToIndex(letter), index);
    }

    // Indexes outside 0 to 3, such as the -1 of a list with no selection, give days and not an
    // error.
    void indexToType_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QChar>("letter");
        QTest::newRow("no selection") << -1 << QChar('d');
        QTest::newRow("0") << 0 << QChar('d');
        QTest::newRow("1") << 1 << QChar('w');
        QTest::newRow("2") << 2 << QChar('m');
        QTest::newRow("3") << 3 << QChar('y');
        QTest::newRow("4") << 4 << QChar('d');
    }
    void indexToType()
    {
        QFETCH(int, index);
        QFETCH(QChar, letter);
        QCOMPARE(IndexToRecurrenceType(index), letter);
    }

    // The letter is checked on writing too: an unknown one becomes 'd', while the Italian ones are
    // kept.
    void format_data()
    {
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<double>("count");
        QTest::addColumn<QString>("code");
        QTest::newRow("2w") << QChar('w') << 2.0 << "2w";
        QTest::newRow("365y") << QChar('y') << 365.0 << "365y";
        // A thousands separator would break the code when read back, since parsing stops at the
        // first character that is not a digit.
        QTest::newRow("no group separator") << QChar('d') << 1000.0 << "1000d";
        QTest::newRow("letter outside the set") << QChar('x') << 3.0 << "3d";
        QTest::newRow("capital outside the set") << QChar('M') << 1.0 << "1d";
        QTest::newRow("Italian letter kept") << QChar('g') << 5.0 << "5g";
        QTest::newRow("fraction in the locale's form") << QChar('d') << 2.5 << "2,5d";
    }
    void format()
    {
        QFETCH(QChar, letter);
        QFETCH(double, count);
        QFETCH(QString, code);
        QCOMPARE(FormatRecurrence(letter, count), code);
    }

    // What the popup writes, it reads back the same.
    void popupRoundTrip()
    {
        for (int index = 0; index < 4; ++index) {
            for (int count : {1, 2, 30, 365}) {
                const QString code = FormatRecurrence(IndexToRecurrenceType(index), count);
                const TRecurrence r = ParseRecurrence(code);
                QCOMPARE(r.aValue, count);
                // The index is compared and not the letter, because the index is what the popup
                // selects.
                QCOMPARE(RecurrenceTypeToIndex(r.aType), index);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestRecurrence)
#include "tst_Recurrence.moc"
