// The task popup (opening, colour buttons, its six actions, dragging, modality) and the list's
// mouse clicks that open it or advance a colour.
#include "tests/ui/edit/EditTestSupport.h"

#include "dates/StringHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "ui/GradientRect.h"
#include "ui/InputQueryDialog.h"
#include "ui/MainWindowTesting.h"
#include "ui/NoticeArea.h"
#include "ui/PopupPanel.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Shown by due date: Alpha (blue), Bravo (red, starts two days ago), Gamma (green, every 2 weeks).
QByteArray ThreeTasks()
{
    // Each task covers a different case: Alpha can advance its colour, Bravo has a start date that
    // can be kept or moved, and Gamma has a recurrence code. With these due dates the rows stand
    // in the order written.
    return TaskLine(1, QStringLiteral("Alpha"), Day(0))
        + TaskLine(4, QStringLiteral("Bravo"), Day(1), Day(-2))
        + TaskLine(5, QStringLiteral("Gamma"), Day(2), {}, QStringLiteral("2w"));
}

TPopupPanel *Popup(TForm1 &form)
{
    return W<TPopupPanel>(form, "Popup1");
}
QLineEdit *Edit(TForm1 &form, const char *name)
{
    return W<QLineEdit>(form, name);
}
// Sends a left click to the middle of the named button itself, whatever may lie over it. Whether
// the popup's cover stops a click is therefore tested separately, in
// draggedByItsBackgroundAndModalWhileOpen().
void Press(TForm1 &form, const char *name)
{
    QTest::mouseClick(W<QPushButton>(form, name), Qt::LeftButton);
}

// Opens the popup for a task with F2 on its row.
void OpenFor(TForm1 &form, const QString &title)
{
    // The task must be shown, as it is looked up by its row. The focus is set as well because F2
    // is a key of the list, and an earlier button press may have left the focus elsewhere.
    List(form)->SelectRow(RowOf(form, title));
    List(form)->setFocus();
    Key(Qt::Key_F2);
    // Returns once the title field has the focus, so a caller can type or press buttons without a
    // late focus change getting in between.
    QTRY_COMPARE(QApplication::focusWidget(), Edit(form, "edtItem"));
}

// The position in this array is the colour value stored in a task: 0 for gray, 1 for blue, up to 4
// for red and 5 for green. The tests index it by that value, so the order must not change.
const char *const kColourButtons[] = {"btnGray",   "btnBlue", "btnYellow",
                                      "btnOrange", "btnRed",  "btnGreen"};

// Gives the checked state of the six buttons in the order of kColourButtons. Comparing the whole
// list shows both that the right button is pressed and that no second one is.
QList<bool> PressedColours(TForm1 &form)
{
    QList<bool> pressed;
    for (const char *name : kColourButtons)
        pressed << W<QPushButton>(form, name)->isChecked();
    return pressed;
}

} // namespace

