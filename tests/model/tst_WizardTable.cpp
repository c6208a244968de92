/*
 * Checks how a semicolon-separated wizard line becomes dated tasks. The stages are tested in turn:
 * the bytes of the built-in table, the split of a line into fields, and the tasks that a line and
 * a chosen date add to a document or a bare list. The rows hold worked dates, so they also set
 * down the rules for weekends, holidays, August and the sign of the first offset. Log lines gather
 * in m_log through a sink that init() installs and cleanup() removes, so a test can look for the
 * message of a skipped line.
 */
#include <QLocale>
#include <QObject>
#include <QTest>

#include "dates/StringHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "model/TaskModel.h"
#include "model/WizardHelper.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "tests/common/TestEnv.h"

namespace {

// One task as "title|due|start", dates as Italian date text.
QString Describe(const TTaskItem &task)
{
    return task.Title + u'|' + task.DueDate + u'|' + task.StartDate;
}

// Starting at `first` passes over tasks that were there before; when it equals the count the
// result is empty, as the rows without tasks expect.
QStringList DescribeFrom(const TTaskList &list, int first)
{
    QStringList out;
    for (int i = first; i < list.Count(); ++i)
        out << Describe(list.At(i));
    return out;
}

// `number` counts from 1 and must lie within the table's seven lines: 4 takes the element at index
// 3.
QString DefaultLine(int number)
{
    return QString::fromUtf8(BuiltInWizardTable()).split(QStringLiteral("\r\n")).at(number - 1);
}

} // namespace

class TestWizardTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
    }

    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_log.clear();
        ClearUndoStack();
        // The lambda writes into this object's m_log, so cleanup() has to take the sink out again.
        SetLogMemoSink(&m_logContext, [this](const QString &line) { m_log << line; });
    }

    void cleanup()
    {
        SetLogMemoSink(nullptr, {});
        m_home.reset();
    }

    void builtInTableIsTheSevenLinesExactly()
    {
        const QByteArray expected =
            "Comparsa (ante Quorvel e appello Quorvel);Comparsa;-20\r\n"
            "Memorie 183 c.p.c. (ante Quorvel);I memoria 183;30;II memoria 183;30;III memoria 183;20\r\n"
            "Comparsa e memorie 171-ter c.p.c.;Comparsa;-70;I memoria;-40;II memoria;-20;III memoria;-10;Udienza;0\r\n"
            "Conclusionali 190 (ante Quorvel);Conclusionale;60;Replica;20\r\n"
            "Conclusionali 189 e 352 (Quorvel);Note p.c.;-60;Conclusionale;-30;Replica;-15;Udienza p.c.;0\r\n"
            "Note conclusive 281 sexies;Note conclusive;-10\r\n"
            "Memorie tributario;Documenti;-21;Memoria ill.;-11;Replica;-6";
        QCOMPARE(BuiltInWizardTable(), expected);
    }

    void splitLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("empty line has no field") << QString() << QStringList();
        QTest::newRow("one field") << "a" << QStringList{"a"};
        QTest::newRow("plain") << "a;b;c" << QStringList{"a", "b", "c"};
        QTest::newRow("trailing delimiter") << "a;" << QStringList{"a", ""};
        QTest::newRow("delimiter alone") << ";" << QStringList{"", ""};
        QTest::newRow("empty middle field") << "a;;b" << QStringList{"a", "", "b"};
        QTest::newRow("blanks and tabs kept") << " a\t; b " << QStringList{" a\t", " b "};
        QTest::newRow("comma is no delimiter") << "a,b;c" << QStringList{"a,b", "c"};
        QTest::newRow("quoted delimiter") << "\"a;b\";c" << QStringList{"a;b", "c"};
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\";x" << QStringList{"say \"hi\"", "x"};
        QTest::newRow("unclosed quote runs to the end")
            << "\"open;rest" << QStringList{"open;rest"};
        // A closing quote ends the field even without a delimiter, so one semicolon gives three
        // fields here.
        QTest::newRow("text after closing quote") << "\"a\"b;c" << QStringList{"a", "b", "c"};
        QTest::newRow("quoted then trailing delimiter") << "\"a\";" << QStringList{"a", ""};
        // A quote opens a quoted field only as its first character.
        QTest::newRow("inner quote is literal") << "x\"y;z" << QStringList{"x\"y", "z"};
    }

    void splitLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(SplitWizardLine(line), fields);
    }

    void addTasks_data()
    {
        QTest::addColumn<QDate>("chosen");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("tasks");

        // 2 March plus 60 days is Friday 1 May, a holiday, and the weekend follows, so the task
        // moves to Monday 4 May. 20 days from there is Sunday 24 May, which moves to the 25th.
        QTest::newRow("chained from a positive first offset, over a holiday and weekends")
            << QDate(2026, 3, 2) << DefaultLine(4)
            << QStringList{"Case 12 Conclusionale|04/05/2026|",
                           "Case 12 Replica|25/05/2026|04/05/2026"};
        // Offsets here count from the hearing and days off move the date backwards: 40 days before
        // 20 March is Sunday 8 February, giving Friday the 6th. The start date is the due date of
        // the step before.
        QTest::newRow("counted back from a hearing")
            << QDate(2026, 3, 20) << DefaultLine(3)
            << QStringList{"Case 12 Comparsa|09/01/2026|",
                           "Case 12 I memoria|06/02/2026|09/01/2026",
                           "Case 12 II memoria|27/02/2026|06/02/2026",
                           "Case 12 III memoria|10/03/2026|27/02/2026",
                           "Case 12 Udienza|20/03/2026|10/03/2026"};
        // Without the skip 60 days would end on 30 August; leaving out August's 31 days gives 30
        // September.
        QTest::newRow("August is skipped") << QDate(2026, 7, 1) << "X;Conclusionale;60"
                                           << QStringList{"Case 12 Conclusionale|30/09/2026|"};
        // B is 2 March plus 5, Saturday the 7th, moved to Monday the 9th. Counted from A it would
        // be 2 March.
        QTest::newRow("negative first offset: later ones count from the chosen date too")
            << QDate(2026, 3, 2) << "X;A;-5;B;5"
            << QStringList{"Case 12 A|25/02/2026|", "Case 12 B|09/03/2026|25/02/2026"};
        // A moves from Saturday 7 to Monday 9 March, and B is three days before that. Its start
        // date is then later than its due date.
        QTest::newRow("positive first offset: a later negative one counts from the step before")
            << QDate(2026, 3, 2) << "X;A;5;B;-3"
            << QStringList{"Case 12 A|09/03/2026|", "Case 12 B|06/03/2026|09/03/2026"};
        // An offset of 0 leaves the chosen Sunday as it is. C is 4 March plus 3, Saturday the 7th,
        // moved to the 9th.
        QTest::newRow("zero first offset chains and keeps a Sunday")
            << QDate(2026, 3, 1) << "X;A;0;B;3;C;3"
            << QStringList{"Case 12 A|01/03/2026|", "Case 12 B|04/03/2026|01/03/2026",
                           "Case 12 C|09/03/2026|04/03/2026"};
        QTest::newRow("trailing label ignored")
            << QDate(2026, 3, 2) << "X;A;10;B" << QStringList{"Case 12 A|12/03/2026|"};
        QTest::newRow("label and offset trimmed")
            << QDate(2026, 3, 2) << "X; A\t;  10 \r" << QStringList{"Case 12 A|12/03/2026|"};
        QTest::newRow("quoted label may hold the delimiter")
            << QDate(2026, 3, 2) << "X;\"A;B\";10" << QStringList{"Case 12 A;B|12/03/2026|"};
        QTest::newRow("non-number offset stops before any task")
            << QDate(2026, 3, 2) << "X;A;abc;B;5" << QStringList();
        // 1.5 is not a whole number: reading ends there, and the valid pair C;3 after it gives no
        // task.
        QTest::newRow("non-number offset keeps the tasks before it")
            << QDate(2026, 3, 2) << "X;A;10;B;1.5;C;3" << QStringList{"Case 12 A|12/03/2026|"};
        QTest::newRow("empty label stops") << QDate(2026, 3, 2) << "X;;5" << QStringList();
        QTest::newRow("blank label stops after earlier steps")
            << QDate(2026, 3, 2) << "X;A;10; ;5;C;3" << QStringList{"Case 12 A|12/03/2026|"};
        QTest::newRow("absurd offset is not a number")
            << QDate(2026, 3, 2) << "X;A;999999999" << QStringList();
    }

    void addTasks()
    {
        QFETCH(QDate, chosen);
        QFETCH(QString, line);
        QFETCH(QStringList, tasks);

        TTaskDocument doc;
        // Bound before anything is added, this reference follows the document's list through the
        // plan and the undo.
        const TTaskList &list = doc.Tasks();
        const TTaskItem existing = TTaskItem::Create(3, QStringLiteral("Existing"), QString(),
                                                     QDate(2026, 1, 1), QDate());
        doc.AddTask(existing);
        // Drops the undo steps of the setup, so that the depth checked below counts the plan
        // alone.
        doc.ClearUndoForTesting();

        doc.AddWizardPlan(QStringLiteral("Case 12"), line, chosen);

        // A plan is one undo step however many tasks it adds, none included; the single Undo()
        // below must leave just the existing task.
        QCOMPARE(doc.UndoDepth(), 1);
        QCOMPARE(list.Item(0), existing);
        QCOMPARE(DescribeFrom(list, 1), tasks);
        for (int i = 1; i < list.Count(); ++i) {
            QCOMPARE(list.At(i).ImageIndex, 1);
            QVERIFY(list.At(i).Recurring.isEmpty());
        }
        QVERIFY(doc.Undo());
        QCOMPARE(list.Count(), 1);
        // Rows with three or more fields must not be reported as too short, even when they add no
        // task.
        QVERIFY2(m_log.filter(QStringLiteral("not showed")).isEmpty(),
                 qPrintable(m_log.join(u'\n')));
    }

    void titleIsOneLine()
    {
        // Calls the function on a bare list, without a document; the line break in the case name
        // has to become a blank.
        TTaskList list;
        AddTasksFromWizard(list, QStringLiteral("Case\n12"), QStringLiteral("X;A;10"),
                           QDate(2026, 3, 2));
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.At(0).Title, QStringLiteral("Case 12 A"));
    }

    // clang-format off
    void shortLineIsLoggedAndSkipped_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("two fields") << "X;A" << "X not showed cause not contains >= 3 substring";
        // The message begins with the first field, which is empty here, hence the leading blank.
        QTest::newRow("no field") << "" << " not showed cause not contains >= 3 substring";
        QTest::newRow("design-time item") << "Seleziona e clicca"
                                          << "Seleziona e clicca not showed cause not contains >= 3 substring";
    }
    // clang-format on

    void shortLineIsLoggedAndSkipped()
    {
        QFETCH(QString, line);
        QFETCH(QString, message);
        TTaskDocument doc;
        doc.AddWizardPlan(QStringLiteral("Case 12"), line, QDate(2026, 3, 2));
        QCOMPARE(doc.Tasks().Count(), 0);
        QCOMPARE(doc.UndoDepth(), 1); // taken even though nothing is added
        // Other lines (the undo snapshot) may be logged too; the skip is logged once.
        QCOMPARE(m_log.filter(QStringLiteral("not showed")), QStringList{message});
        // The same message must also reach the log file, marked as an error.
        QVERIFY(ReadAll(CurrentLogFilePath()).contains("[ERROR] " + message.toUtf8()));
    }

private:
    std::unique_ptr<TempHome> m_home;
    QObject m_logContext;
    QStringList m_log;
};

QTEST_GUILESS_MAIN(TestWizardTable)
#include "tst_WizardTable.moc"
