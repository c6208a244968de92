// The keyboard: the list's key table, type-to-search, Escape, the window's keys, the Return
// guard of the popup's title field and the popup's hold on the list's keys.
#include "tests/ui/edit/EditTestSupport.h"

#include "dates/StringHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "ui/InputQueryDialog.h"
#include "ui/MainWindowTesting.h"
#include "ui/PopupPanel.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Shown by due date: Alpha (blue, selected at start), Bravo (red), Gamma (green, weekly).
// Hidden: Done (completed) and Future (starts in three days).
QByteArray FiveTasks()
{
    // Titles, due dates and colours are picked so that each view has one certain order: Done, due
    // Day(-1), would come first and Future, due Day(5), last. The F6 and F7 rows of the key table
    // rely on this.
    return TaskLine(1, QStringLiteral("Alpha"), Day(0))
        + TaskLine(4, QStringLiteral("Bravo"), Day(1))
        + TaskLine(5, QStringLiteral("Gamma"), Day(2), {}, QStringLiteral("1w"))
        + TaskLine(0, QStringLiteral("Done"), Day(-1))
        + TaskLine(1, QStringLiteral("Future"), Day(5), Day(3));
}

} // namespace

// Each test opens its own window on FiveTasks(), so a deletion or colour change in one cannot
// reach the next. Key() names no target widget, which makes the focus part of what is tested: a
// test that moved the focus puts it back on the list before using a list key.
class TestEditKeys : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test. The clock has to be fixed by then, because
    // Day() and TestToday() are used both for the data and for the expected dates.
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
    }

    // Each key pressed once with the list focused and Alpha selected.
    // clang-format off
    void listKeyTable_data()
    {
        // The values streamed into a row must follow the order and the exact types of these
        // columns. That is why enum values are cast to int, while a plain literal such as "z" is
        // taken as a QString.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("rows");   // the rows afterwards
        QTest::addColumn<int>("alphaColour");    // -1: Alpha is gone
        QTest::addColumn<int>("snapshots");      // undo snapshots taken
        QTest::addColumn<bool>("popupOpen");
        QTest::addColumn<QString>("search");     // the search box's text
        QTest::addColumn<QString>("tab");        // the current tab

        // The rows before any key. A test row that expects this list unchanged says that the key
        // neither removed, added nor filtered a task.
        const QStringList shown{"Alpha", "Bravo", "Gamma"};
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
                  alt = Qt::AltModifier;
        // Alpha is blue, 1, so the next phase is yellow, 2. The change takes one undo snapshot.
        QTest::newRow("Return: next phase") << int(Qt::Key_Return) << none << shown << 2 << 1 << false << "" << "TabItem1";
        QTest::newRow("Shift+Return: any modifiers") << int(Qt::Key_Return) << shift << shown << 2 << 1 << false << "" << "TabItem1";
        QTest::newRow("Escape: rows again") << int(Qt::Key_Escape) << none << shown << 1 << 0 << false << "" << "TabItem1";
        QTest::newRow("Delete") << int(Qt::Key_Delete) << none << QStringList{"Bravo", "Gamma"} << -1 << 1 << false << "" << "TabItem1";
        QTest::newRow("Ctrl+minus") << int(Qt::Key_Minus) << ctrl << QStringList{"Bravo", "Gamma"} << -1 << 1 << false << "" << "TabItem1";
        // Ctrl must be the one modifier held: with Shift added the same key deletes nothing and
        // takes no snapshot.
        QTest::newRow("Ctrl+Shift+minus: not Ctrl") << int(Qt::Key_Minus) << (ctrl | shift) << shown << 1 << 0 << false << "" << "TabItem1";
        QTest::newRow("F2: popup") << int(Qt::Key_F2) << none << shown << 1 << 0 << true << "" << "TabItem1";
        // The new task is listed between Alpha, due Day(0), and Bravo, due Day(1). Its popup opens
        // at once, and Alpha keeps its colour.
        QTest::newRow("F3: add") << int(Qt::Key_F3) << none << QStringList{"Alpha", "task", "Bravo", "Gamma"} << 1 << 1 << true << "" << "TabItem1";
        QTest::newRow("Ctrl+plus (= key): add") << int(Qt::Key_Equal) << ctrl << QStringList{"Alpha", "task", "Bravo", "Gamma"} << 1 << 1 << true << "" << "TabItem1";
        QTest::newRow("Ctrl+Alt+plus: not Ctrl") << int(Qt::Key_Equal) << (ctrl | alt) << shown << 1 << 0 << false << "" << "TabItem1";
        QTest::newRow("F4: nothing") << int(Qt::Key_F4) << none << shown << 1 << 0 << false << "" << "TabItem1";
        QTest::newRow("F5: refresh") << int(Qt::Key_F5) << none << shown << 1 << 0 << false << "" << "TabItem1";
        // F6 and F7 change which tasks are shown and not the tasks themselves, so the row list
        // grows by one while the snapshot count stays 0.
        QTest::newRow("F6: not started") << int(Qt::Key_F6) << none << QStringList{"Alpha", "Bravo", "Gamma", "Future"} << 1 << 0 << false << "" << "TabItem1";
        QTest::newRow("F7: completed") << int(Qt::Key_F7) << none << QStringList{"Done", "Alpha", "Bravo", "Gamma"} << 1 << 0 << false << "" << "TabItem1";
        QTest::newRow("F1: manual on the Info tab") << int(Qt::Key_F1) << none << shown << 1 << 0 << false << "" << "TabItem3";
        QTest::newRow("Ctrl+2: options") << int(Qt::Key_2) << ctrl << shown << 1 << 0 << false << "" << "TabItem2";
        QTest::newRow("Ctrl+3: info") << int(Qt::Key_3) << ctrl << shown << 1 << 0 << false << "" << "TabItem3";
        // No title contains a z, so the list is empty, yet Alpha still exists in the document with
        // colour 1. Hidden by the search is not the same as gone, which is marked by -1.
        QTest::newRow("Z alone: search") << int(Qt::Key_Z) << none << QStringList{} << 1 << 0 << false << "z" << "TabItem1";
        // Shift does not stop a letter from searching, and the box holds a small g. Gamma still
        // matches, so the search ignores case.
        QTest::newRow("Shift+G: search") << int(Qt::Key_G) << shift << QStringList{"Gamma"} << 1 << 0 << false << "g" << "TabItem1";
        QTest::newRow("Alt+Z: nothing") << int(Qt::Key_Z) << alt << shown << 1 << 0 << false << "" << "TabItem1";
        QTest::newRow("Ctrl+Shift+Z: not undo") << int(Qt::Key_Z) << (ctrl | shift) << shown << 1 << 0 << false << "" << "TabItem1";
    }
    // clang-format on
    void listKeyTable()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, rows);
        QFETCH(int, alphaColour);
        QFETCH(int, snapshots);
        QFETCH(bool, popupOpen);
        QFETCH(QString, search);
        QFETCH(QString, tab);
        TWindowFixture fx(FiveTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        // Checks the starting point that the expected colours depend on. SelectedTaskIndex() is an
        // index into TaskList(), not a row of the view.
        QCOMPARE(TaskList().At(TMainWindowTesting(form).SelectedTaskIndex()).Title,
                 QStringLiteral("Alpha"));
        // Snapshots are compared as a difference from this depth, so whatever the stack held at
        // the start does not matter.
        const int depth = UndoStackDepth();

        Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(Titles(form), rows);
        // Task() is asked for Alpha only after HasTask() has found it; the rows that delete it
        // compare -1 instead.
        QCOMPARE(HasTask(QStringLiteral("Alpha")) ? Task(QStringLiteral("Alpha")).ImageIndex : -1,
                 alphaColour);
        QCOMPARE(UndoStackDepth() - depth, snapshots);
        QCOMPARE(W<TPopupPanel>(form, "Popup1")->IsOpen(), popupOpen);
        QCOMPARE(List(form)->SearchBox()->text(), search);
        QCOMPARE(W<QTabWidget>(form, "TabControl1")->currentWidget()->objectName(), tab);
        // A key that begins a search must also move the focus to the box, or the second letter
        // would not be typed there. Keys that search nothing are not held to this.
        if (!search.isEmpty())
            QCOMPARE(QApplication::focusWidget(), List(form)->SearchBox());
    }

    void undoAndTheDatePickerKeys()
    {
        TWindowFixture fx(FiveTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        Key(Qt::Key_Delete);
        QVERIFY(!HasTask(QStringLiteral("Alpha")));
        Key(Qt::Key_Z, Qt::ControlModifier);
        // Undo must restore the task with its fields, not just a row of that name, so the due date
        // is compared before the order of the rows.
        QCOMPARE(Task(QStringLiteral("Alpha")).DueDate, DateToText(Day(0)));
        QCOMPARE(Titles(form), (QStringList{"Alpha", "Bravo", "Gamma"}));

        // F9 puts the selected task's due date in the picker and drops its calendar down; F10 the
        // start date, today when there is none.
        auto *picker = W<QDateEdit>(form, "DateEdit1");
        // Bravo is due on Day(1) and has no start date. F9 must therefore show Day(1) and F10
        // today, two different dates, so a picker left unchanged by F10 would be noticed.
        List(form)->SelectRow(RowOf(form, QStringLiteral("Bravo")));
        Key(Qt::Key_F9);
        QCOMPARE(picker->date(), Day(1));
        // The calendar may appear only after events have been processed, so its visibility is
        // polled for.
        QTRY_VERIFY(picker->calendarWidget()->isVisible());
        // The dropped calendar is a popup window and would hold the keyboard. It is hidden and the
        // list focused again, so that F10 arrives as a key of the list.
        picker->calendarWidget()->window()->hide();
        List(form)->setFocus();
        Key(Qt::Key_F10);
        QCOMPARE(picker->date(), TestToday());
        picker->calendarWidget()->window()->hide();
    }

    void ctrlLAndCtrlSReachTheServerLetterAloneSearches()
    {
        TWindowFixture fx(FiveTasks());
        StartActive(fx);
        // No server is set: each transfer stops at the missing login, which it logs.
        const QString missing = Cat().sErrorMissingFTPLogin;
        Key(Qt::Key_S, Qt::ControlModifier);
        // Waiting for the log line also lets the save reach its end before Ctrl+L is pressed.
        QTRY_COMPARE(fx.CountLog(missing), 1);
        List(fx.form())->setFocus();
        Key(Qt::Key_L, Qt::ControlModifier);
        // The load runs once the save has ended.
        QTRY_COMPARE(fx.CountLog(missing), 2);
        List(fx.form())->setFocus();
        Key(Qt::Key_S);
        // Without Ctrl the same letter is text for the search box, and the log count stays at the
        // 2 reached by the save and the load.
        QCOMPARE(List(fx.form())->SearchBox()->text(), QStringLiteral("s"));
        QCOMPARE(fx.CountLog(missing), 2);
    }

    void typeToSearchThenEscape()
    {
        TWindowFixture fx(FiveTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        QLineEdit *search = List(form)->SearchBox();
        // The list has the focus here, so this first letter goes through type-to-search, which
        // fills the box and moves the focus. All three shown titles contain an a; the l that
        // follows leaves Alpha alone.
        Key(Qt::Key_A);
        Key(Qt::Key_L); // typed into the box itself now
        QCOMPARE(search->text(), QStringLiteral("al"));
        QCOMPARE(QApplication::focusWidget(), search);
        QCOMPARE(Titles(form), QStringList{"Alpha"});
        Key(Qt::Key_1); // a digit in the box stays there
        QCOMPARE(search->text(), QStringLiteral("al1"));
        QCOMPARE(QApplication::focusWidget(), search);

        // Escape also closes the drawer.
        auto *drawer = W<TSlideDrawer>(form, "MultiView1");
        // Opened while the search still holds "al1", so that a single Escape has to clear the
        // text, close the drawer and bring back the focus.
        drawer->Open();
        Key(Qt::Key_Escape);
        QVERIFY(search->text().isEmpty());
        QVERIFY(!drawer->IsOpen());
        QCOMPARE(QApplication::focusWidget(), List(form));
        // Three rows, not five: clearing the search brings back the normal view, in which Done and
        // Future stay hidden.
        QCOMPARE(Titles(form).size(), 3);
    }

    void digitOneAndCtrlOneComeBackToTheList()
    {
        TWindowFixture fx(FiveTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        auto *tabs = W<QTabWidget>(form, "TabControl1");
        Key(Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(tabs->currentWidget(), W(form, "TabItem2"));
        // The focus is moved to a check box first, so Ctrl+1 is shown to work from outside the
        // list and not as one of the list's own keys.
        W<QCheckBox>(form, "chkShowLog")->setFocus();
        QCOMPARE(QApplication::focusWidget(), W(form, "chkShowLog"));
        Key(Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(tabs->currentWidget(), W(form, "TabItem1"));
        QCOMPARE(QApplication::focusWidget(), List(form));

        // 1 alone from a control that takes no text: the list gets the focus.
        W<QPushButton>(form, "btnTasks")->setFocus();
        // In the search box the same digit is text, as typeToSearchThenEscape() shows; a button
        // has no use for it, so here it leads back to the list.
        Key(Qt::Key_1);
        QCOMPARE(QApplication::focusWidget(), List(form));
    }

    void theOpenPopupHoldsTheListsKeys()
    {
        TWindowFixture fx(FiveTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        Key(Qt::Key_F2);
        QVERIFY(W<TPopupPanel>(form, "Popup1")->IsOpen());
        const int depth = UndoStackDepth();
        // The keys are sent straight to the list, past the focus, so the popup's hold itself is
        // tested. Unheld, they would add a task, delete one, advance a colour, move the selection
        // and start a search.
        for (Qt::Key key : {Qt::Key_F3, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Down, Qt::Key_B})
            QTest::keyClick(List(form), key);
        QCOMPARE(TaskList().Count(), 5);
        // The count alone would not be enough, since an add by F3 and a removal by Delete cancel
        // out at 5. Each would take a snapshot, though, and show up here.
        QCOMPARE(UndoStackDepth(), depth);
        QCOMPARE(Task(QStringLiteral("Alpha")).ImageIndex, 1);
        QCOMPARE(TaskList().At(TMainWindowTesting(form).SelectedTaskIndex()).Title,
                 QStringLiteral("Alpha"));
        QVERIFY(List(form)->SearchBox()->text().isEmpty());
    }

    void returnInTheTitleSavesAndTheListLetsItsReleaseGo()
    {
        TWindowFixture fx(FiveTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        List(form)->SelectRow(RowOf(form, QStringLiteral("Bravo")));
        Key(Qt::Key_F2);
        auto *title = W<QLineEdit>(form, "edtItem");
        // The title field may get the focus a little after the popup opens, so it is waited for
        // before anything is typed.
        QTRY_COMPARE(QApplication::focusWidget(), title);
        // The whole title is selected, so the typed text replaces it. Without the selection, the
        // new title would not come out as plain "Bravo 2".
        QCOMPARE(title->selectedText(), QStringLiteral("Bravo"));
        QTest::keyClicks(title, QStringLiteral("Bravo 2"));

        // The press saves and closes the popup; the release lands on the list, which must not
        // treat it as its own Return (the red task would turn gray).
        QTest::keyPress(title, Qt::Key_Return);
        // Press and release are sent separately because the popup closes between them, and the
        // release then belongs to whichever widget has the focus.
        QVERIFY(!W<TPopupPanel>(form, "Popup1")->IsOpen());
        QCOMPARE(QApplication::focusWidget(), List(form));
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
        // Red is 4. Had the list acted on the release, the task would be at 0.
        QCOMPARE(Task(QStringLiteral("Bravo 2")).ImageIndex, 4);
        QCOMPARE(TaskList().At(TMainWindowTesting(form).SelectedTaskIndex()).Title,
                 QStringLiteral("Bravo 2"));

        // Half a second later Return is the list's again.
        QTest::qWait(600);
        // With the guard over, the same key advances the red task from 4 to 0. It leaves the view
        // as completed, but Task() still finds it in the document.
        Key(Qt::Key_Return);
        QCOMPARE(Task(QStringLiteral("Bravo 2")).ImageIndex, 0);
    }

    void oneCtrlQWithTheListFocusedSavesOnce()
    {
        TWindowFixture fx(FiveTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        QCOMPARE(QApplication::focusWidget(), List(form));
        Key(Qt::Key_Q, Qt::ControlModifier);
        // The window may close after the key has been handled, so the counts below are read once
        // it is no longer visible.
        QTRY_VERIFY(!form.isVisible());
        // One log line and one backup show that the key was acted on once, although both the list
        // and the window could answer it. The file is then read to make sure the tasks were really
        // written.
        QCOMPARE(fx.CountLog(QStringLiteral("Settings saved on file: ")), 1);
        QCOMPARE(fx.BackupCount(), 1);
        QVERIFY(ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))).contains("Gamma"));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below it
// because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestEditKeys)
#include "tst_EditKeys.moc"