// Tests read the result from the document, the rows and the popup's widgets, and use
// TMainWindowTesting for state that has no widget, such as the edited task's index. The undo depth
// tells a change that was stored from one that was dropped. Tasks that are renamed or moved are
// followed by InternalID, because titles and list positions change.
class TestEditPopup : public QObject
{
    Q_OBJECT

private slots:
    // The fixed clock and the English catalogue are both needed by the literal texts compared
    // below, such as the window title and the notices that quote a date.
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
    }

    void addMakesABlueTaskAndOpensItCentred()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        // The due date of a new task comes from this picker. A day other than today is chosen so
        // that the due date, Day(5), cannot be mistaken for the start date, which is today.
        W<QDateEdit>(form, "DateEdit1")->setDate(Day(5));
        const int depth = UndoStackDepth();
        Press(form, "btnAdd");

        const TTaskItem added = Task(QStringLiteral("task"));
        QCOMPARE(added.ImageIndex, 1);
        QCOMPARE(added.DueDate, DateToText(Day(5)));
        QCOMPARE(added.StartDate, DateToText(TestToday()));
        QVERIFY(added.Recurring.isEmpty());
        QCOMPARE(UndoStackDepth(), depth + 1);
        // The add may place the task anywhere in the list, so the selection is compared by
        // identifier rather than by position.
        QCOMPARE(TaskList().At(TMainWindowTesting(form).SelectedTaskIndex()).InternalID,
                 added.InternalID);
        // Due on Day(5), the new task sorts behind Gamma, due on Day(2).
        QCOMPARE(Titles(form), (QStringList{"Alpha", "Bravo", "Gamma", "task"}));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... 4 tasks"));

        // Open over the middle of the window, title ready to be typed over.
        QVERIFY(Popup(form)->IsOpen());
        QVERIFY(TMainWindowTesting(form).IsNewTask());
        QCOMPARE(Popup(form)->geometry().center(), form.rect().center());
        QTRY_COMPARE(QApplication::focusWidget(), Edit(form, "edtItem"));
        // The default title is selected as a whole, so the first character typed replaces it.
        QCOMPARE(Edit(form, "edtItem")->selectedText(), QStringLiteral("task"));
        // The second button of the six is blue, value 1, matching the ImageIndex checked above.
        QCOMPARE(PressedColours(form), (QList<bool>{false, true, false, false, false, false}));

        // Cancel keeps it; a second add makes another with its own identifier.
        Press(form, "btnCancelPopup");
        QVERIFY(!Popup(form)->IsOpen());
        // The new-task mark ends with the popup, even though the task itself is kept.
        QVERIFY(!TMainWindowTesting(form).IsNewTask());
        Press(form, "btnAdd");
        Press(form, "btnCancelPopup");
        // Three tasks from the file and two added ones. Both added tasks are called "task", so
        // only the identifier tells them apart.
        QCOMPARE(TaskList().Count(), 5);
        QStringList ids;
        for (int i = 0; i < TaskList().Count(); ++i)
            ids << QString::number(TaskList().At(i).InternalID);
        // Five identifiers remain after duplicates are removed only if all five differ.
        ids.removeDuplicates();
        QCOMPARE(ids.size(), 5);
    }

    void savingANewTaskSortsItAndKeepsItSelected()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        // The earliest due date puts the new task at the top while the list is sorted by date. The
        // sort by title below then has to find its place again.
        W<QDateEdit>(form, "DateEdit1")->setDate(Day(-3));
        Press(form, "btnAdd");
        QTRY_COMPARE(QApplication::focusWidget(), Edit(form, "edtItem"));
        // Typed over the selected default title, so the field holds just "Zulu".
        QTest::keyClicks(Edit(form, "edtItem"), QStringLiteral("Zulu"));
        W<QPushButton>(form, "btnTasks")->click(); // sort by title, descending next
        Press(form, "btnOKpopup");
        // By title descending, with the new title already counted: Zulu, Gamma, Bravo, Alpha.
        // Sorted by due date, Alpha would come before Bravo.
        QCOMPARE(Titles(form), (QStringList{"Zulu", "Gamma", "Bravo", "Alpha"}));
        QCOMPARE(TaskList().At(TMainWindowTesting(form).SelectedTaskIndex()).Title,
                 QStringLiteral("Zulu"));
        // The index of the edited task must follow it through the sort. An index left from before
        // could point to another task.
        QCOMPARE(TMainWindowTesting(form).EditingTaskIndex(),
                 IndexOfTaskID(TaskList(), Task(QStringLiteral("Zulu")).InternalID));
    }

    // Fields typed into the popup of Bravo (red, due tomorrow, started two days ago), then Save.
    // clang-format off
    void saveTakesWhatIsValid_data()
    {
        // The first six columns are what is put into the popup; the last two are what must come
        // out. The unit is an index in the unit box, where 1 gives "w" and 2 gives "m".
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("colour"); // button pressed, empty for none
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QStringList>("expected"); // title, due, start, colour, code
        QTest::addColumn<QString>("notice"); // what the window then says over the list

        // The same texts serve as input and as expected result, so a row that changes one field
        // shows that the others come back unaltered.
        const QString due = DateToText(Day(1)), start = DateToText(Day(-2));
        // An empty title falls back to the old one without a notice. The code stays empty although
        // the number box holds 1, since the task is red.
        QTest::newRow("empty title keeps it") << "" << due << start << "" << 1 << 0
                                               << QStringList{"Bravo", due, start, "4", ""} << "";
        // The text has the shape of a date, but February has no 31st. The rest is still saved; the
        // rejected text and the date kept in its place are named in the notice.
        QTest::newRow("31/02 keeps the due date") << "Bravo" << "31/02/2026" << start << "" << 1 << 0
                                                   << QStringList{"Bravo", due, start, "4", ""}
                                                   << "\"31/02/2026\" is not a date: the due date stays " + due + ".";
        QTest::newRow("a word keeps the start date") << "Bravo" << due << "soon" << "" << 1 << 0
                                                      << QStringList{"Bravo", due, start, "4", ""}
                                                      << "\"soon\" is not a date: the start date stays " + start + ".";
        // An empty start date counts as left alone rather than mistyped, so unlike the word "soon"
        // it raises no notice.
        QTest::newRow("empty start keeps it") << "Bravo" << due << "" << "" << 1 << 0
                                               << QStringList{"Bravo", due, start, "4", ""} << "";
        QTest::newRow("dates stored as typed") << "Renamed" << "01/12/2027" << "30/11/2025" << "btnYellow" << 1 << 0
                                                << QStringList{"Renamed", "01/12/2027", "30/11/2025", "2", ""} << "";
        // Number and unit are joined into the code: 2 with unit 1 becomes "2w". The next row does
        // the same with a two-digit number, 12 with unit 2, giving "12m".
        QTest::newRow("green, 2 weeks") << "Bravo" << due << start << "btnGreen" << 2 << 1
                                         << QStringList{"Bravo", due, start, "5", "2w"} << "";
        QTest::newRow("green, 12 months") << "Bravo" << due << start << "btnGreen" << 12 << 2
                                           << QStringList{"Bravo", due, start, "5", "12m"} << "";
    }
    // clang-format on
    void saveTakesWhatIsValid()
    {
        QFETCH(QString, title);
        QFETCH(QString, due);
        QFETCH(QString, start);
        QFETCH(QString, colour);
        QFETCH(int, count);
        QFETCH(int, unit);
        QFETCH(QStringList, expected);
        QFETCH(QString, notice);
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        // Taken before the edit, because one row renames the task and it could not be found as
        // Bravo afterwards.
        const qint64 id = Task(QStringLiteral("Bravo")).InternalID;
        OpenFor(form, QStringLiteral("Bravo"));
        Edit(form, "edtItem")->setText(title);
        Edit(form, "edtDueDate")->setText(due);
        Edit(form, "edtStartDate")->setText(start);
        if (!colour.isEmpty())
            Press(form, qPrintable(colour));
        // Setting values from code works on disabled widgets too, so the rows that leave the task
        // red can fill these boxes as well.
        W<QSpinBox>(form, "cmbRecurNumber")->setValue(count);
        W<QComboBox>(form, "cmbRecurType")->setCurrentIndex(unit);
        // Measured after the fields were filled in, so the difference below belongs to Save alone.
        const int depth = UndoStackDepth();
        Press(form, "btnOKpopup");

        const TTaskItem saved = TaskList().Item(IndexOfTaskID(TaskList(), id));
        QCOMPARE((QStringList{saved.Title, saved.DueDate, saved.StartDate,
                              QString::number(saved.ImageIndex), saved.Recurring}),
                 expected);
        // Every save takes exactly one snapshot, including the row with the empty title, where all
        // five fields end up as they were.
        QCOMPARE(UndoStackDepth(), depth + 1);
        QVERIFY(!Popup(form)->IsOpen());
        QCOMPARE(TaskList().At(TMainWindowTesting(form).SelectedTaskIndex()).InternalID, id);
        auto *notices = W<TNoticeArea>(form, "NoticeArea");
        // The notice is looked up under its own key. An empty text means there is none, and the
        // area is then hidden.
        QCOMPARE(notices->Text(QStringLiteral("popupDate")), notice);
        QCOMPARE(notices->isVisible(), !notice.isEmpty());
        if (!notice.isEmpty()) { // it stays until dismissed
            QTest::mouseClick(notices->findChild<QToolButton *>(QStringLiteral("btnDismissNotice")),
                              Qt::LeftButton);
            QVERIFY(!notices->isVisible());
        }
    }

    void colourButtonsAreExclusiveAndGreenAloneEnablesRecurrence()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        OpenFor(form, QStringLiteral("Gamma"));
        auto *count = W<QSpinBox>(form, "cmbRecurNumber");
        auto *unit = W<QComboBox>(form, "cmbRecurType");
        // The popup must show the stored task: colour 5 presses the last button, and "2w" splits
        // into the number 2 and unit index 1.
        QCOMPARE(PressedColours(form), (QList<bool>{false, false, false, false, false, true}));
        QCOMPARE(count->value(), 2);
        QCOMPARE(unit->currentIndex(), 1);
        QVERIFY(count->isEnabled() && unit->isEnabled());

        // Starts with green pressed and goes through all six values, so the recurrence boxes are
        // seen going disabled at 0 and enabled again at 5.
        for (int value = 0; value < 6; ++value) {
            Press(form, kColourButtons[value]);
            Press(form, kColourButtons[value]); // a second press keeps it pressed
            QList<bool> expected(6, false);
            expected[value] = true;
            QCOMPARE(PressedColours(form), expected);
            // The value read back from the buttons is the index in kColourButtons, which is the
            // number that gets stored in the task.
            QCOMPARE(TMainWindowTesting(form).GetPopupColourSelected(), value);
            QCOMPARE(count->isEnabled(), value == 5);
            QCOMPARE(unit->isEnabled(), value == 5);
        }

        // Red saved over green: the code stays but the task is no longer recurring.
        Press(form, "btnRed");
        Press(form, "btnOKpopup");
        QCOMPARE(Task(QStringLiteral("Gamma")).ImageIndex, 4);
        QCOMPARE(Task(QStringLiteral("Gamma")).Recurring, QStringLiteral("2w"));
    }

    // Tab reaches each colour button, and the one with the focus looks different, checked or not.
    void colourButtonsShowTheFocus()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        OpenFor(form, QStringLiteral("Gamma"));
        // Gamma is green, so this loop meets five unchecked buttons and a checked one, and covers
        // both looks.
        for (const char *name : kColourButtons) {
            auto *button = W<QPushButton>(form, name);
            QVERIFY2(button->focusPolicy() & Qt::TabFocus, name);
            // Takes the focus off the button, so that the first picture really shows it without.
            form.setFocus();
            const QImage unfocused = button->grab().toImage();
            // The reason is given as Tab because a style may draw its focus mark for keyboard
            // focus only.
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(button->hasFocus());
            QVERIFY2(button->grab().toImage() != unfocused, name);
        }
    }

    void cancelDeleteAndPostponeFromThePopup()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        const int depth = UndoStackDepth();
        OpenFor(form, QStringLiteral("Alpha"));
        Edit(form, "edtItem")->setText(QStringLiteral("not kept"));
        Press(form, "btnCancelPopup");
        QVERIFY(HasTask(QStringLiteral("Alpha")));
        // Cancel drops the typed title and takes no snapshot, so Undo has no empty step for it.
        QCOMPARE(UndoStackDepth(), depth);

        OpenFor(form, QStringLiteral("Alpha"));
        Press(form, "btnDelete");
        QVERIFY(!Popup(form)->IsOpen());
        QVERIFY(!HasTask(QStringLiteral("Alpha")));
        QCOMPARE(Titles(form), (QStringList{"Bravo", "Gamma"}));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... 2 tasks"));
        // The cancelled edit before added nothing, so the one new snapshot is the deletion's.
        QCOMPARE(UndoStackDepth(), depth + 1);

        // Postpone: the catalogue's question, answered one week earlier.
        OpenFor(form, QStringLiteral("Bravo"));
        // The answer has to be queued before the button is pressed, as the question is asked
        // during the press. The record of what was asked is fetched afterwards.
        QueueInputQueryAnswerForTesting(true, {QStringLiteral("-1"), QStringLiteral("w")});
        Press(form, "btnPostpone");
        const QList<TInputQueryRecord> asked = TakeInputQueriesForTesting();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].caption, QStringLiteral("Postpone "));
        QCOMPARE(asked[0].prompts, (QStringList{Cat().sPostponeAmount, Cat().sPostponeUnit}));
        // The dialog proposes 7 days; the queued answer, -1 and w, replaces both values.
        QCOMPARE(asked[0].initialValues, (QStringList{"7", "d"}));
        QVERIFY(!Popup(form)->IsOpen());
        // Both dates move by the same seven days: due from Day(1) to Day(-6), start from Day(-2)
        // to Day(-9). The three days between them are kept.
        QCOMPARE(Task(QStringLiteral("Bravo")).DueDate, DateToText(Day(1 - 7)));
        QCOMPARE(Task(QStringLiteral("Bravo")).StartDate, DateToText(Day(-2 - 7)));
        QCOMPARE(Titles(form), (QStringList{"Bravo", "Gamma"}));
        // The popup was opened by a key, so there is no mouse click left that the list would have
        // to ignore.
        QVERIFY(!TMainWindowTesting(form).IgnoresNextListClick());
    }

    void duplicateCopiesWhatWasTyped()
    {
        // A task of colour 7 (from a file) presses no colour button.
        TWindowFixture fx(ThreeTasks()
                          + TaskLine(7, QStringLiteral("Odd"), Day(3), {}, QStringLiteral("3d")));
        StartActive(fx);
        TForm1 &form = fx.form();
        OpenFor(form, QStringLiteral("Odd"));
        // Colour 7 has no button among the six, so none is checked and the selected colour reads
        // as -1.
        QCOMPARE(TMainWindowTesting(form).GetPopupColourSelected(), -1);
        Edit(form, "edtItem")->setText(QStringLiteral("Odd copy"));
        Edit(form, "edtStartDate")->clear();
        Edit(form, "edtDueDate")->setText(QStringLiteral("not a date"));
        Press(form, "btnDuplicate");
        QVERIFY(!Popup(form)->IsOpen());
        const TTaskItem copy = Task(QStringLiteral("Odd copy"));
        // The copy takes its colour from the buttons and not from the original, so it gets the -1
        // and not the 7.
        QCOMPARE(copy.ImageIndex, -1);
        // An unreadable due date becomes today in a copy, while Save keeps the task's earlier
        // date. The notice therefore has its own wording for a copy.
        QCOMPARE(copy.DueDate, DateToText(TestToday()));
        QCOMPARE(copy.StartDate, DateToText(TestToday())); // empty start: today
        QCOMPARE(W<TNoticeArea>(form, "NoticeArea")->Text(QStringLiteral("popupDate")),
                 "\"not a date\" is not a date: the copy is due today, " + DateToText(TestToday())
                     + ".");
        QCOMPARE(copy.Recurring, QStringLiteral("3d"));
        // The copy needs its own identifier, since tasks are looked up by it; a shared one would
        // make the two indistinguishable.
        QVERIFY(copy.InternalID != Task(QStringLiteral("Odd")).InternalID);
        QCOMPARE(Task(QStringLiteral("Odd")).DueDate,
                 DateToText(Day(3))); // the original is untouched
        // Four tasks from the file plus the copy. The same number is expected after the attempt
        // with an empty title.
        QCOMPARE(TaskList().Count(), 5);

        // An empty title duplicates nothing and leaves the popup open.
        OpenFor(form, QStringLiteral("Alpha"));
        Edit(form, "edtItem")->clear();
        Press(form, "btnDuplicate");
        QVERIFY(Popup(form)->IsOpen());
        QCOMPARE(TaskList().Count(), 5);
    }

    void simulateClickAdvancesOrRecurs()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        OpenFor(form, QStringLiteral("Bravo"));
        Press(form, "btnSimulateClick");
        QVERIFY(!Popup(form)->IsOpen());
        // Red, 4, goes to 0. Completed tasks are not shown, so Bravo leaves the rows but is still
        // found in the document.
        QCOMPARE(Task(QStringLiteral("Bravo")).ImageIndex, 0); // red is done: gray, hidden
        QCOMPARE(Titles(form), (QStringList{"Alpha", "Gamma"}));

        OpenFor(form, QStringLiteral("Gamma"));
        Press(form, "btnSimulateClick");
        // A recurring green task keeps its colour and moves its due date on instead: "2w" is 14
        // days, from Day(2) to Day(16).
        QCOMPARE(Task(QStringLiteral("Gamma")).ImageIndex, 5);
        QCOMPARE(Task(QStringLiteral("Gamma")).DueDate, DateToText(Day(2 + 14)));
        // Opened by a press whose release went elsewhere, then closed through this button: no
        // click of the user's is left to be swallowed.
        TTaskListView *list = List(form);
        // visualRect() gives viewport coordinates, the ones the mouse press below needs.
        const QRect rect = list->visualRect(
            list->Rows()->index(RowOf(form, QStringLiteral("Alpha"))));
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, rect.topLeft() + QPoint(10, 10));
        // The popup opens on the press itself, so the flag is set while a release is still
        // expected.
        QVERIFY(TMainWindowTesting(form).IgnoresNextListClick());
        Press(form, "btnSimulateClick");
        // Had the flag outlived the popup, the user's next real click on a row would be lost.
        QVERIFY(!TMainWindowTesting(form).IgnoresNextListClick());
        QCOMPARE(Task(QStringLiteral("Alpha")).ImageIndex, 2);
        // Undo runs backwards through the three changes: this first step takes back Alpha's
        // colour, the next one Gamma's due date and the last one Bravo's colour.
        TMainWindowTesting(form).Click(QStringLiteral("btnUndo"));
        // Undo brings both back, one step each.
        TMainWindowTesting(form).Click(QStringLiteral("btnUndo"));
        QCOMPARE(Task(QStringLiteral("Gamma")).DueDate, DateToText(Day(2)));
        TMainWindowTesting(form).Click(QStringLiteral("btnUndo"));
        QCOMPARE(Task(QStringLiteral("Bravo")).ImageIndex, 4);
    }

    void draggedByItsBackgroundAndModalWhileOpen()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        OpenFor(form, QStringLiteral("Alpha"));
        auto *background = W<TGradientRect>(form, "Rectangle1");
        const QPoint before = Popup(form)->pos();
        const QPoint grip(20, 150); // a bare spot of the background
        // Makes sure the grip lies on the background and not on a field or button, which would
        // take the press itself and start no drag.
        QCOMPARE(Popup(form)->childAt(grip), background);
        QTest::mousePress(background, Qt::LeftButton, {}, grip);
        // A move during a drag reports no button as changed but the left one as held. The event is
        // built by hand to say exactly that, 30 pixels to the right of the press.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 0)),
                         background->mapToGlobal(QPointF(grip + QPoint(30, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // sendEvent() returns after the event has been handled, so the popup has already moved
        // when the release is sent.
        QApplication::sendEvent(background, &move);
        // The position is relative to the background, which has moved along with the popup. The
        // same grip point is therefore where the pointer now is.
        QTest::mouseRelease(background, Qt::LeftButton, {}, grip);
        QCOMPARE(Popup(form)->pos(), before + QPoint(30, 0));

        // Clicks meant for the window under the open popup stop at its cover.
        const QPoint addAt = W<QPushButton>(form, "btnAdd")->mapTo(&form, QPoint(5, 5));
        // childAt() returns the topmost visible child at the point, which is what a real click
        // there would hit. While the popup is open that must be the cover and not the button.
        QWidget *cover = form.childAt(addAt);
        QVERIFY(cover && cover->objectName() == QLatin1String("Popup1Shade"));
        QTest::mouseClick(cover, Qt::LeftButton, {}, cover->mapFrom(&form, addAt));
        QCOMPARE(TaskList().Count(), 3);
        Press(form, "btnCancelPopup");
        // With the popup closed the cover is out of the way, and the same point finds the button
        // again.
        QCOMPARE(form.childAt(addAt), W<QPushButton>(form, "btnAdd"));
    }

    // Mouse on the rows.
    // clang-format off
    void clicksOnARow_data()
    {
        // The object is the part of the row that is clicked: Image is the colour square, Title the
        // text and Button the "..." that opens the popup.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("colour");     // the task's colour afterwards
        QTest::addColumn<int>("snapshots");
        QTest::addColumn<bool>("popupOpen");
        // Blue goes from 1 to 2 with one snapshot, and the red task in the next row from 4 to 0.
        QTest::newRow("square of a blue task") << "Alpha" << "Image" << int(Qt::LeftButton) << 2 << 1 << false;
        QTest::newRow("square of a red task") << "Bravo" << "Image" << int(Qt::LeftButton) << 0 << 1 << false;
        // A click on a green square does nothing, unlike btnSimulateClick in the popup, which
        // moves a recurring task on to its next date.
        QTest::newRow("square of a green task") << "Gamma" << "Image" << int(Qt::LeftButton) << 5 << 0 << false;
        QTest::newRow("title only selects") << "Bravo" << "Title" << int(Qt::LeftButton) << 4 << 0 << false;
        QTest::newRow("... opens the popup") << "Bravo" << "Button" << int(Qt::LeftButton) << 4 << 0 << true;
        // The right button opens the popup even on the square, and the colour stays at 1.
        QTest::newRow("right-click on the square") << "Alpha" << "Image" << int(Qt::RightButton) << 1 << 0 << true;
        QTest::newRow("right-click on ...") << "Bravo" << "Button" << int(Qt::RightButton) << 4 << 0 << true;
    }
    // clang-format on
    void clicksOnARow()
    {
        QFETCH(QString, title);
        QFETCH(QString, object);
        QFETCH(int, button);
        QFETCH(int, colour);
        QFETCH(int, snapshots);
        QFETCH(bool, popupOpen);
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        const qint64 id = Task(title).InternalID;
        // Gamma's due date is noted for every row, so that a click that wrongly made it recur is
        // noticed even though its colour would stay 5.
        const qint64 gammaDue = StrToDate(Task(QStringLiteral("Gamma")).DueDate).toJulianDay();
        const int depth = UndoStackDepth();
        ClickRow(form, title, qPrintable(object), Qt::MouseButton(button));
        QCOMPARE(Task(title).ImageIndex, colour);
        QCOMPARE(UndoStackDepth() - depth, snapshots);
        QCOMPARE(Popup(form)->IsOpen(), popupOpen);
        QCOMPARE(StrToDate(Task(QStringLiteral("Gamma")).DueDate).toJulianDay(), gammaDue);
        // A task that turned gray is no longer shown and cannot stay the selected row, so the red
        // square's row is left out of this check.
        if (colour != 0)
            QCOMPARE(TaskList().At(TMainWindowTesting(form).SelectedTaskIndex()).InternalID, id);
        if (popupOpen) {
            // The popup must belong to the clicked task and not to the one selected before, so
            // both the index and the title shown are compared.
            QCOMPARE(TMainWindowTesting(form).EditingTaskIndex(), IndexOfTaskID(TaskList(), id));
            QCOMPARE(Edit(form, "edtItem")->text(), title);
            // The click raised for the opening press was taken up by the flag, or the flag
            // waits for the next one; an action of the popup clears it either way.
            Press(form, "btnCancelPopup");
            QVERIFY(!TMainWindowTesting(form).IgnoresNextListClick());
            // The next click on the square is a click of its own again.
            ClickRow(form, QStringLiteral("Alpha"), "Image");
            // Alpha is still blue in each row that opens the popup, so a click that counts takes
            // it from 1 to 2. A flag left set would have swallowed it and left 1.
            QCOMPARE(Task(QStringLiteral("Alpha")).ImageIndex, 2);
        }
    }

    void theClickFollowingARightPressIsNotActedOnTwice()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        TTaskListView *list = List(form);
        const QRect rect = list->visualRect(
            list->Rows()->index(RowOf(form, QStringLiteral("Alpha"))));
        const QPoint square = rect.topLeft() + QPoint(10, 10);
        // The press opens the popup; its release, which reaches the list under the popup's cover,
        // is the list's item click on the square and must not advance the colour.
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, square);
        QVERIFY(Popup(form)->IsOpen());
        QVERIFY(TMainWindowTesting(form).IgnoresNextListClick());
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, square);
        // Still blue: the release was recognised as the end of the opening press. Taken as a click
        // of its own it would have made the task yellow, 2.
        QCOMPARE(Task(QStringLiteral("Alpha")).ImageIndex, 1);
        // The flag covers one click and is then cleared, so later clicks on the list count again.
        QVERIFY(!TMainWindowTesting(form).IgnoresNextListClick());
    }
};

QTEST_MAIN(TestEditPopup)
#include "tst_EditPopup.moc"
