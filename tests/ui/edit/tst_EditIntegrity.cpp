// Sequences that once changed the wrong task or dropped input: browsing the picker's calendar,
// keys while the popup is open, overlapping key presses into the search box, and Return that
// confirms a dialog. Each runs on the real window with real key events.
#include "tests/ui/edit/EditTestSupport.h"

#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "ui/MainWindowTesting.h"
#include "ui/PopupPanel.h"
#include "ui/TaskListView.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

QByteArray ThreeTasks()
{
    return TaskLine(1, QStringLiteral("Alpha"), Day(1))
        + TaskLine(4, QStringLiteral("Bravo"), Day(3))
        + TaskLine(2, QStringLiteral("Charlie"), Day(11));
}

QString SelectedTitle(TForm1 &form)
{
    const int index = TMainWindowTesting(form).SelectedTaskIndex();
    return index < 0 ? QString() : TaskList().At(index).Title;
}

void Press(Qt::Key key, const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QVERIFY(KeyTarget());
    QApplication::sendEvent(KeyTarget(), &event);
}

void Release(Qt::Key key, const QString &text = {})
{
    QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QVERIFY(KeyTarget());
    QApplication::sendEvent(KeyTarget(), &event);
}

void Stroke(Qt::Key key, const QString &text = {})
{
    Press(key, text);
    Release(key, text);
}

// The modal dialog open now, once it is shown.
QDialog *OpenDialog()
{
    return qobject_cast<QDialog *>(QApplication::activeModalWidget());
}

} // namespace

