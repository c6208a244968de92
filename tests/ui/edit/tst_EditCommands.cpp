// Task commands through the window: the click action on colours, postponing, re-dating with the
// picker, deleting, the completed-task buttons, the colour filter, undo of every command, and
// the deadline wizard's worked examples.
#include "tests/ui/edit/EditTestSupport.h"

#include "dates/StringHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "model/WizardHelper.h"
#include "settings/LangHelper.h"
#include "ui/ColourFilterSquare.h"
#include "ui/InputQueryDialog.h"
#include "ui/MainWindowTesting.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupPanel.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Drives the main window with key presses, mouse clicks and widget calls, then compares the task
// list, undo depth, window title, log lines and recorded dialogs with what a command should have
// left. Each test builds its own TWindowFixture from task lines and calls StartActive before it
// touches the form. Answers to modal questions are queued before the action that opens them, and
// the recorded questions are taken afterwards. Snapshot and UndoStackDepth give the before and
// after values, while CloseCalendar and PickWizardLine make the form active again for the next
// step.
QDate D(int y, int m, int d)
{
    return QDate(y, m, d);
}

// Alpha (blue), Bravo (red), Gamma (green, weekly), Done (completed), Old (completed).
QByteArray Tasks()
{
    // The leading number is the colour code that tests read back as ImageIndex: 0 completed, 1
    // blue, 4 red, 5 green. The lines are not in due-date order; sorted, they read Old, Done,
    // Alpha, Bravo, Gamma, and several expected title lists rely on that.
    return TaskLine(1, QStringLiteral("Alpha"), Day(0))
        + TaskLine(4, QStringLiteral("Bravo"), Day(1))
        + TaskLine(5, QStringLiteral("Gamma"), Day(2), {}, QStringLiteral("1w"))
        + TaskLine(0, QStringLiteral("Done"), Day(-1))
        + TaskLine(0, QStringLiteral("Old"), Day(-9));
}

// The whole list as sorted task lines, identifiers left out (undo keeps them anyway).
// The tasks' five fields (an undone deletion brings its task back under a new identity).
QStringList Snapshot()
{
    QStringList lines;
    for (int i = 0; i < TaskList().Count(); ++i) {
        // A copy, not a reference, so that clearing the identity below leaves the live list
        // untouched.
        TTaskItem task = TaskList().At(i);
        task.StableID.clear();
        lines << task.ToLine();
    }
    // Sorting makes the comparison blind to list order: two snapshots are equal when they hold the
    // same tasks, wherever a re-sort or an undo has put them.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Closes the picker's calendar as choosing a day does, the window active again.
void CloseCalendar(TForm1 &form)
{
    // Hides the popup window that holds the calendar, not just the calendar widget. No date is
    // chosen here; callers set it on the picker afterwards.
    W<QDateEdit>(form, "DateEdit1")->calendarWidget()->window()->hide();
    // What the closing calendar queued runs before the user's next action, as it does between
    // two real events.
    QCoreApplication::sendPostedEvents();
    // Activation is reported asynchronously by the window system, hence the waiting comparison.
    // The QTest macros leave with a plain return, so this helper has to stay void.
    form.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &form);
}

// Looks the row up by title at each call, because re-dating, completing or filtering moves tasks
// to other rows. A task hidden by the current filters has no row to select, so show it first.
void Select(TForm1 &form, const QString &title)
{
    List(form)->SelectRow(RowOf(form, title));
    List(form)->setFocus();
}

// Picks a line of cmbWizard the way the user does: opens its list, moves to the line and takes
// it with Return (a click so soon after opening would count as the opening click's release).
void PickWizardLine(TForm1 &form, int line)
{
    auto *combo = W<QComboBox>(form, "cmbWizard");
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    // The list may appear a little after showPopup, and a Return sent before that would not reach
    // a visible view.
    QTRY_VERIFY(view->isVisible());
    view->setCurrentIndex(view->model()->index(line, 0));
    QTest::keyClick(view, Qt::Key_Return);
    // Return must have closed the list at once; if it is still open the line was not taken, and
    // the wizard checks that follow would mean nothing.
    QVERIFY(!view->isVisible());
    QCoreApplication::processEvents(); // the wizard starts once the combo has taken the pick
    form.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &form);
}

} // namespace

