// The task record: identifiers, construction, the file line in both directions, date values and
// the six orderings.
#include "dates/StringHelper.h"
#include "model/TaskIdentity.h"
#include "model/TaskList.h"
#include "model/TaskModel.h"
#include "settings/LangHelper.h"
#include "tests/model/ModelTestSupport.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

namespace {
// Used both as the pinned time and as the expected value for texts that give no usable date. The
// 10:00 matters as much as the day: a value that fell back to midnight instead of the current time
// would not compare equal.
const QDateTime kNow(QDate(2026, 4, 5), QTime(10, 0));

// A random text from the characters that break naive line formats.
QString RandomText(QRandomGenerator &rng, int maxLength)
{
    // Each entry is a whole character or pair of quotes, so an emoji, which takes two UTF-16
    // units, is never cut in half. No line break is among them; randomTasksSurviveTheLine relies
    // on that for the fields it assigns directly.
    static const QStringList pieces = {
        QStringLiteral("a"),  QStringLiteral("Z"),    QStringLiteral(" "), QStringLiteral("\t"),
        QStringLiteral("\""), QStringLiteral("\"\""), QStringLiteral(";"), QStringLiteral("ì"),
        QStringLiteral("é"),  QStringLiteral("ß"),    QStringLiteral("😀"), QStringLiteral("🟥"),
        QStringLiteral("'"),  QStringLiteral("\\"),   QStringLiteral("7"), QStringLiteral("/"),
    };
    QString text;
    // The upper limit of bounded() is exclusive, hence the + 1: a maxLength of 6 gives 0 to 6
    // pieces, so the text may be empty. The length counts pieces, not QChars.
    const int length = rng.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i)
        text += pieces.at(rng.bounded(pieces.size()));
    return text;
}
} // namespace

