// Seeded random sequences of real keys and clicks over the real window. Whatever the order of
// the steps, a step changes only its target (the task selected, clicked or open in the popup
// when the step begins), or adds one task; sorting, filtering, searching and moving about change
// no task; and undoing every step gives back the starting list exactly.
// TIDORA_SEQUENCE_SEED=n replays one sequence.
#include "tests/ui/edit/EditTestSupport.h"

#include "model/SyncBase.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "tests/net/NetTestSupport.h"
#include "ui/InputQueryDialog.h"
#include "ui/MainWindowTesting.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupPanel.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowDelegate.h"
#include "ui/TaskRowModel.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

// Sends one window a seeded run of keys and clicks and compares the list before and after each of
// them. TSequence does the work: Run notes the target and a snapshot, Step sends one input, the
// event queue is drained, and Check stops the run at the first broken rule. Which input is drawn
// depends on what is open at that moment, the calendar, the popup or neither. All draws come from
// one generator, so adding, removing or reordering a Pick call changes what a given seed replays.
// Afterwards the test undoes through the window's button until the stack is empty and compares
// with the list it noted at the start.
constexpr int kSteps = 40;
constexpr int kSequences = 16;

// Gives the same bytes on each call while the clock is pinned; the transfer case relies on this,
// as it calls once for the server's file and once for the window's own list.
QByteArray SomeTasks()
{
    QByteArray tasks;
    const QStringList titles{QStringLiteral("Appeal"),      QStringLiteral("brief"),
                             QStringLiteral("Hearing"),     QStringLiteral("Deposition"),
                             QStringLiteral("filing"),      QStringLiteral("Memo"),
                             QStringLiteral("Call client"), QStringLiteral("Invoice")};
    // For i = 4 the first date is Day(28 % 19 - 5) = Day(4) and the second is Day(20 % 13 - 8) =
    // Day(-1). Tasks 0 and 19 share the first date Day(-5), and the eight titles come round three
    // times. When i is a multiple of 3 there is no second date.
    for (int i = 0; i < 24; ++i) {
        const int colour = i % 6;
        const QString code = colour == 5
            ? QStringList{QStringLiteral("1w"), QStringLiteral("1m"), QStringLiteral("2d")}.at(i
                                                                                               % 3)
            : QString();
        // Repeated titles and dates: tasks that sort equal may trade places.
        tasks += TaskLine(colour, titles.at(i % titles.size()), Day((i * 7) % 19 - 5),
                          i % 3 ? Day((i * 5) % 13 - 8) : QDate(), code);
    }
    return tasks;
}

// Keyed by InternalID and not by row, so a task that merely moves in the list compares equal,
// while a change to anything its line holds shows up as a different value.
QMap<qint64, QString> ById()
{
    QMap<qint64, QString> map;
    for (int i = 0; i < TaskList().Count(); ++i)
        map.insert(TaskList().At(i).InternalID, TaskList().At(i).ToLine());
    return map;
}

