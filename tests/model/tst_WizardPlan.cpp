// The wizard's plan: what the title question shows is what the wizard then adds, with where and
// why a line stops early.
#include <QLocale>
#include <QObject>
#include <QTest>

#include "dates/StringHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "model/TaskModel.h"
#include "model/WizardHelper.h"
#include "settings/LangHelper.h"
#include "tests/common/TestEnv.h"

#include <memory>

namespace {

// Lines are counted from 1, and the number must exist in the table, since at() does not accept an
// index outside the list.
QString DefaultLine(int number)
{
    return QString::fromUtf8(BuiltInWizardTable()).split(QStringLiteral("\r\n")).at(number - 1);
}

} // namespace

// The plan and the real adding are tested against each other: the first two tests fix what the
// plan says, the last one that a document receives just that. Messages are loaded for the whole
// process, so a test that changes the language has to put English back.
class TestWizardPlan : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;

private slots:
    void initTestCase()
    {
        // Made before anything else in the run and held as a member, so it lasts until the test
        // object is destroyed.
        m_home = std::make_unique<TempHome>();
        // The locale is Italian while the messages are English. The weekday names in the plans
        // follow the messages, as "Monday" below shows.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
    }

    // The chained worked example, as the question shows it.
    void planTextOfTheChainedExample()
    {
        // Sixty days from 2 March reach 1 May, a holiday followed by a weekend, so the result
        // moves one day at a time to Monday the 4th. The second task counts from that result, not
        // from the chosen date: 4 May plus 20 is Sunday the 24th, moved to the 25th. Its start is
        // the first task's due date.
        const TWizardPlan plan = PlanTasksFromWizard(QStringLiteral("Case 12"), DefaultLine(4),
                                                     QDate(2026, 3, 2));
        QCOMPARE(WizardPlanText(plan, true).split(u'\n'),
                 QStringList(
                     {"Case 12 Conclusionale",
                      "  Due date: Monday 04/05/2026",
                      "  Start date: none",
                      "    Base date: Monday 02/03/2026",
                      "    Offset: +60 days",
                      "    August days not counted (summer suspension): 0",
                      "    Date reached: Friday 01/05/2026",
                      "    01/05/2026 Labour Day: not a working day, moved forward to 02/05/2026",
                      "    Saturday 02/05/2026: not a working day, moved forward to 03/05/2026",
                      "    Sunday 03/05/2026: not a working day, moved forward to 04/05/2026",
                      "    Result: Monday 04/05/2026",
                      "",
                      "Case 12 Replica",
                      "  Due date: Monday 25/05/2026",
                      "  Start date: Monday 04/05/2026",
                      "    Base date: Monday 04/05/2026",
                      "    Offset: +20 days",
                      "    August days not counted (summer suspension): 0",
                      "    Date reached: Sunday 24/05/2026",
                      "    Sunday 24/05/2026: not a working day, moved forward to 25/05/2026",
                      "    Result: Monday 25/05/2026"}));
        // The same plan is used again: the language is chosen when the text is made, not when the
        // plan is.
        LoadItalianMessages();
        const QString italian = WizardPlanText(plan, false);
        // English returns before the checks, because a failing QVERIFY leaves the function at once
        // and the later tests would then run with Italian messages.
        LoadEnglishMessages();
        QVERIFY(italian.startsWith(QStringLiteral("Inserisci un titolo: ")));
        QVERIFY(
            italian.contains(QStringLiteral("  Scadenza: lunedì 04/05/2026\n  Inizio: nessuna\n")));
        QVERIFY(italian.contains(QStringLiteral("01/05/2026 Festa del Lavoro: non lavorativo")));
    }

    // After the first field a line holds pairs of label and offset. Each row gives the number of
    // tasks planned before the stop and the last line of the plan's text, where the reason stands.
    void earlyStops_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("tasks");
        QTest::addColumn<QString>("ending"); // the plan's last line
        QTest::newRow("trailing label")
            << "X;A;10;B" << 1 << "Label without an offset, ignored: \"B\"";
        // Reading stops at the bad offset, so the complete pair "B;5" after it gives no task
        // either.
        QTest::newRow("offset not a number")
            << "X;A;abc;B;5" << 0
            << "Step 1: The offset is not a whole number, the line stops here: \"abc\"";
        // The first task stays although the second step fails, and C is not reached. The message
        // quotes the offset without its blanks.
        QTest::newRow("second offset not a number")
            << "X;A;5;B; 7x ;C;1" << 1
            << "Step 2: The offset is not a whole number, the line stops here: \"7x\"";
        QTest::newRow("empty label") << "X;;5" << 0 << "Step 1: Empty label: the line stops here.";
        QTest::newRow("too few fields")
            << "X;A" << 0 << "The line has fewer than three fields: no task to add.";
        QTest::newRow("empty line")
            << "" << 0 << "The line has fewer than three fields: no task to add.";
        // Blanks around a number are harmless: 5 March plus 5 days is Tuesday the 10th, and the
        // line ends normally.
        QTest::newRow("blanks around the offset")
            << "X;A; 5 " << 1 << "    Result: Tuesday 10/03/2026";
    }
    void earlyStops()
    {
        QFETCH(QString, line);
        QFETCH(int, tasks);
        QFETCH(QString, ending);
        const TWizardPlan plan = PlanTasksFromWizard(QStringLiteral("T"), line, QDate(2026, 3, 5));
        QCOMPARE(plan.Tasks.size(), tasks);
        QCOMPARE(WizardPlanText(plan, true).split(u'\n').last(), ending);
    }

    // For every default line and a few hand-made ones, on dates around the year, the wizard adds
    // exactly the planned tasks and the plan shows each of them.
    void plannedIsAdded()
    {
        QStringList lines;
        for (int n = 1; n <= 7; ++n)
            lines << DefaultLine(n);
        // These cover a label left over, a stop after one task, and a line that gives no task at
        // all.
        lines << QStringLiteral("X;A;10;B") << QStringLiteral("X;A;5;B;x;C;1")
              << QStringLiteral("X;A");
        for (const QString &line : lines) {
            // From 20 July an offset of twelve days or more reaches August, whose days are counted
            // in a special way; the January date lies in the next year.
            for (const QDate &chosen :
                 {QDate(2026, 3, 2), QDate(2026, 7, 20), QDate(2026, 9, 3), QDate(2027, 1, 4)}) {
                // A new document for each line and date, so the undo depth and the number of tasks
                // start from zero.
                TTaskDocument doc;
                // The reference is taken before the tasks are added and is meant to show them
                // afterwards; a copy would stay empty.
                const TTaskList &list = doc.Tasks();
                const TWizardPlan plan = PlanTasksFromWizard(QStringLiteral("Case"), line, chosen);
                doc.AddWizardPlan(QStringLiteral("Case"), line, chosen);
                // One step undoes the whole plan, however many tasks it has. The step is expected
                // even for "X;A", which adds none.
                QCOMPARE(doc.UndoDepth(), 1);
                QCOMPARE(list.Count(), int(plan.Tasks.size()));
                const QString text = WizardPlanText(plan, true);
                for (int i = 0; i < list.Count(); ++i) {
                    const TWizardPlannedTask &p = plan.Tasks.at(i);
                    const TTaskItem &t = list.At(i);
                    QCOMPARE(t.Title, p.Title);
                    QCOMPARE(t.DueDate, DateToText(p.Due));
                    // A planned task without a start has an invalid date, which must become an
                    // empty text in the task.
                    QCOMPARE(t.StartDate, p.Start.isValid() ? DateToText(p.Start) : QString());
                    QCOMPARE(t.ImageIndex, 1);
                    // Title and due date are searched as one piece, so the date must stand right
                    // below its own title and not under another task.
                    QVERIFY(text.contains(p.Title + QStringLiteral("\n  Due date: ")
                                          + DateWithWeekday(p.Due)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestWizardPlan)
#include "tst_WizardPlan.moc"