// Checks the task record from the outside: each data-driven test pairs a "_data" slot, which fills
// the rows, with the slot of the same name, which Qt Test runs once per row. The reading tests go
// from line to fields, the writing tests from fields to line, and the random test joins the two.
// Tests that depend on the current time pin the clock themselves, while locale and messages are
// set once for all of them.
class TestTaskModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test. The default locale holds for the whole
    // process, so the tests that follow share it; their expected dates are written day first.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
    }

    void identifiersCountFromOne()
    {
        // The counter is shared by the whole process, so it has to be reset here for the numbers
        // below to hold whichever tests ran before.
        ResetTaskIDsForTesting();
        QCOMPARE(TTaskItem::Create(1, QStringLiteral("a"), {}, QDate(2026, 4, 5), QDate())
                     .InternalID,
                 1);
        // Every line read takes one, valid or not.
        QVERIFY(!TTaskItem::FromLine(QString()).IsValid());
        QVERIFY(TTaskItem::FromLine(QStringLiteral("1\tb\t05/04/2026")).IsValid());
        QCOMPARE(NewTaskID(), 4);
    }

    // clang-format off
    void createFormatsDates_data()
    {
        // Dates are passed as day numbers counted from 30/12/1899, with the time of day as the
        // fraction: 46117 is 05/04/2026, and 46110.5 is noon on 29/03/2026.
        QTest::addColumn<double>("due");
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("dueText");
        QTest::addColumn<QString>("startText");
        QTest::newRow("no start") << 46117.0 << kNoStartDate << "05/04/2026" << "";
        // Everything at or below kNoStartDate means no start, not just the exact value. Zero lies
        // above it and is a real day, so it cannot serve as a test for "no date".
        QTest::newRow("below no start") << 46117.0 << kNoStartDate - 5 << "05/04/2026" << "";
        QTest::newRow("day zero") << 46117.0 << 0.0 << "05/04/2026" << "30/12/1899";
        QTest::newRow("first day after none") << 46117.0 << kNoStartDate + 1 << "05/04/2026" << "01/01/0001";
        QTest::newRow("time fraction dropped") << 46117.75 << 46110.5 << "05/04/2026" << "29/03/2026";
    }
    // clang-format on
    void createFormatsDates()
    {
        QFETCH(double, due);
        QFETCH(double, start);
        // The recurrence comes before the two dates in this call. The dates are doubles here,
        // where other tests pass QDate values.
        const TTaskItem task = TTaskItem::Create(5, QStringLiteral("Udienza"), QStringLiteral("1m"),
                                                 due, start);
        QCOMPARE(task.DueDate, Fetch<QString>("dueText"));
        QCOMPARE(task.StartDate, Fetch<QString>("startText"));
        QCOMPARE(task.ImageIndex, 5);
        QCOMPARE(task.Recurring, QStringLiteral("1m"));
        QVERIFY(task.IsValid());
    }

    void titlesAreOneLine()
    {
        TTaskItem task;
        // The pair \r\n must become one space, not two, while a lone \n or \r becomes one space
        // each.
        task.SetTitle(QStringLiteral("first\r\nsecond\nthird\rfourth"));
        QCOMPARE(task.Title, QStringLiteral("first second third fourth"));
        // Create has to clean the title just as SetTitle does, since a line break left in a title
        // would split the task over two lines of the file.
        const TTaskItem created = TTaskItem::Create(1, QStringLiteral("a\nb"), {},
                                                    QDate(2026, 4, 5), QDate());
        QCOMPARE(created.Title, QStringLiteral("a b"));
    }

    // clang-format off
    void fromLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("colour");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("recurring");
        QTest::newRow("two empty fields") << "3\tTitle\t05/04/2026\t\t" << true << 3 << "Title" << "05/04/2026" << "" << "";
        QTest::newRow("all five") << "9\tT\t05/04/2026\t01/04/2026\t2w" << true << 9 << "T" << "05/04/2026" << "01/04/2026" << "2w";
        // Three fields are the least a line needs. The due date "D" shows that validity asks for a
        // text there, not for a real date.
        QTest::newRow("three fields") << "0\tT\tD" << true << 0 << "T" << "D" << "" << "";
        QTest::newRow("extra fields ignored") << "1\tT\tD\tS\tR\tx\ty" << true << 1 << "T" << "D" << "S" << "R";
        // A colour that cannot be read as a number becomes 1 and does not make the line invalid; a
        // negative number is kept as it is.
        QTest::newRow("colour not a number") << "red\tT\tD" << true << 1 << "T" << "D" << "" << "";
        QTest::newRow("negative colour kept") << "-2\tT\tD" << true << -2 << "T" << "D" << "" << "";
        QTest::newRow("empty line") << "" << false << 1 << "" << "" << "" << "";
        // With fewer than three fields nothing is taken over: even the title "T" is dropped and
        // the task keeps its defaults, colour 1 among them.
        QTest::newRow("two fields") << "1\tT" << false << 1 << "" << "" << "" << "";
        // Here there are enough fields, so they are all filled in, colour 2 included, and only the
        // empty title makes the task invalid. Callers therefore cannot take filled fields as a
        // sign of a valid task.
        QTest::newRow("empty title") << "2\t\t05/04/2026" << false << 2 << "" << "05/04/2026" << "" << "";
        QTest::newRow("empty due") << "2\tT\t\t05/04/2026" << false << 2 << "T" << "" << "05/04/2026" << "";
        QTest::newRow("blanks kept") << " 1\t T \t D " << true << 1 << " T " << " D " << "" << "";
        QTest::newRow("trailing tab adds a field") << "1\tT\tD\t" << true << 1 << "T" << "D" << "" << "";
        // Inside quotes a tab belongs to the text and a doubled quote stands for one, so the field
        // reads as a, tab, b, quote, c.
        QTest::newRow("quoted title with tab and quote")
            << "1\t\"a\tb\"\"c\"\tD\tS" << true << 1 << "a\tb\"c" << "D" << "S" << "";
        // The closing quote ends the field, and what follows it counts as the next one. So " rest"
        // lands in the due date and 05/04/2026 moves on to the start date; the task is still valid
        // because title and due date are not empty.
        QTest::newRow("text after closing quote shifts fields")
            << "1\t\"Quoted\" rest\t05/04/2026\t\t" << true << 1 << "Quoted" << " rest" << "05/04/2026" << "";
        // The open quote swallows both later tabs, leaving two fields in all, which is below the
        // minimum of three.
        QTest::newRow("unterminated quote runs to the end")
            << "1\t\"open\tD\tS" << false << 1 << "" << "" << "" << "";
        QTest::newRow("quote inside a field is plain") << "1\tsay \"hi\"\tD" << true << 1 << "say \"hi\"" << "D" << "" << "";
    }
    // clang-format on
    void fromLine()
    {
        QFETCH(QString, line);
        const TTaskItem task = TTaskItem::FromLine(line);
        QCOMPARE(task.IsValid(), Fetch<bool>("valid"));
        QCOMPARE(task.ImageIndex, Fetch<int>("colour"));
        QCOMPARE(task.Title, Fetch<QString>("title"));
        QCOMPARE(task.DueDate, Fetch<QString>("due"));
        QCOMPARE(task.StartDate, Fetch<QString>("start"));
        QCOMPARE(task.Recurring, Fetch<QString>("recurring"));
    }

    // clang-format off
    void toLine_data()
    {
        // Colour 4 and the due date are fixed in the test. Empty start and recurrence still get
        // their tabs, so the line has five fields.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain, empty fields") << "Udienza Forlì" << "" << "4\tUdienza Forlì\t05/04/2026\t\t";
        QTest::newRow("with start") << "T" << "01/04/2026" << "4\tT\t05/04/2026\t01/04/2026\t";
        // Quotes are special to the reader only at the start of a field, so a title that merely
        // contains them is written without quoting.
        QTest::newRow("inner quote stays plain") << "say \"hi\"" << "" << "4\tsay \"hi\"\t05/04/2026\t\t";
        // The title "x" y starts with a quote, so the whole field is wrapped in quotes and each
        // quote inside is doubled. Unwrapped, it would be read back as x, with the rest pushed
        // into the next field.
        QTest::newRow("leading quote is quoted") << "\"x\" y" << "" << "4\t\"\"\"x\"\" y\"\t05/04/2026\t\t";
        QTest::newRow("tab is quoted") << "a\tb" << "" << "4\t\"a\tb\"\t05/04/2026\t\t";
        QTest::newRow("line break becomes a space") << "a\r\nb" << "" << "4\ta b\t05/04/2026\t\t";
    }
    // clang-format on
    void toLine()
    {
        TTaskItem task = MakeTask(Fetch<QString>("title"), QStringLiteral("05/04/2026"),
                                  Fetch<QString>("start"), 4);
        QCOMPARE(task.ToLine(), Fetch<QString>("line"));
    }

    // Whatever the user typed (on one line) reads back unchanged.
    void randomTasksSurviveTheLine()
    {
        // The fixed seed makes every run draw the same tasks, so a failure can be repeated.
        // Adding, removing or reordering a draw in the loop changes all the tasks after it.
        QRandomGenerator rng(20260405);
        for (int i = 0; i < 2000; ++i) {
            // The colours run from -3 to 8, as the upper limit is exclusive; negative ones must
            // survive too.
            TTaskItem task = MakeTask(QString(), QString(), QString(), rng.bounded(-3, 9));
            task.SetTitle(RandomText(rng, 12) + u'x'); // a title is never empty in a valid task
            // The added 1 keeps the due date from being empty, as a valid task needs one. Start
            // and recurrence get no such ending and may be empty.
            task.DueDate = RandomText(rng, 6) + u'1';
            task.StartDate = RandomText(rng, 6);
            task.Recurring = RandomText(rng, 4);
            // About half the tasks carry an identity, so lines of five and of six fields are both
            // covered.
            if (rng.bounded(2))
                task.StableID = NewStableID();
            const QString line = task.ToLine();
            QVERIFY(!line.contains(u'\n') && !line.contains(u'\r'));
            const TTaskItem back = TTaskItem::FromLine(line);
            // The task read back has taken an InternalID of its own, so the comparison is of
            // content and not of that handle.
            if (!SameContent(task, back))
                QFAIL(qPrintable(QStringLiteral("line does not read back: ") + line));
        }
    }

    // The sixth field is the task's StableID when it is exactly 32 lowercase hex digits.
    // clang-format off
    void stableIDField_data()
    {
        QTest::addColumn<QString>("sixth");
        QTest::addColumn<bool>("taken");
        QTest::newRow("32 lowercase hex") << "0123456789abcdef0123456789abcdef" << true;
        QTest::newRow("capitals") << "0123456789ABCDEF0123456789ABCDEF" << false;
        QTest::newRow("31 digits") << "0123456789abcdef0123456789abcde" << false;
        QTest::newRow("33 digits") << "0123456789abcdef0123456789abcdef0" << false;
        QTest::newRow("not hex") << "0123456789abcdef0123456789abcdeg" << false;
        // The quotes are removed before the form is checked, so this one counts as 32 digits. The
        // blank in the next row is not trimmed and makes 33 characters.
        QTest::newRow("quoted") << "\"0123456789abcdef0123456789abcdef\"" << true;
        QTest::newRow("blank after") << "0123456789abcdef0123456789abcdef " << false;
        QTest::newRow("empty") << "" << false;
    }
    // clang-format on
    void stableIDField()
    {
        QFETCH(QString, sixth);
        QFETCH(bool, taken);
        // All five fields are filled and none needs quoting, so writing the task back must give
        // exactly this text when the sixth field is refused.
        const QString five = QStringLiteral("2\tTitle\t05/04/2026\t01/04/2026\t1m");
        const TTaskItem task = TTaskItem::FromLine(five + u'\t' + sixth);
        QCOMPARE(task.Recurring, QStringLiteral("1m"));
        QCOMPARE(task.StableID,
                 taken ? QStringLiteral("0123456789abcdef0123456789abcdef") : QString());
        // Written back as the sixth field (unquoted), or not at all.
        QCOMPARE(task.ToLine(), taken ? five + u'\t' + task.StableID : five);
        // A seventh field after a valid one changes nothing.
        QCOMPARE(TTaskItem::FromLine(five + u'\t' + sixth + QStringLiteral("\tmore")).StableID,
                 task.StableID);
    }

    void newTasksGetNewStableIDs()
    {
        // The two tasks are created from the same values, so nothing but the generated identity
        // can tell their contents apart.
        const TTaskItem a = TTaskItem::Create(1, QStringLiteral("a"), {}, QDate(2026, 4, 5), {});
        const TTaskItem b = TTaskItem::Create(1, QStringLiteral("a"), {}, QDate(2026, 4, 5), {});
        QVERIFY(IsStableID(a.StableID));
        QVERIFY(IsStableID(b.StableID));
        QVERIFY(a.StableID != b.StableID);
        QVERIFY(a.ToLine().endsWith(u'\t' + a.StableID));
        // The identity is part of the task's value.
        TTaskItem c = a;
        // The copy has the same InternalID and fields as a, so the inequality below can come only
        // from the StableID.
        c.StableID = b.StableID;
        QVERIFY(c != a);
    }

    // Missing identities are given; a second task with an identity seen earlier gets a new one.
    void assignMissingStableIDs()
    {
        const QString id = NewStableID();
        // After the date come an empty start and an empty recurrence, so whatever is appended to
        // this text becomes the sixth field.
        const QString tail = QStringLiteral("\t05/04/2026\t\t\t");
        TTaskList list;
        for (const QString &line :
             {QStringLiteral("1\tkept") + tail + id, QStringLiteral("1\tnone\t05/04/2026\t\t"),
              QStringLiteral("1\tcopy") + tail + id,
              QStringLiteral("1\tbad") + tail + QStringLiteral("xyz")})
            list.Add(TTaskItem::FromLine(line));
        // The three are the task without an identity, the second one carrying id, and the one
        // whose "xyz" was not accepted as an identity when the line was read. The first holder of
        // id comes earlier in the list and keeps it.
        QCOMPARE(AssignMissingStableIDs(list), 3);
        QCOMPARE(list.At(0).StableID, id);
        QStringList ids;
        for (int i = 0; i < list.Count(); ++i) {
            QVERIFY(IsStableID(list.At(i).StableID));
            ids << list.At(i).StableID;
        }
        // If two tasks shared an identity, this would shorten the list below four.
        ids.removeDuplicates();
        QCOMPARE(ids.size(), 4);
        // A second pass finds nothing to do, so it can be repeated without giving tasks new
        // identities.
        QCOMPARE(AssignMissingStableIDs(list), 0);
        // Every task with a valid identity, one of them a copy: the copy alone gets a new one.
        list.Add(TTaskItem::FromLine(QStringLiteral("1\tcopy again") + tail + id));
        QCOMPARE(AssignMissingStableIDs(list), 1);
        QCOMPARE(list.At(0).StableID, id);
        QVERIFY(IsStableID(list.At(4).StableID));
        QVERIFY(list.At(4).StableID != id);
    }

    void taskDateValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("value");
        QTest::newRow("date") << "31/01/2026" << QDateTime(QDate(2026, 1, 31), QTime(0, 0));
        QTest::newRow("date and time")
            << "31/01/2026 14:30" << QDateTime(QDate(2026, 1, 31), QTime(14, 30));
        QTest::newRow("date and seconds")
            << "31/01/2026 14:30:15" << QDateTime(QDate(2026, 1, 31), QTime(14, 30, 15));
        // From here on the text gives no usable value and the current time is returned instead.
        // That goes for a good date with a bad time too: the date part is not kept on its own.
        QTest::newRow("empty") << "" << kNow;
        QTest::newRow("no such day") << "31/02/2026" << kNow;
        QTest::newRow("words") << "tomorrow" << kNow;
        QTest::newRow("bad time") << "31/01/2026 noon" << kNow;
    }
    void taskDateValue()
    {
        // Without the pinned clock the fallback rows would return the real time and could not
        // equal kNow.
        TPinnedClock clock(kNow);
        QCOMPARE(TaskDateValue(Fetch<QString>("text")), Fetch<QDateTime>("value"));
    }

    // Each comparer on (left, right): the sign of the result.
    void comparers_data()
    {
        QTest::addColumn<QString>("comparer");
        QTest::addColumn<QStringList>("left"); // title, due, start
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<int>("sign");
        const QStringList alphaEarly{"Alpha", "01/04/2026", "01/04/2026"};
        const QStringList betaLate{"beta", "02/04/2026", "02/04/2026"};
        const QStringList gammaEarly{"Gamma", "01/04/2026", "01/04/2026"};
        QTest::newRow("due asc by date") << "DueAsc" << alphaEarly << betaLate << -1;
        QTest::newRow("due desc by date") << "DueDesc" << alphaEarly << betaLate << 1;
        // The due dates are equal, so the titles decide by character code: G (71) comes before b
        // (98), although b comes first in the alphabet.
        QTest::newRow("due asc tie: capitals first")
            << "DueAsc" << gammaEarly << QStringList{"beta", "01/04/2026", ""} << -1;
        // Only the dates are reversed in descending order. On equal dates Alpha still comes before
        // Gamma, hence -1.
        QTest::newRow("due desc tie: titles ascending")
            << "DueDesc" << alphaEarly << gammaEarly << -1;
        QTest::newRow("due equal") << "DueAsc" << alphaEarly << alphaEarly << 0;
        QTest::newRow("due with time later") << "DueAsc" << QStringList{"a", "01/04/2026 09:00", ""}
                                             << QStringList{"a", "01/04/2026", ""} << 1;
        QTest::newRow("start asc by date") << "StartAsc" << betaLate << alphaEarly << 1;
        QTest::newRow("start desc tie") << "StartDesc" << gammaEarly << alphaEarly << 1;
        // The empty start counts as 5 April 10:00, which is later than 5 April at midnight. The
        // titles a and b would give the opposite sign, so the row proves that the date decided.
        QTest::newRow("empty start is now: after today")
            << "StartAsc" << QStringList{"a", "01/01/2026", ""}
            << QStringList{"b", "01/01/2026", "05/04/2026"} << 1;
        QTest::newRow("empty start is now: before tomorrow")
            << "StartAsc" << QStringList{"b", "01/01/2026", ""}
            << QStringList{"a", "01/01/2026", "06/04/2026"} << -1;
        // The impossible date counts as the pinned 5 April 10:00, exactly the right-hand due date.
        // The tie then goes to the titles, and a before b gives -1.
        QTest::newRow("31 February is now") << "DueAsc" << QStringList{"a", "31/02/2026", ""}
                                            << QStringList{"b", "05/04/2026 10:00", ""} << -1;
        QTest::newRow("title asc ordinal")
            << "TitleAsc" << QStringList{"Zeta", "", ""} << QStringList{"alpha", "", ""} << -1;
        QTest::newRow("title asc prefix first") << "TitleAsc" << QStringList{"Udienza", "", ""}
                                                << QStringList{"Udienza Forlì", "", ""} << -1;
        QTest::newRow("title desc")
            << "TitleDesc" << QStringList{"Zeta", "", ""} << QStringList{"alpha", "", ""} << 1;
        // The title orderings have no second key: the different due dates are ignored and the
        // tasks compare as equal.
        QTest::newRow("title desc equal") << "TitleDesc" << QStringList{"x", "01/01/2026", ""}
                                          << QStringList{"x", "02/01/2026", ""} << 0;
    }
    void comparers()
    {
        // Has to stay in place until Compare has run, because empty and impossible dates are read
        // as the current time during the comparison.
        TPinnedClock clock(QDateTime(QDate(2026, 4, 5), QTime(10, 0)));
        QFETCH(QString, comparer);
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        const TTaskItem l = MakeTask(left[0], left[1], left[2]);
        const TTaskItem r = MakeTask(right[0], right[1], right[2]);
        const TTaskCompareDueDateAsc dueAsc;
        const TTaskCompareDueDateDesc dueDesc;
        const TTaskCompareStartDateAsc startAsc;
        const TTaskCompareStartDateDesc startDesc;
        const TTaskCompareTitleAsc titleAsc;
        const TTaskCompareTitleDesc titleDesc;
        // The keys must match the names in the rows: value() gives a null pointer for an unknown
        // name, and the call below would go through it. The pointers refer to the local comparers
        // above, which outlive the map.
        const QMap<QString, const TTaskComparer *> all{{"DueAsc", &dueAsc},
                                                       {"DueDesc", &dueDesc},
                                                       {"StartAsc", &startAsc},
                                                       {"StartDesc", &startDesc},
                                                       {"TitleAsc", &titleAsc},
                                                       {"TitleDesc", &titleDesc}};
        const int result = all.value(comparer)->Compare(l, r);
        // Reduces the result to -1, 0 or 1, so a comparer may return any number with the right
        // sign: 7 becomes 1 - 0 = 1, and -32 becomes 0 - 1 = -1.
        QCOMPARE((result > 0) - (result < 0), Fetch<int>("sign"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included after the class because its Q_OBJECT stands in a source file, not in a header.
QTEST_GUILESS_MAIN(TestTaskModel)
#include "tst_TaskModel.moc"