// KeyTarget() is asked again for the release, because the press may already have moved the focus
// or opened the popup. sendEvent runs the handlers before it returns, so a dialog the key raises
// must have its answer queued beforehand.
void Stroke(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(KeyTarget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(KeyTarget(), &release);
}

// A point of the row that hits the named object, found through the delegate's own hit test.
bool PointOf(TTaskListView *list, int row, const QString &object, QPoint *at)
{
    // A row scrolled out of the viewport has no point to click, so it counts as a miss. *at is
    // written on a hit and otherwise left as it was.
    const QRect rect = list->visualRect(list->Rows()->index(row));
    if (!rect.isValid() || !list->viewport()->rect().intersects(rect))
        return false;
    // Walks the row's middle line from the left in steps of two pixels, so the point found lies
    // near the left edge of the object.
    for (int x = rect.left() + 1; x < rect.right(); x += 2) {
        const QPoint p(x, rect.center().y());
        if (list->Delegate()->ObjectAt(rect, p) == object) {
            *at = p;
            return true;
        }
    }
    return false;
}

// Made for a single Run: the trail, the transfer's note and the failure text are not reset. The
// window must be active first, since the keys go to whatever has the focus, and it must outlive
// this object.
class TSequence
{
public:
    TSequence(TForm1 &form, quint32 seed) : m_form(form), m_random(seed), m_seed(seed) {}

    // From that step on, a load (Ctrl+L on the list) is started as soon as the list has the
    // focus; the server's file trickles in while the steps go on. -1: none.
    void StartTransferAt(int step) { m_transferAt = step; }
    // Empty until the load has been started; the test uses this to tell that a transfer really
    // took part in the sequence.
    QString Transfer() const { return m_transfer; }

    // Runs the steps; false with m_failure set at the first broken rule.
    bool Run()
    {
        for (int step = 0; step < kSteps; ++step) {
            // The step number is the earliest moment, not the exact one: with the focus elsewhere
            // or the popup open, the load waits for a later step. A filled m_transfer keeps it
            // from being started twice. It comes before the snapshot, so what the key does at once
            // is not charged to the step that follows.
            if (m_transferAt >= 0 && step >= m_transferAt && m_transfer.isEmpty()
                && QApplication::focusWidget() == List(m_form)
                && !W<TPopupPanel>(m_form, "Popup1")->IsOpen()) {
                Stroke(Qt::Key_L, Qt::ControlModifier);
                m_transfer = QStringLiteral("load at step ") + QString::number(step);
                m_trail << m_transfer;
            }
            // Snapshot and target are both taken before the step, because the step may delete the
            // task, close the popup or move the selection, and then the target could no longer be
            // told.
            const QMap<qint64, QString> before = ById();
            const qint64 target = Target();
            const QString name = Step();
            // Matched by the exact text Step returns, so the two strings must change together. The
            // target is kept because the selection is not consulted while the calendar is showing.
            if (name == QLatin1String("F9/F10"))
                m_calendarTarget = target;
            m_trail << name;
            // Lets posted events run before the second snapshot, so that delayed effects fall
            // under this step's check and not the next one's.
            QCoreApplication::processEvents();
            if (!Check(before, target, name))
                return false;
        }
        return true;
    }

    // The last two values go in with one arg call, which fills both places in a single pass: a
    // percent sign in a task's text inside m_failure is not taken for a place marker. With no
    // failure set it still gives the seed and the steps, which the checks after Run use.
    QString Failure() const
    {
        return QStringLiteral("seed %1: %2\nsteps: %3")
            .arg(m_seed)
            .arg(m_failure, m_trail.join(QStringLiteral(", ")));
    }

private:
    // The order matters: an open popup wins over the calendar, and both win over the selected row,
    // which need not be the task being edited.
    qint64 Target() const
    {
        if (W<TPopupPanel>(m_form, "Popup1")->IsOpen())
            return TMainWindowTesting(m_form).EditingTaskID();
        // While the user browses the calendar, every day they pass re-dates the task they
        // opened it for.
        if (W<QDateEdit>(m_form, "DateEdit1")->calendarWidget()->isVisible())
            return m_calendarTarget;
        if (const qint64 id = TMainWindowTesting(m_form).SelectedTaskID())
            return id;
        // A key on the list selects the first row when none is selected, and acts on it.
        const int index = TMainWindowTesting(m_form).TaskIndexOfRow(0);
        // With no rows the result is 0, which stands for no task.
        return index >= 0 && index < TaskList().Count() ? TaskList().At(index).InternalID : 0;
    }

    // Compares in both directions: ids found only afterwards are counted as added, and each
    // earlier task must still be there with the same line. The target may change or vanish.
    bool Check(const QMap<qint64, QString> &before, qint64 target, const QString &name)
    {
        const QMap<qint64, QString> after = ById();
        int added = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            added += before.contains(it.key()) ? 0 : 1;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // Two tasks are exempt because a click can concern both the task it lands on and the
            // one that was selected or open before it.
            if (it.key() == m_clicked || it.key() == target)
                continue;
            if (!after.contains(it.key()) || after.value(it.key()) != it.value()) {
                m_failure = QStringLiteral(
                                "%1 changed a task that was not its target: %2 (target %3)")
                                .arg(name, it.value(), before.value(target));
                return false;
            }
        }
        if (added > 1) {
            m_failure = QStringLiteral("%1 added %2 tasks").arg(name).arg(added);
            return false;
        }
        // Dialogs are expected to be answered from the queue, so one still open means a step
        // raised a question nobody had prepared for, and it would swallow the keys that follow.
        if (QApplication::activeModalWidget()) {
            m_failure = QStringLiteral("%1 left a dialog open").arg(name);
            return false;
        }
        // The exemption for a clicked task lasts for one check; left set, it would hide a wrong
        // change to that task in a later step.
        m_clicked = 0;
        return true;
    }

    // Gives 0 to n - 1, so Pick(2) is 0 or 1, and uses up the generator's next value.
    int Pick(int n) { return int(m_random.bounded(quint32(n))); }

    // The calendar is looked at before the popup, the reverse of Target: with both showing, the
    // calendar gets the key while the popup's task remains the target.
    QString Step()
    {
        auto *popup = W<TPopupPanel>(m_form, "Popup1");
        auto *picker = W<QDateEdit>(m_form, "DateEdit1");
        if (picker->calendarWidget()->isVisible())
            return CalendarStep(picker);
        if (popup->IsOpen())
            return PopupStep();
        switch (Pick(16)) {
        case 0: Stroke(Qt::Key_F3); return QStringLiteral("F3");
        case 1: Stroke(Qt::Key_F2); return QStringLiteral("F2");
        case 2: Stroke(Qt::Key_Return); return QStringLiteral("Return");
        case 3: Stroke(Qt::Key_Delete); return QStringLiteral("Delete");
        case 4: Stroke(Pick(2) ? Qt::Key_Down : Qt::Key_Up); return QStringLiteral("arrow");
        case 5:
            // Away from the list F8 is not sent and Escape goes out in its place, so no answer is
            // queued that a later dialog could pick up by mistake.
            if (QApplication::focusWidget() != List(m_form))
                return Escape();
            // Queued before the key, since the dialog opens and closes inside Stroke. The number
            // runs from -3 to 9: draws of 3 and 1 give 1 + 3 - 4 = 0, so zero and negative amounts
            // are tried too. The unit is one letter of "dwm".
            QueueInputQueryAnswerForTesting(true,
                                            {QString::number(1 + Pick(9) - 4 * Pick(2)),
                                             QStringLiteral("dwm").mid(Pick(3), 1)});
            Stroke(Qt::Key_F8);
            if (TakeInputQueriesForTesting().isEmpty())
                return QStringLiteral(
                    "F8 (no task)"); // never happens with the list focused and rows shown
            return QStringLiteral("F8");
        case 6: Stroke(Pick(2) ? Qt::Key_F9 : Qt::Key_F10); return QStringLiteral("F9/F10");
        case 7: Stroke(Qt::Key_Tab); return QStringLiteral("Tab");
        case 8: return Escape();
        case 9: {
            // Key code and text are built from the same draw: 2 gives the text "c" and Qt::Key_C.
            // An input field takes its character from the text, so the key code alone would type
            // nothing.
            const QString letter = QString(QChar(u'a' + Pick(26)));
            Stroke(Qt::Key(Qt::Key_A + (letter.at(0).unicode() - u'a')), Qt::NoModifier, letter);
            return QStringLiteral("letter ") + letter;
        }
        case 10:
        case 11:
        case 12: return Click();
        case 13: {
            const char *headers[] = {"btnDue", "btnStart", "btnTasks"};
            W<QPushButton>(m_form, headers[Pick(3)])->click();
            return QStringLiteral("sort");
        }
        case 14: Stroke(Pick(2) ? Qt::Key_F6 : Qt::Key_F7); return QStringLiteral("F6/F7");
        default: W<QPushButton>(m_form, "btnToday")->click(); return QStringLiteral("today");
        }
    }

    QString Escape()
    {
        Stroke(Qt::Key_Escape);
        return QStringLiteral("Escape");
    }

    QString Click()
    {
        TTaskListView *list = List(m_form);
        const int rows = list->Rows()->rowCount();
        if (rows == 0)
            return QStringLiteral("click (no rows)");
        // Draws from the first eight rows at most, or from all of them when there are fewer.
        const int row = Pick(std::min(rows, 8));
        const QString objects[] = {QStringLiteral("Image"), QStringLiteral("Title"),
                                   QStringLiteral("Button")};
        const QString object = objects[Pick(3)];
        QPoint at;
        // A row out of view, or one without the drawn object, sends no click, and m_clicked stays
        // 0 so that no extra task is exempt.
        if (!PointOf(list, row, object, &at))
            return QStringLiteral("click (missed)");
        const int index = TMainWindowTesting(m_form).TaskIndexOfRow(row);
        // Noted before the click, because afterwards the row may show another task or be gone.
        m_clicked = index >= 0 ? TaskList().At(index).InternalID : 0;
        // A draw of 0 out of four gives the right button, so about one click in four is a right
        // click.
        const Qt::MouseButton button = Pick(4) ? Qt::LeftButton : Qt::RightButton;
        QTest::mouseClick(list->viewport(), button, {}, at);
        return QStringLiteral("click ") + object;
    }

    // Right has two of the six chances, so browsing tends to move forward. Each move may re-date
    // the task held in m_calendarTarget.
    QString CalendarStep(QDateEdit *picker)
    {
        switch (Pick(6)) {
        case 0: Stroke(Qt::Key_Escape); break;
        case 1: Stroke(Qt::Key_Return); break;
        case 2: Stroke(Qt::Key_Left); break;
        case 3: Stroke(Qt::Key_Up); break;
        default: Stroke(Qt::Key_Right); break;
        }
        // Once the calendar's own window has closed, the main window is made active again so that
        // the next keys find a focus there.
        if (!picker->calendarWidget()->isVisible()) {
            m_form.activateWindow();
            return QStringLiteral("calendar key, closed");
        }
        return QStringLiteral("calendar key");
    }

    QString PopupStep()
    {
        switch (Pick(12)) {
        case 0: W<QPushButton>(m_form, "btnOKpopup")->click(); return QStringLiteral("popup save");
        case 1:
            W<QPushButton>(m_form, "btnCancelPopup")->click();
            return QStringLiteral("popup cancel");
        case 2: W<QPushButton>(m_form, "btnDelete")->click(); return QStringLiteral("popup delete");
        case 3:
            W<QPushButton>(m_form, "btnDuplicate")->click();
            return QStringLiteral("popup duplicate");
        case 4:
            // The click runs the whole dialog before it returns, so its answer, one to five with
            // the unit "d", has to be waiting.
            QueueInputQueryAnswerForTesting(true,
                                            {QString::number(1 + Pick(5)), QStringLiteral("d")});
            W<QPushButton>(m_form, "btnPostpone")->click();
            // The result is dropped on purpose: the F8 step reads the same record to see whether
            // its dialog appeared, and must not find this query there.
            TakeInputQueriesForTesting();
            return QStringLiteral("popup postpone");
        case 5:
            W<QPushButton>(m_form, "btnSimulateClick")->click();
            return QStringLiteral("popup simulate click");
        case 6: {
            const char *colours[] = {"btnGray",   "btnBlue", "btnYellow",
                                     "btnOrange", "btnRed",  "btnGreen"};
            W<QPushButton>(m_form, colours[Pick(6)])->click();
            return QStringLiteral("popup colour");
        }
        case 7: Stroke(Qt::Key_Tab); return QStringLiteral("popup Tab");
        case 8: Stroke(Qt::Key_Return); return QStringLiteral("popup Return");
        case 9: Stroke(Qt::Key_F3); return QStringLiteral("popup F3");
        default: {
            const QString letter = QString(QChar(u'a' + Pick(26)));
            Stroke(Qt::Key(Qt::Key_A + (letter.at(0).unicode() - u'a')), Qt::NoModifier, letter);
            return QStringLiteral("popup letter");
        }
        }
    }

    TForm1 &m_form;
    QRandomGenerator m_random;
    quint32 m_seed;
    int m_transferAt = -1;
    QString m_transfer;
    // Id of the task under the current click, 0 for none; set by Click and cleared by Check.
    qint64 m_clicked = 0;
    // The task the last F9 or F10 step acted on, which Target reads while the calendar is visible
    // and the popup is closed.
    qint64 m_calendarTarget = 0;
    QStringList m_trail;
    QString m_failure;
};

} // namespace

