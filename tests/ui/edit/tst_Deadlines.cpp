// Deadlines through the real window: the wizard's plan shown with its title question, the
// deadline calculator (F12 and the drawer) and the local holidays of the options tab.
#include "tests/ui/edit/EditTestSupport.h"

#include "dates/DateHelper.h"
#include "dates/DeadlineExplanation.h"
#include "dates/HolidayCalendar.h"
#include "dates/StringHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "model/WizardHelper.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"
#include "ui/DeadlineCalculator.h"
#include "ui/InputQueryDialog.h"
#include "ui/MainWindowTesting.h"
#include "ui/NoticeArea.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace {

// Picks a line of cmbWizard the way the user does: opens its list, moves to the line and takes
// it with Return.
void PickWizardLine(TForm1 &form, int line)
{
    auto *combo = W<QComboBox>(form, "cmbWizard");
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    // Moving the current index only highlights the line; the Return below is what takes it.
    view->setCurrentIndex(view->model()->index(line, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCoreApplication::processEvents(); // the wizard starts once the combo has taken the pick
}

// Each task as the plan shows it: title, due date with weekday, start date.
QString PlanEntry(const TTaskItem &t)
{
    const QString start = t.StartDate.isEmpty() ? QStringLiteral("none")
                                                : DateWithWeekday(StrToDate(t.StartDate));
    return t.Title + QStringLiteral("\n  Due date: ") + DateWithWeekday(StrToDate(t.DueDate))
        + QStringLiteral("\n  Start date: ") + start + u'\n';
}

TDeadlineCalculator *OpenCalculator(TForm1 &form)
{
    TDeadlineCalculator *calc = nullptr;
    // QTRY_VERIFY returns without a value when it fails, which a function returning a pointer
    // cannot do, so it runs in a lambda of its own. Each try searches again, since the calculator
    // may not exist yet.
    [&] { QTRY_VERIFY((calc = form.findChild<TDeadlineCalculator *>()) && calc->isVisible()); }();
    return calc;
}

template <typename T = QWidget>
T *C(TDeadlineCalculator *calc, const char *name)
{
    T *w = calc->findChild<T *>(QLatin1String(name));
    // Stops the run on a wrong name, so callers can use the pointer without a check.
    if (!w)
        qFatal("no calculator control %s", name);
    return w;
}

} // namespace

// Each test builds its own window, but queued dialog answers, recorded questions and local
// holidays belong to the process. init and cleanup clear the last two around every test, so one
// test cannot colour the next.
class TestDeadlines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        // The expected texts are English while the dates keep the Italian day/month/year order set
        // by the line above.
        LoadEnglishMessages();
    }
    // Takes and drops leftover question records, so a test that expects exactly one question
    // counts only its own.
    void init() { TakeInputQueriesForTesting(); }
    void cleanup() { SetLocalHolidays({}); }

    // What the title question shows is what OK adds, in one undo step; Cancel adds nothing.
    void wizardPlanShownIsAdded_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QDate>("chosen");
        QTest::addColumn<int>("count");
        // The count is the number of tasks the line produces from the chosen date.
        QTest::newRow("line 4, chained from 2 March 2026") << 3 << QDate(2026, 3, 2) << 2;
        QTest::newRow("line 3, back from the hearing") << 2 << QDate(2026, 3, 20) << 5;
        QTest::newRow("line 5, over August") << 4 << QDate(2026, 9, 25) << 4;
    }
    void wizardPlanShownIsAdded()
    {
        QFETCH(int, line);
        QFETCH(QDate, chosen);
        QFETCH(int, count);
        TWindowFixture fx(QByteArrayLiteral(""));
        // Replaces the fixture's one-line table. This has to come before StartActive, because the
        // window reads the table as it starts.
        WriteAll(fx.dataFile(QStringLiteral("wizard.csv")), BuiltInWizardTable());
        StartActive(fx);
        TForm1 &form = fx.form();
        W<QDateEdit>(form, "DateEdit1")->setDate(chosen);

        // Cancel: the plan was there to read, nothing is added.
        const int undo = UndoStackDepth();
        // A title is supplied even though the answer is Cancel, so an empty title cannot be the
        // reason that nothing is added.
        QueueInputQueryAnswerForTesting(false, {QStringLiteral("Rossi")});
        PickWizardLine(form, line);
        QList<TInputQueryRecord> asked = TakeInputQueriesForTesting();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].preview.startsWith(
            QStringLiteral("Enter a title: without one no task is added.")));
        // Every planned task has one due date line, so counting these lines counts the tasks in
        // the preview.
        QCOMPARE(asked[0].preview.count(QStringLiteral("\n  Due date: ")), count);
        QCOMPARE(TaskList().Count(), 0);
        QCOMPARE(UndoStackDepth(), undo);

        QueueInputQueryAnswerForTesting(true, {QStringLiteral("Rossi")});
        PickWizardLine(form, line);
        asked = TakeInputQueriesForTesting();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].caption, QStringLiteral("Add task from wizard  "));
        QCOMPARE(asked[0].prompts, QStringList{"Enter title  "});
        const QString shown = asked[0].preview;
        QCOMPARE(TaskList().Count(), count);
        QCOMPARE(shown.count(QStringLiteral("\n  Due date: ")), count); // no more and no fewer
        // Together with the count above this makes preview and list match: each added task is
        // shown as it was stored, and no further entry is in the preview.
        for (int i = 0; i < TaskList().Count(); ++i)
            QVERIFY2(shown.contains(PlanEntry(TaskList().At(i))), qPrintable(shown));
        // However many tasks the plan holds, the undo stack grows by one, so the single Ctrl+Z
        // below must empty the list.
        QCOMPARE(UndoStackDepth(), undo + 1);
        // Key sends to the focused widget, so the window must be active and the list focused
        // before the shortcut is sent.
        form.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &form);
        List(form)->setFocus();
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(TaskList().Count(), 0);
    }

    // Deadlines of a plan that the list's filters hide are said at once; the notice's button
    // shows them for now and leaves the stored settings as they are.
    void wizardHiddenDeadlinesNoticed_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("notice");
        // The hearing a year ahead: the steps with a start date have not started yet.
        QTest::newRow("not started yet") << QString()
                                         << QStringLiteral("5 deadlines added; 4 are hidden by the "
                                                           "list's filters");
        // No title in the plan contains "zzz", so the search hides all 5, the one without a future
        // start included.
        QTest::newRow("search text") << QStringLiteral("zzz")
                                     << QStringLiteral("5 deadlines added; 5 are hidden by the "
                                                       "list's filters");
    }
    void wizardHiddenDeadlinesNoticed()
    {
        QFETCH(QString, search);
        QFETCH(QString, notice);
        TWindowFixture fx(QByteArrayLiteral(""));
        WriteAll(fx.dataFile(QStringLiteral("wizard.csv")), BuiltInWizardTable());
        StartActive(fx);
        TForm1 &form = fx.form();
        // A year ahead puts the start dates of four steps after today; the fifth stays visible,
        // hence 4 hidden of 5 in the first row.
        W<QDateEdit>(form, "DateEdit1")->setDate(TestToday().addYears(1));
        auto *rows = List(form)->Rows();
        rows->SetSearchText(search);
        QueueInputQueryAnswerForTesting(true, {QStringLiteral("Rossi")});
        PickWizardLine(form, 2);
        TakeInputQueriesForTesting();
        QCOMPARE(TaskList().Count(), 5);
        auto *notices = W<TNoticeArea>(form, "NoticeArea");
        QCOMPARE(notices->Text(QStringLiteral("wizardHidden")), notice);

        QTest::mouseClick(notices->findChild<QPushButton *>(QStringLiteral("btnNoticeAction")),
                          Qt::LeftButton);
        // All five rows show in both cases, so the button must get past the search text as well as
        // the start date filter.
        QCOMPARE(rows->rowCount(), 5);
        QCOMPARE(notices->Text(QStringLiteral("wizardHidden")), QString());
        QVERIFY(!W<QCheckBox>(form, "chkShowNotStarted")->isChecked()); // the stored setting

        // A plan the list shows whole says nothing.
        QueueInputQueryAnswerForTesting(true, {QStringLiteral("Bianchi")});
        // Uses the same date and line as before. The filters are still lifted from the button
        // click, so all 10 tasks are visible and no new notice is due.
        PickWizardLine(form, 2);
        TakeInputQueriesForTesting();
        QCOMPARE(TaskList().Count(), 10);
        QCOMPARE(notices->Text(QStringLiteral("wizardHidden")), QString());
    }

    // The real dialog: the plan follows the typed title and is read-only and selectable.
    void wizardPlanInTheRealDialog()
    {
        TWindowFixture fx(QByteArrayLiteral(""));
        WriteAll(fx.dataFile(QStringLiteral("wizard.csv")), BuiltInWizardTable());
        StartActive(fx);
        TForm1 &form = fx.form();
        W<QDateEdit>(form, "DateEdit1")->setDate(QDate(2026, 3, 2));
        // Filled in by the timer's lambda and checked after the dialog has closed; a failed check
        // inside the lambda would only leave the lambda.
        QString shown;
        QString before;
        bool readOnly = false;
        // Answers the dialog once it is up (the pick below opens it in a loop of its own).
        QTimer answer;
        answer.setInterval(10);
        // No answer is queued here, so the pick blocks in the dialog's event loop. The timer keeps
        // firing in that loop and looks every 10 ms until the dialog is visible.
        connect(&answer, &QTimer::timeout, &form, [&] {
            QWidget *dialog = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("InputQuery") && w->isVisible())
                    dialog = w;
            }
            if (!dialog)
                return;
            // Stopped before anything is typed, so that another tick cannot answer the dialog a
            // second time.
            answer.stop();
            if (auto *plan = dialog->findChild<QPlainTextEdit *>(
                    QStringLiteral("memInputQueryPreview"))) {
                before = plan->toPlainText();
                QTest::keyClicks(dialog->findChild<QLineEdit *>(), QStringLiteral("Case 12"));
                shown = plan->toPlainText();
                readOnly = plan->isReadOnly()
                    && plan->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
            }
            // Clicked even when the preview box was not found. Otherwise the dialog would stay
            // open and the test would hang instead of failing on readOnly.
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        answer.start();
        PickWizardLine(form, 3);
        QTRY_COMPARE(TaskList().Count(), 2);
        QVERIFY(readOnly);
        QVERIFY(before.startsWith(QStringLiteral("Enter a title: ")));
        // The space before the step name is what remains of "title, space, step" while the title
        // is still empty.
        QVERIFY(
            before.contains(QStringLiteral("\n Conclusionale\n  Due date: Monday 04/05/2026\n")));
        QVERIFY(shown.startsWith(
            QStringLiteral("Case 12 Conclusionale\n  Due date: Monday 04/05/2026\n")));
        for (int i = 0; i < TaskList().Count(); ++i)
            QVERIFY2(shown.contains(PlanEntry(TaskList().At(i))), qPrintable(shown));
        // 1 May 2026 is a Friday and a holiday, and the weekend follows, so the due date above is
        // Monday 4 May. The plan has to give that reason.
        QVERIFY(shown.contains(QStringLiteral("01/05/2026 Labour Day: not a working day")));
    }

    void calculatorByKeyAndDrawer()
    {
        TWindowFixture fx(QByteArrayLiteral(""));
        StartActive(fx);
        TForm1 &form = fx.form();

        Key(Qt::Key_F12);
        TDeadlineCalculator *calc = OpenCalculator(form);
        QCOMPARE(calc->windowTitle(), QStringLiteral("Deadline calculator"));
        // The starting state: today as the base, the August suspension on and zero days.
        QCOMPARE(C<QDateEdit>(calc, "dtpCalcBase")->date(), TestToday());
        QVERIFY(C<QCheckBox>(calc, "chkCalcAugust")->isChecked());
        QCOMPARE(C<QSpinBox>(calc, "edtCalcDays")->value(), 0);

        C<QDateEdit>(calc, "dtpCalcBase")->setDate(QDate(2026, 7, 1));
        // From 1 July, 30 days reach 31 July, the 31 days of August are skipped, and the other 30
        // end on Wednesday 30 September.
        C<QSpinBox>(calc, "edtCalcDays")->setValue(60);
        QCOMPARE(C<QLabel>(calc, "lblCalcResult")->text(),
                 QStringLiteral("Result: Wednesday 30/09/2026"));
        QCOMPARE(calc->Result(), AddDeadlineOffset(60, QDate(2026, 7, 1)));
        const QString text = C<QPlainTextEdit>(calc, "memCalcExplanation")->toPlainText();
        QCOMPARE(text,
                 DeadlineExplanationLines(ExplainDeadlineOffset(60, QDate(2026, 7, 1)))
                     .join(u'\n'));
        QVERIFY(text.contains(QStringLiteral("August days not counted (summer suspension): 31")));

        // A matter the suspension does not cover.
        C<QCheckBox>(calc, "chkCalcAugust")->setChecked(false);
        // With August counted, 60 days from 1 July end on Sunday 30 August, which moves to Monday
        // the 31st.
        QCOMPARE(calc->Result(), QDate(2026, 8, 31));
        QVERIFY(C<QPlainTextEdit>(calc, "memCalcExplanation")
                    ->toPlainText()
                    .contains(QStringLiteral(
                        "Sunday 30/08/2026: not a working day, moved forward to 31/08/2026")));

        QTest::mouseClick(C<QPushButton>(calc, "btnCalcCopy"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), calc->ExplanationText());
        QVERIFY(QApplication::clipboard()->text().endsWith(
            QStringLiteral("Result: Monday 31/08/2026")));

        QTest::mouseClick(C<QPushButton>(calc, "btnCalcClose"), Qt::LeftButton);
        // Waits until the calculator object is gone and not just hidden, so that the next search
        // cannot find the old one.
        QTRY_VERIFY(!form.findChild<TDeadlineCalculator *>());
        QCOMPARE(TaskList().Count(), 0);

        // From the drawer, which closes on the way.
        form.activateWindow();
        W<TSlideDrawer>(form, "MultiView1")->Open();
        QTRY_VERIFY(W(form, "btnDeadlineCalculator")->isVisible());
        QTest::mouseClick(W<QPushButton>(form, "btnDeadlineCalculator"), Qt::LeftButton);
        calc = OpenCalculator(form);
        // The first calculation had 60 here, so zero shows that nothing was carried over.
        QCOMPARE(C<QSpinBox>(calc, "edtCalcDays")->value(), 0); // a fresh calculation
        QTRY_VERIFY(!W<TSlideDrawer>(form, "MultiView1")->IsOpen());
        calc->close();
    }

    // "Add as task" adds the result as a task, selected by its identity, and one Ctrl+Z takes it
    // away again.
    void calculatorAddsOneUndoableTask()
    {
        // One task is due today and one in 400 days, so by due date the new task falls between
        // them and its index cannot be taken for granted.
        TWindowFixture fx(TaskLine(1, QStringLiteral("Alpha"), Day(0))
                          + TaskLine(1, QStringLiteral("Omega"), Day(400)));
        StartActive(fx);
        TForm1 &form = fx.form();
        const int undo = UndoStackDepth();
        Key(Qt::Key_F12);
        TDeadlineCalculator *calc = OpenCalculator(form);
        C<QDateEdit>(calc, "dtpCalcBase")->setDate(Day(0));
        C<QSpinBox>(calc, "edtCalcDays")->setValue(30);
        C<QLineEdit>(calc, "edtCalcTitle")->setText(QStringLiteral("Appeal Bianchi"));
        // Computed with the calendar's own function, because the result depends on the weekday and
        // month of TestToday().
        const QDate due = AddDeadlineOffset(30, Day(0));
        QTest::mouseClick(C<QPushButton>(calc, "btnCalcAdd"), Qt::LeftButton);

        QCOMPARE(TaskList().Count(), 3);
        const TTaskItem added = Task(QStringLiteral("Appeal Bianchi"));
        QCOMPARE(added.DueDate, DateToText(due));
        QCOMPARE(added.StartDate, QString());
        QCOMPARE(added.ImageIndex, 1);
        QCOMPARE(UndoStackDepth(), undo + 1);
        // The position is looked up through InternalID, so the check holds wherever the list has
        // placed the task.
        QCOMPARE(TMainWindowTesting(form).SelectedTaskIndex(),
                 IndexOfTaskID(TaskList(), added.InternalID));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... 3 tasks"));

        calc->close();
        QTRY_VERIFY(!form.findChild<TDeadlineCalculator *>());
        form.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &form);
        List(form)->setFocus();
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(TaskList().Count(), 2);
        QVERIFY(!HasTask(QStringLiteral("Appeal Bianchi")));
        QCOMPARE(UndoStackDepth(), undo);
    }

    // Local holidays: typed in the options tab they change the result at once, are saved at
    // quit, and the next start hands them to the calendar again.
    void localHolidaysSurviveARestart()
    {
        // One day after this Friday is a Saturday, which moves to Monday 20/09. With 20/09 as a
        // local holiday the result becomes Tuesday 21/09.
        const QDate friday(2027, 9, 17);
        // Declared outside the block because the first window's home disappears with its fixture;
        // these bytes are all that passes to the second start.
        QByteArray saved;
        {
            TWindowFixture fx(QByteArrayLiteral(""));
            StartActive(fx);
            TForm1 &form = fx.form();
            QVERIFY(W<QLineEdit>(form, "edtLocalHolidays")->text().isEmpty());
            QCOMPARE(W<QLabel>(form, "lblLocalHolidays")->text(), QStringLiteral("local holidays"));
            QCOMPARE(AddDeadlineOffset(1, friday), QDate(2027, 9, 20));
            W<QTabWidget>(form, "TabControl1")->setCurrentIndex(1);
            W<QLineEdit>(form, "edtLocalHolidays")->setFocus();
            // The second entry names a day that does not exist. It must not stop the first from
            // working, and it is reported in the log.
            W<QLineEdit>(form, "edtLocalHolidays")
                ->setText(QStringLiteral("20/09 Patrono di Testopoli; 31/02 Nope"));
            // Checked before Return is pressed: changing the text is enough to change the
            // calculation.
            QCOMPARE(AddDeadlineOffset(1, friday), QDate(2027, 9, 21));
            QTest::keyClick(W<QLineEdit>(form, "edtLocalHolidays"), Qt::Key_Return);
            // Exactly one log line, although the text was first set and then confirmed with
            // Return.
            QCOMPARE(fx.CountLog(QStringLiteral(
                         "Local holiday not understood (use dd/mm Name): 31/02 Nope")),
                     1);
            // Closing the window writes the settings, so the file is read after it and while the
            // fixture's folder still exists.
            form.close();
            saved = ReadAll(fx.dataFile(QStringLiteral("tidora.ini")));
        }
        // The text is saved as typed, with the entry that was not understood, so the user can
        // still correct it.
        QVERIFY(saved.contains("\nLocalHolidays=20/09 Patrono di Testopoli; 31/02 Nope\n"));
        QVERIFY(saved.indexOf("LocalHolidays=") > saved.indexOf("DontShowTutorial="));
        // The holidays outlive the window. Left in place, they would let the checks below pass
        // even if the second start never read the file.
        SetLocalHolidays({}); // as a new process starts

        TWindowFixture fx(QByteArrayLiteral(""), saved);
        StartActive(fx);
        TForm1 &form = fx.form();
        QCOMPARE(W<QLineEdit>(form, "edtLocalHolidays")->text(),
                 QStringLiteral("20/09 Patrono di Testopoli; 31/02 Nope"));
        Key(Qt::Key_F12);
        TDeadlineCalculator *calc = OpenCalculator(form);
        C<QDateEdit>(calc, "dtpCalcBase")->setDate(friday);
        C<QSpinBox>(calc, "edtCalcDays")->setValue(1);
        QCOMPARE(calc->Result(), QDate(2027, 9, 21));
        QVERIFY(calc->ExplanationText().contains(QStringLiteral(
            "\n20/09/2027 Patrono di Testopoli (local holiday): not a working day, moved forward to 21/09/2027\n")));
        calc->close();

        // Emptied, the calendar is the national one again.
        W<QLineEdit>(form, "edtLocalHolidays")->clear();
        // Back to Monday 20/09 as soon as the field is empty, without Return or a restart.
        QCOMPARE(AddDeadlineOffset(1, friday), QDate(2027, 9, 20));
    }

    // A settings file without the key (an older one) starts with no local holiday.
    void olderSettingsFileHasNone()
    {
        // Sets a holiday first, so the test shows that start-up clears an earlier value and not
        // merely that none was ever there.
        SetLocalHolidays(ParseLocalHolidays(QStringLiteral("20/09 Left over")));
        TWindowFixture fx(QByteArrayLiteral(""), SettingsFile());
        StartActive(fx);
        QVERIFY(LocalHolidays().isEmpty());
        QVERIFY(W<QLineEdit>(fx.form(), "edtLocalHolidays")->text().isEmpty());
    }
};

// Unlike the guiless variant, this sets up an application object that can show widgets, which
// every test here needs.
QTEST_MAIN(TestDeadlines)
#include "tst_Deadlines.moc"