class TestEditIntegrity : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        PinClockAndLocale();
        ClearUndoStack();
    }

    void browsingTheCalendarRedatesOnlyTheTaskItOpenedFor()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        List(form)->SelectRow(RowOf(form, QStringLiteral("Alpha")));
        Key(Qt::Key_F9);
        auto *picker = W<QDateEdit>(form, "DateEdit1");
        QTRY_VERIFY(picker->calendarWidget()->isVisible());

        // Each day passes Alpha over Bravo in the due-date order; every step must still move
        // Alpha alone.
        for (int step = 1; step <= 4; ++step) {
            Stroke(Qt::Key_Right);
            QCOMPARE(Task(QStringLiteral("Alpha")).DueDate,
                     Day(1 + step).toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(SelectedTitle(form), QStringLiteral("Alpha"));
        }
        QCOMPARE(Task(QStringLiteral("Bravo")).DueDate,
                 Day(3).toString(QStringLiteral("dd/MM/yyyy")));

        // Escape puts back the day the calendar opened with: on Alpha, and only there.
        Press(Qt::Key_Escape);
        QTRY_VERIFY(!picker->calendarWidget()->isVisible());
        Release(Qt::Key_Escape);
        QTRY_COMPARE(Task(QStringLiteral("Alpha")).DueDate,
                     Day(1).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(Task(QStringLiteral("Bravo")).DueDate,
                 Day(3).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(Task(QStringLiteral("Charlie")).DueDate,
                 Day(11).toString(QStringLiteral("dd/MM/yyyy")));

        // The binding stays: the today button re-dates the task selected now.
        List(form)->SelectRow(RowOf(form, QStringLiteral("Charlie")));
        W<QPushButton>(form, "btnToday")->click();
        QCOMPARE(Task(QStringLiteral("Charlie")).DueDate,
                 Day(0).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(Task(QStringLiteral("Alpha")).DueDate,
                 Day(1).toString(QStringLiteral("dd/MM/yyyy")));
    }

    void thePopupKeepsTheKeyboardAndSavesToItsOwnTask()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        List(form)->SelectRow(RowOf(form, QStringLiteral("Alpha")));
        Key(Qt::Key_F2);
        auto *popup = W<TPopupPanel>(form, "Popup1");
        QVERIFY(popup->IsOpen());
        QTRY_COMPARE(QApplication::focusWidget(), W<QWidget>(form, "edtItem"));

        // Tab and Shift+Tab go round the popup's controls and never leave it.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), i < 20 ? Qt::Key_Tab : Qt::Key_Backtab,
                            i < 20 ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(focus && popup->isAncestorOf(focus),
                     qPrintable(focus ? focus->objectName() : QStringLiteral("none")));
        }

        // Keys sent to the controls under the popup do nothing: no re-sort by a header.
        const QStringList order = Titles(form);
        QTest::keyClick(W<QPushButton>(form, "btnTasks"), Qt::Key_Space);
        QTest::keyClick(W<QWidget>(form, "cmbWizard"), Qt::Key_Down);
        QCOMPARE(Titles(form), order);
        QTRY_VERIFY(popup->isAncestorOf(QApplication::focusWidget()));

        // Even if the list is re-sorted meanwhile, Save writes to the task the popup shows.
        TMainWindowTesting(form).Click(QStringLiteral("btnTasks"));
        TMainWindowTesting(form).Click(QStringLiteral("btnTasks"));
        auto *title = W<QLineEdit>(form, "edtItem");
        title->setText(QStringLiteral("Alpha edited"));
        W<QPushButton>(form, "btnOKpopup")->click();
        QVERIFY(HasTask(QStringLiteral("Alpha edited")));
        QVERIFY(!HasTask(QStringLiteral("Alpha")));
        QVERIFY(HasTask(QStringLiteral("Bravo")));
        QVERIFY(HasTask(QStringLiteral("Charlie")));
    }

    void overlappingKeysReachTheSearchBoxInOrder()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        QCOMPARE(QApplication::focusWidget(), List(form));
        // b pressed, r pressed before b is released, and so on: typed fast.
        Press(Qt::Key_B, QStringLiteral("b"));
        Press(Qt::Key_R, QStringLiteral("r"));
        Release(Qt::Key_B, QStringLiteral("b"));
        Press(Qt::Key_A, QStringLiteral("a"));
        Release(Qt::Key_R, QStringLiteral("r"));
        Press(Qt::Key_V, QStringLiteral("v"));
        Release(Qt::Key_A, QStringLiteral("a"));
        Release(Qt::Key_V, QStringLiteral("v"));
        QCOMPARE(List(form)->SearchBox()->text(), QStringLiteral("brav"));
        QCOMPARE(Titles(form), QStringList{QStringLiteral("Bravo")});
    }

    void returnThatConfirmsADialogDoesNotReachTheList_data()
    {
        QTest::addColumn<bool>("wizard");
        QTest::newRow("postponement") << false;
        QTest::newRow("wizard title") << true;
    }

    void returnThatConfirmsADialogDoesNotReachTheList()
    {
        QFETCH(bool, wizard);
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        List(form)->SelectRow(
            RowOf(form, QStringLiteral("Bravo"))); // red: Return would complete it
        const int depth = UndoStackDepth();
        const QStringList before = SortedLines();

        // The user confirms the dialog with Return; the key's release arrives after the dialog
        // has closed, where the keyboard is then (the list).
        bool answered = false;
        QTimer::singleShot(0, &form, [&] {
            QTRY_VERIFY(OpenDialog());
            auto *field = OpenDialog()->findChild<QLineEdit *>();
            QVERIFY(field);
            field->setFocus();
            if (wizard)
                QTest::keyClicks(field, QStringLiteral("Smith"));
            QTest::keyPress(field, Qt::Key_Return);
            answered = true;
            QTimer::singleShot(0, &form, [&form] {
                // Where the keyboard is once the dialog has gone: the window's focused control.
                QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget()
                                                              : form.focusWidget();
                QTest::keyRelease(target ? target : &form, Qt::Key_Return);
            });
        });
        if (wizard) {
            auto *combo = W<QComboBox>(form, "cmbWizard");
            combo->setCurrentIndex(0);
            TMainWindowTesting(form).cmbWizardClosePopup();
        } else {
            Key(Qt::Key_F8);
        }
        QVERIFY(answered);
        QTest::qWait(50);

        QCOMPARE(UndoStackDepth(), depth + 1); // one command, one step
        QCOMPARE(Task(QStringLiteral("Bravo")).ImageIndex, 4);
        if (wizard) {
            // The tasks the line added are all blue; the others are as they were.
            QStringList added = SortedLines();
            for (const QString &line : before)
                QVERIFY(added.removeOne(line));
            QVERIFY(!added.isEmpty());
            for (const QString &line : added)
                QVERIFY2(line.startsWith(QLatin1String("1\t")), qPrintable(line));
        } else {
            QCOMPARE(Task(QStringLiteral("Bravo")).DueDate,
                     Day(10).toString(QStringLiteral("dd/MM/yyyy")));
        }
    }

    // A signal (or any close) while a question is open: the question is cancelled, the list is
    // saved once and the window closes; nothing waits for an answer.
    void aQuitClosesTheOpenQuestion()
    {
        TWindowFixture fx(ThreeTasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        List(form)->SelectRow(RowOf(form, QStringLiteral("Bravo")));
        bool closedWhileAsking = false;
        QTimer::singleShot(0, &form, [&] {
            QTRY_VERIFY(OpenDialog());
            form.close();
            closedWhileAsking = true;
        });
        Key(Qt::Key_F8);
        QVERIFY(closedWhileAsking);
        QTRY_VERIFY(!form.isVisible());
        QVERIFY(!OpenDialog());
        QCOMPARE(Task(QStringLiteral("Bravo")).DueDate,
                 Day(3).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(fx.CountLog(QStringLiteral("Main: quit closes the open dialog")), 1);
        QCOMPARE(fx.BackupCount(), 1); // saved once
    }
};

QTEST_MAIN(TestEditIntegrity)
#include "tst_EditIntegrity.moc"