class TestEditSequences : public QObject
{
    Q_OBJECT

    QByteArray m_synced; // the server's file, as last synced
    // Address of the server; like m_synced it is set in the rows with a transfer and used to write
    // the sync base.
    QString m_server;

private slots:
    // Runs before each seed. The undo stack outlives a window, so steps left by the previous row
    // would break the check for an empty stack at the start.
    void init()
    {
        PinClockAndLocale();
        ClearUndoStack();
    }

    void everyStepChangesOnlyItsTargetAndUndoGivesBackTheStart_data()
    {
        QTest::addColumn<quint32>("seed");
        const QByteArray fixed = qgetenv("TIDORA_SEQUENCE_SEED");
        // A given seed replaces the usual rows, so the number printed with a failure can be run
        // alone.
        if (!fixed.isEmpty()) {
            QTest::newRow("replay") << quint32(fixed.toUInt());
            return;
        }
        // The seeds are 7919, 15838 and so on up to 126704.
        for (quint32 i = 1; i <= kSequences; ++i)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(i * 7919))) << i * 7919;
    }

    void everyStepChangesOnlyItsTargetAndUndoGivesBackTheStart()
    {
        QFETCH(quint32, seed);
        // One sequence in four also loads from a real server that drizzles its file in, a few
        // bytes at a time, while the steps go on. The server's file is the last one this
        // installation synced (its own list), so the load's result may change nothing the steps
        // did.
        const bool transfer = seed % 4 == 0;
        // Declared before the server so that it is destroyed after it: the folder stays in place
        // while the server is running.
        QTemporaryDir root;
        TPythonServer ftp;
        QByteArray settings = SettingsFile();
        if (transfer) {
            QVERIFY2(ftp.Start(QStringLiteral("ftp_server.py"), {root.path()}),
                     qPrintable(ftp.errors()));
            QVERIFY(QDir(root.path()).mkpath(QStringLiteral("shared")));
            const QByteArray synced = SomeTasks();
            QVERIFY(WriteAll(root.filePath(QStringLiteral("shared/tasks.tsv")), synced));
            settings = SettingsFile(
                {QStringLiteral("FTPServer=") + ftp.address(), QStringLiteral("FTPDir=shared"),
                 QStringLiteral("FTPUser=drizzle"), QStringLiteral("FTPPassword=secret")});
            m_synced = synced;
            m_server = ftp.address();
        }
        TWindowFixture fx(SomeTasks(), settings);
        // Server, folder and user repeat those in the settings. With a base equal to the server's
        // file, the load finds nothing there that is newer than the last sync.
        if (transfer)
            QVERIFY(WriteLegacySyncBase(m_server, QStringLiteral("shared"),
                                        QStringLiteral("drizzle"), m_synced));
        StartActive(fx);
        TForm1 &form = fx.form();
        // Read from the running window and not from the input bytes, so whatever start-up itself
        // does to the list belongs to the baseline.
        const QStringList start = SortedLines();
        QCOMPARE(UndoStackDepth(), 0);

        TSequence sequence(form, seed);
        // Falls between step 0 and step 19, which leaves at least half the sequence to run beside
        // the load. Seed 31676 gives 36 / 2 = step 18.
        if (transfer)
            sequence.StartTransferAt(int(seed % kSteps) / 2);
        const bool ok = sequence.Run();
        QVERIFY2(ok, qPrintable(sequence.Failure()));
        if (transfer) {
            // What the sequence left is what the transfer's end leaves: the server held nothing
            // new.
            const QMap<qint64, QString> before = ById();
            WaitForNetTransfer(60000);
            QVERIFY2(ById() == before, qPrintable(sequence.Failure()));
            // Without this, a sequence in which the list never had the focus in time would pass
            // without testing any load.
            QVERIFY2(!sequence.Transfer().isEmpty(), qPrintable(sequence.Failure()));
            QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
        }

        // Close what is open, then undo every step.
        if (W<QDateEdit>(form, "DateEdit1")->calendarWidget()->isVisible())
            W<QDateEdit>(form, "DateEdit1")->calendarWidget()->window()->hide();
        if (W<TPopupPanel>(form, "Popup1")->IsOpen())
            W<QPushButton>(form, "btnCancelPopup")->click();
        QVERIFY2(UndoStackDepth() < 99, qPrintable(sequence.Failure()));
        // Undoes through the window's button, as a user would, and reads the depth anew after each
        // click.
        while (UndoStackDepth() > 0)
            TMainWindowTesting(form).Click(QStringLiteral("btnUndo"));
        // Sorted lines are compared, so a different order of the same tasks is no failure.
        QVERIFY2(SortedLines() == start, qPrintable(sequence.Failure()));
    }
};

QTEST_MAIN(TestEditSequences)
#include "tst_EditSequences.moc"