// QtTest runs the private slots in order of declaration. A slot whose name ends in _data supplies
// rows to the slot of the same name, which then runs once for each row.
class TestEditCommands : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of all windows: expected dates are counted from a fixed today, and expected
    // messages are compared as exact English text.
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
    }

    // Runs before each test and each data row. Taking the recorded questions empties the record,
    // so a later check for exactly one question counts only what that row asked.
    void init() { TakeInputQueriesForTesting(); }

    void returnAdvancesThePhaseOrTheOccurrence()
    {
        TWindowFixture fx(
            Tasks()
            + TaskLine(5, QStringLiteral("Weekly"), D(2026, 3, 2), {}, QStringLiteral("1w")));
        StartActive(fx);
        TForm1 &form = fx.form();
        // Red becomes gray and leaves the list at once.
        Select(form, QStringLiteral("Bravo"));
        Key(Qt::Key_Return);
        QCOMPARE(Task(QStringLiteral("Bravo")).ImageIndex, 0);
        QVERIFY(!Titles(form).contains(QStringLiteral("Bravo")));

        // Gray becomes blue.
        W<QCheckBox>(form, "chkShowCompleted")->setChecked(true);
        Select(form, QStringLiteral("Done"));
        Key(Qt::Key_Return);
        QCOMPARE(Task(QStringLiteral("Done")).ImageIndex, 1);

        // Green moves to its next occurrence, stays green and selected though it sorts elsewhere.
        Select(form, QStringLiteral("Weekly"));
        // Measured after the two earlier commands, so that the difference below belongs to the
        // Return on Weekly alone.
        const int depth = UndoStackDepth();
        Key(Qt::Key_Return);
        // The code 1w adds seven days to the due date: 2 March becomes 9 March 2026.
        QCOMPARE(Task(QStringLiteral("Weekly")).DueDate, DateToText(D(2026, 3, 9)));
        QCOMPARE(Task(QStringLiteral("Weekly")).ImageIndex, 5);
        // Goes through the selected task's index to its title, since the row number may change
        // with the new date and would not prove that the selection followed the task.
        QCOMPARE(TaskList().At(TMainWindowTesting(form).SelectedTaskIndex()).Title,
                 QStringLiteral("Weekly"));
        QCOMPARE(UndoStackDepth(), depth + 1);
    }

    void aCodeThatDoesNotConvertIsShownAndChangesNothing()
    {
        // The letter comes before the number in w2. The message expected below quotes an empty
        // text, so the number part read from this code is empty rather than 2.
        TWindowFixture fx(TaskLine(5, QStringLiteral("Broken"), Day(3), {}, QStringLiteral("w2")));
        StartActive(fx);
        // Queued before the key press: the message box is modal, and with no answer waiting the
        // Return below could not finish.
        QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
        Key(Qt::Key_Return);
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(),
                 QStringList{"'' is not a valid integer value"});
        QCOMPARE(Task(QStringLiteral("Broken")).DueDate, DateToText(Day(3)));
        QVERIFY(fx.form().isVisible());
    }

    // F8 on a task due 10/03/2026 that started 03/03/2026, answered as below.
    // clang-format off
    void postponeAnswers_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("start");
        // Number of undo steps the command adds, not the number of tasks changed.
        QTest::addColumn<int>("snapshots");
        QTest::addColumn<QString>("message"); // a message box shown, if any
        // Both dates move by the same amount: 10 March less seven days is 3 March, and 3 March
        // less seven is 24 February, as February 2026 has 28 days.
        QTest::newRow("a week earlier") << true << "-1" << "w" << "03/03/2026" << "24/02/2026" << 1 << "";
        QTest::newRow("two months later") << true << "2" << "m" << "10/05/2026" << "03/05/2026" << 1 << "";
        // The unit matches nothing, so the dates stay, yet the amount is a valid number other than
        // zero and an undo step is still recorded. Compare the zero row, which records none.
        QTest::newRow("unknown unit") << true << "7" << "x" << "10/03/2026" << "03/03/2026" << 1 << "";
        QTest::newRow("zero") << true << "0" << "d" << "10/03/2026" << "03/03/2026" << 0 << "";
        QTest::newRow("cancel") << false << "5" << "d" << "10/03/2026" << "03/03/2026" << 0 << "";
        QTest::newRow("letters") << true << "abc" << "d" << "10/03/2026" << "03/03/2026" << 0 << "'abc' is not a valid integer value";
        QTest::newRow("a fraction") << true << "1.5" << "d" << "10/03/2026" << "03/03/2026" << 0 << "'1.5' is not a valid integer value";
        QTest::newRow("empty") << true << "" << "d" << "10/03/2026" << "03/03/2026" << 0 << "'' is not a valid integer value";
    }
    // clang-format on
    void postponeAnswers()
    {
        QFETCH(bool, ok);
        QFETCH(QString, amount);
        QFETCH(QString, unit);
        QFETCH(QString, due);
        QFETCH(QString, start);
        QFETCH(int, snapshots);
        QFETCH(QString, message);
        TWindowFixture fx(TaskLine(2, QStringLiteral("Hearing"), D(2026, 3, 10), D(2026, 3, 3)));
        StartActive(fx);
        // The two values answer the two prompts in order: the amount first, then the unit.
        QueueInputQueryAnswerForTesting(ok, {amount, unit});
        if (!message.isEmpty())
            QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
        const int depth = UndoStackDepth();
        Key(Qt::Key_F8);

        const QList<TInputQueryRecord> asked = TakeInputQueriesForTesting();
        QCOMPARE(asked.size(), 1);
        // Captions are compared exactly, and the trailing space is part of the text.
        QCOMPARE(asked[0].caption, QStringLiteral("Postpone "));
        QCOMPARE(asked[0].prompts,
                 (QStringList{"A number (negative to anticipate)",
                              "Type (d/g: days; w/s: weeks; m: months; y/a: years)"}));
        QCOMPARE(asked[0].initialValues, (QStringList{"7", "d"}));
        QCOMPARE(Task(QStringLiteral("Hearing")).DueDate, due);
        QCOMPARE(Task(QStringLiteral("Hearing")).StartDate, start);
        // Compares the growth of the history, so steps that already existed before F8 do not
        // matter.
        QCOMPARE(UndoStackDepth() - depth, snapshots);
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(),
                 message.isEmpty() ? QStringList() : QStringList{message});
    }

    void thePickerKeepsItsBindingForTheTodayButton()
    {
        TWindowFixture fx(Tasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        auto *picker = W<QDateEdit>(form, "DateEdit1");
        // A date picked with the picker alone changes no task.
        picker->setDate(Day(20));
        QCOMPARE(Task(QStringLiteral("Alpha")).DueDate, DateToText(Day(0)));

        Select(form, QStringLiteral("Bravo"));
        // F9 opens the calendar and binds the picker to the due date of the selected task. From
        // here on a change of the picker's date is written to a task, unlike the setDate above.
        Key(Qt::Key_F9);
        CloseCalendar(form);
        picker->setDate(Day(30)); // the day chosen in the calendar
        QCOMPARE(Task(QStringLiteral("Bravo")).DueDate, DateToText(Day(30)));
        // Bravo moves from day 1 to day 30 and so sorts behind Gamma on day 2.
        QCOMPARE(Titles(form), (QStringList{"Alpha", "Gamma", "Bravo"}));

        // Later, the today button re-dates whichever task is selected then.
        Select(form, QStringLiteral("Gamma"));
        // The button sets the picker to today, and the binding F9 left behind carries that date to
        // the due date of Gamma, not of Bravo, for which the calendar was opened.
        QTest::mouseClick(W<QPushButton>(form, "btnToday"), Qt::LeftButton);
        QCOMPARE(picker->date(), TestToday());
        QCOMPARE(Task(QStringLiteral("Gamma")).DueDate, DateToText(TestToday()));

        // F10 binds the start date instead.
        Select(form, QStringLiteral("Alpha"));
        Key(Qt::Key_F10);
        CloseCalendar(form);
        picker->setDate(Day(-4));
        QCOMPARE(Task(QStringLiteral("Alpha")).StartDate, DateToText(Day(-4)));
        // Day 0 is still the due date: with the start date bound, the picker must leave the other
        // field alone.
        QCOMPARE(Task(QStringLiteral("Alpha")).DueDate, DateToText(Day(0)));
    }

    void deleteKeysAndDeleteCompleted()
    {
        {
            // An empty list has nothing to delete, so the key must not leave an undo step either.
            // The inner block destroys this window before the next one is built.
            TWindowFixture fx(QByteArrayLiteral(""));
            StartActive(fx);
            const int depth = UndoStackDepth();
            Key(Qt::Key_Delete);
            QCOMPARE(UndoStackDepth(), depth);
        }
        TWindowFixture fx(Tasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        auto *drawer = W<TSlideDrawer>(form, "MultiView1");
        drawer->Open();
        const int depth = UndoStackDepth();
        QTest::mouseClick(W<QPushButton>(form, "btnDeleteCompletedDrawer"), Qt::LeftButton);
        QCOMPARE(TaskList().Count(), 3);
        QVERIFY(!HasTask(QStringLiteral("Done")) && !HasTask(QStringLiteral("Old")));
        QCOMPARE(fx.CountLog(QStringLiteral("Tidora... 3 tasks")) > 0, true);
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... 3 tasks"));
        QVERIFY(!drawer->IsOpen());
        // None completed now: still one snapshot and the count line.
        const int lines = fx.CountLog(QStringLiteral("Tidora... 3 tasks"));
        // The first click closed the drawer, so this one goes through the testing access instead
        // of the mouse.
        TMainWindowTesting(form).Click(QStringLiteral("btnDeleteCompletedDrawer"));
        // One step for the deletion of Done and Old, and one for the second click although it
        // found nothing to delete.
        QCOMPARE(UndoStackDepth(), depth + 2);
        QVERIFY(fx.CountLog(QStringLiteral("Tidora... 3 tasks")) > lines);
    }

    // The mended buttons: both say "completed", and both toggle the completed tasks.
    void hideShowButtonsToggleCompletedTasks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("btnHideShowCompleted") << "btnHideShowCompleted";
        QTest::newRow("btnHideCompletedDrawer") << "btnHideCompletedDrawer";
    }
    void hideShowButtonsToggleCompletedTasks()
    {
        QFETCH(QString, button);
        // Future starts on day 4, after today, so only the not-started box can bring it into view.
        // Its absence from the lists below shows that the buttons leave that box alone.
        TWindowFixture fx(Tasks() + TaskLine(1, QStringLiteral("Future"), Day(9), Day(4)));
        StartActive(fx);
        TForm1 &form = fx.form();
        QCOMPARE(W(form, "btnHideShowCompleted")->toolTip(),
                 QStringLiteral("F6 - Show/hide completed"));
        auto *completed = W<QCheckBox>(form, "chkShowCompleted");
        auto *notStarted = W<QCheckBox>(form, "chkShowNotStarted");
        auto *drawer = W<TSlideDrawer>(form, "MultiView1");
        drawer->Open();
        QTest::mouseClick(W<QPushButton>(form, qPrintable(button)), Qt::LeftButton);
        QVERIFY(completed->isChecked());
        QVERIFY(!notStarted->isChecked());
        QCOMPARE(Titles(form), (QStringList{"Old", "Done", "Alpha", "Bravo", "Gamma"}));
        // The two buttons differ only here: the drawer's own button closes the drawer, while the
        // one on the window leaves it open.
        QCOMPARE(drawer->IsOpen(), button == QLatin1String("btnHideShowCompleted"));
        drawer->Open();
        QTest::mouseClick(W<QPushButton>(form, qPrintable(button)), Qt::LeftButton);
        QVERIFY(!completed->isChecked());
        QVERIFY(!notStarted->isChecked());
        QCOMPARE(Titles(form), (QStringList{"Alpha", "Bravo", "Gamma"}));
        // F6 stays with the tasks not started yet.
        List(form)->setFocus();
        Key(Qt::Key_F6);
        QVERIFY(notStarted->isChecked());
        QVERIFY(!completed->isChecked());
        QCOMPARE(Titles(form), (QStringList{"Alpha", "Bravo", "Gamma", "Future"}));
    }

    void colourFilterSquareGoesThroughSevenStates()
    {
        TWindowFixture fx(Tasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        // Done and Old are hidden until this box is checked, and the final count of five includes
        // them.
        W<QCheckBox>(form, "chkShowCompleted")->setChecked(true);
        auto *square = W<TColourFilterSquare>(form, "FColorFilterRect");
        const QList<QRgb> fills{0xFF808080, 0xFF1E90FF, 0xFFFFFF00,
                                0xFFFFA500, 0xFFFF0000, 0xFF32CD32};
        // Both lists are indexed by the filter state, which equals the colour code of the tasks
        // shown. States 2 and 3 are empty because Tasks() has no task with those codes.
        const QList<QStringList> rows{{"Old", "Done"}, {"Alpha"}, {}, {}, {"Bravo"}, {"Gamma"}};
        for (int state = 0; state < 6; ++state) {
            QTest::mouseClick(square, Qt::LeftButton);
            QCOMPARE(TMainWindowTesting(form).CurrentColourFilter(), state);
            QCOMPARE(square->FillColour(), QColor::fromRgba(fills[state]));
            QCOMPARE(square->OutlineColour(), QColor(Qt::white));
            QCOMPARE(Titles(form), rows[state]);
        }
        QTest::mouseClick(square, Qt::LeftButton);
        // The seventh click leaves state 5 for -1, which means no filter: the fill turns
        // transparent and the whole list returns.
        QCOMPARE(TMainWindowTesting(form).CurrentColourFilter(), -1);
        QCOMPARE(square->FillColour().alpha(), 0);
        QCOMPARE(square->OutlineColour(), QColor::fromRgba(0xFF808080));
        QCOMPARE(Titles(form).size(), 5);
    }

    // Every command that changes tasks is undone by one Ctrl+Z.
    void everyCommandUndoesInOneStep_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *c :
             {"add", "Return", "green Return", "square", "Delete", "delete completed", "popup save",
              "duplicate", "popup delete", "postpone", "picker", "wizard"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void everyCommandUndoesInOneStep()
    {
        QFETCH(QString, command);
        TWindowFixture fx(Tasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        Select(form, QStringLiteral("Bravo"));
        const QStringList before = Snapshot();
        // Opens the popup on the selected task and waits until its title field has the keyboard,
        // so that the edits which follow do not run ahead of the popup.
        const auto popup = [&form] {
            Key(Qt::Key_F2);
            QTRY_COMPARE(QApplication::focusWidget(), W(form, "edtItem"));
        };
        if (command == QLatin1String("add")) {
            Key(Qt::Key_F3);
            // Cancel only closes the popup; the task that F3 added stays in the list, which is why
            // the snapshot differs afterwards.
            TMainWindowTesting(form).Click(QStringLiteral("btnCancelPopup"));
        } else if (command == QLatin1String("Return")) {
            Key(Qt::Key_Return);
        } else if (command == QLatin1String("green Return")) {
            Select(form, QStringLiteral("Gamma"));
            Key(Qt::Key_Return);
        } else if (command == QLatin1String("square")) {
            ClickRow(form, QStringLiteral("Alpha"), "Image");
        } else if (command == QLatin1String("Delete")) {
            Key(Qt::Key_Delete);
        } else if (command == QLatin1String("delete completed")) {
            TMainWindowTesting(form).Click(QStringLiteral("btnDeleteCompletedDrawer"));
        } else if (command == QLatin1String("popup save")) {
            popup();
            // Title and colour are changed together before saving, so this row also shows that one
            // save is one undo step however many fields it touches.
            W<QLineEdit>(form, "edtItem")->setText(QStringLiteral("Changed"));
            W<QPushButton>(form, "btnGreen")->click();
            TMainWindowTesting(form).Click(QStringLiteral("btnOKpopup"));
        } else if (command == QLatin1String("duplicate")) {
            popup();
            TMainWindowTesting(form).Click(QStringLiteral("btnDuplicate"));
        } else if (command == QLatin1String("popup delete")) {
            popup();
            TMainWindowTesting(form).Click(QStringLiteral("btnDelete"));
        } else if (command == QLatin1String("postpone")) {
            QueueInputQueryAnswerForTesting(true, {QStringLiteral("3"), QStringLiteral("m")});
            Key(Qt::Key_F8);
        } else if (command == QLatin1String("picker")) {
            Key(Qt::Key_F9);
            CloseCalendar(form);
            W<QDateEdit>(form, "DateEdit1")->setDate(Day(40));
        } else if (command == QLatin1String("wizard")) {
            QueueInputQueryAnswerForTesting(true, {QStringLiteral("Case")});
            PickWizardLine(form, 0);
            QVERIFY(HasTask(QStringLiteral("Case first")));
        }
        // Guards the comparison after the undo: a command that did nothing would otherwise pass.
        QVERIFY(Snapshot() != before);
        // Some commands leave the focus elsewhere, and a text field would take Ctrl+Z as its own
        // text undo.
        List(form)->setFocus();
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Snapshot(), before);
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... 5 tasks"));
    }

    // The Undo button is enabled exactly while there is something to undo: after each step of
    // `steps` (add: F3 and Cancel; undo: the button itself; merge: a transfer's result, which
    // clears the history; edit merge: an outside edit's, which is one more step), `enabled` holds
    // what the button shows.
    void undoButtonFollowsTheHistory_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Entry i is the button's state after step i, so both lists must have the same length. For
        // two adds and two undos the depth runs 1, 2, 1, 0, giving true, true, true, false.
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("start") << QStringList{} << QList<bool>{};
        QTest::newRow("add, undo") << QStringList{"add", "undo"} << QList<bool>{true, false};
        QTest::newRow("two adds, two undos")
            << QStringList{"add", "add", "undo", "undo"} << QList<bool>{true, true, true, false};
        QTest::newRow("merge clears")
            << QStringList{"add", "add", "merge", "add"} << QList<bool>{true, true, false, true};
        QTest::newRow("edit merge is a step")
            << QStringList{"edit merge", "undo"} << QList<bool>{true, false};
    }
    void undoButtonFollowsTheHistory()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, enabled);
        TWindowFixture fx(Tasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        auto *undo = W<QPushButton>(form, "btnUndo");
        QVERIFY(!undo->isEnabled()); // the load of the list is no step
        // Stands in for a merge: the callback copies the current list into the result, adds one
        // task and returns true to have it applied. The flag decides whether the change becomes an
        // undo step or clears the history.
        const auto merge = [](bool undoStep) {
            return TaskDocument().ApplyTransferResult(
                [](const TTaskList &current, TTaskList &result) {
                    result = current;
                    result.Add(TTaskItem::Create(1, QStringLiteral("From the server"), QString(),
                                                 Day(3), QDate()));
                    return true;
                },
                undoStep);
        };
        for (int i = 0; i < steps.size(); ++i) {
            const QString &step = steps[i];
            if (step == QLatin1String("add")) {
                List(form)->setFocus();
                Key(Qt::Key_F3);
                QVERIFY(TMainWindowTesting(form).Click(QStringLiteral("btnCancelPopup")));
            } else if (step == QLatin1String("undo")) {
                QVERIFY(TMainWindowTesting(form).Click(QStringLiteral("btnUndo")));
            } else {
                QVERIFY(merge(step == QLatin1String("edit merge")));
            }
            QVERIFY2(undo->isEnabled() == enabled[i], qPrintable(step));
            // Checks the button against the document's own history as well, so a wrong expectation
            // in the table and a stale button can be told apart.
            QCOMPARE(undo->isEnabled(), TaskDocument().UndoDepth() > 0);
        }
        // Undone back to the start: the button is off and takes no click.
        while (TaskDocument().UndoDepth() > 0)
            QVERIFY(TMainWindowTesting(form).Click(QStringLiteral("btnUndo")));
        QVERIFY(!undo->isEnabled());
        // Click returns false when the button cannot be pressed, which the checks on its result
        // above depend on too.
        QVERIFY(!TMainWindowTesting(form).Click(QStringLiteral("btnUndo")));
    }

    // The worked examples: line 4 chained from Monday 2 March 2026; line 3 counted back from the
    // hearing on Friday 20 March 2026.
    void wizardWorkedExamples_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QDate>("chosen");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected"); // "title|due|start"
        // The chosen date is where the count begins. The second task starts on 4 May, the day the
        // first one is due; the first has no predecessor and so no start date.
        QTest::newRow("line 4, chained") << 3 << D(2026, 3, 2) << "Case 12"
                                         << QStringList{"Case 12 Conclusionale|04/05/2026|",
                                                        "Case 12 Replica|25/05/2026|04/05/2026"};
        // Here the chosen date is the due date of the last task, and the earlier ones are reckoned
        // back from it. Each start is again the due date of the task before, as with 10 March for
        // the hearing.
        QTest::newRow("line 3, from the hearing")
            << 2 << D(2026, 3, 20) << "Rossi"
            << QStringList{"Rossi Comparsa|09/01/2026|", "Rossi I memoria|06/02/2026|09/01/2026",
                           "Rossi II memoria|27/02/2026|06/02/2026",
                           "Rossi III memoria|10/03/2026|27/02/2026",
                           "Rossi Udienza|20/03/2026|10/03/2026"};
    }
    void wizardWorkedExamples()
    {
        QFETCH(int, line);
        QFETCH(QDate, chosen);
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        TWindowFixture fx(QByteArrayLiteral(""));
        // Written before StartActive, so that the table is in place when the window starts.
        WriteAll(fx.dataFile(QStringLiteral("wizard.csv")), BuiltInWizardTable());
        StartActive(fx);
        TForm1 &form = fx.form();
        auto *combo = W<QComboBox>(form, "cmbWizard");
        QCOMPARE(combo->count(), 7);
        W<QDateEdit>(form, "DateEdit1")->setDate(chosen);
        QueueInputQueryAnswerForTesting(true, {title});
        PickWizardLine(form, line);
        QCOMPARE(TaskList().Count(), int(expected.size()));

        const QList<TInputQueryRecord> asked = TakeInputQueriesForTesting();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].caption, QStringLiteral("Add task from wizard  "));
        QCOMPARE(asked[0].prompts, QStringList{"Enter title  "});
        QCOMPARE(asked[0].initialValues, QStringList{""});
        // The combo goes back to no selection after a run, so the same line can be picked again,
        // as the loop below does.
        QCOMPARE(combo->currentIndex(), -1);
        // In list order after the refresh: sorted by due date, all blue.
        QStringList tasks;
        for (int i = 0; i < TaskList().Count(); ++i) {
            const TTaskItem &t = TaskList().At(i);
            QCOMPARE(t.ImageIndex, 1);
            tasks << t.Title + QLatin1Char('|') + t.DueDate + QLatin1Char('|') + t.StartDate;
        }
        QCOMPARE(tasks, expected);
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... %1 tasks").arg(expected.size()));

        // Cancel, or an empty title, adds nothing; the list is refreshed all the same.
        for (bool ok : {false, true}) {
            // The first pass cancels the question and the second accepts it with an empty title.
            // Both must still ask once and leave the task count and the undo depth unchanged.
            QueueInputQueryAnswerForTesting(ok, {QString()});
            const int undo = UndoStackDepth();
            PickWizardLine(form, line);
            QCOMPARE(TakeInputQueriesForTesting().size(), 1);
            QCOMPARE(TaskList().Count(), int(expected.size()));
            QCOMPARE(UndoStackDepth(), undo);
        }
        // Closing the list without a pick asks nothing.
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        combo->hidePopup();
        // Gives a wizard run queued by the closing list the chance to start, so that the empty
        // record below really proves none was.
        QCoreApplication::processEvents();
        QVERIFY(TakeInputQueriesForTesting().isEmpty());
    }
};

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestEditCommands)
#include "tst_EditCommands.moc"
