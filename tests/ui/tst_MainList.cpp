// The task list view: rows, styles, filters, sorting, search, title and the reminder refresh.
#include "tests/common/TestRows.h"
#include "tests/ui/UiTestSupport.h"

#include "dates/StringHelper.h"
#include "model/SyncMarks.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "ui/ColourFilterSquare.h"
#include "ui/ListViewHelper.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"
#include "ui/PullRefresh.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowDelegate.h"
#include "ui/TaskRowModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QWheelEvent>

namespace {

// Every due and start date is counted from the pinned test day, so the same offsets stay overdue,
// due today or not started whatever that day is.
QDate Day(int offset)
{
    return TestToday().addDays(offset);
}

// Seven tasks in no particular order; with the default filters five are shown.
QByteArray SevenTasks()
{
    // The first argument becomes the row's image index, with 0 for a completed task, then come the
    // title, the due day, an optional start day and an optional recurrence code. The defaults hide
    // Done because it is completed, and Future because it starts on Day(1), after today. Changing
    // a day or an index here changes the expected order, colour and count in most of the window
    // tests below.
    return TaskLine(1, QStringLiteral("Later"), Day(2))
        + TaskLine(4, QStringLiteral("Tomorrow"), Day(1))
        + TaskLine(2, QStringLiteral("Today"), Day(0))
        + TaskLine(1, QStringLiteral("Overdue"), Day(-1))
        + TaskLine(0, QStringLiteral("Done"), Day(-2))
        + TaskLine(1, QStringLiteral("Future"), Day(10), Day(1))
        + TaskLine(5, QStringLiteral("weekly"), Day(5), {}, QStringLiteral("1w"));
}

// The lookup goes by object name, and the callers use the result without a null check, so the form
// must keep a child of this type and name.
TTaskListView *List(TForm1 &form)
{
    return form.findChild<TTaskListView *>(QStringLiteral("ListView1"));
}

// Only rows that the model currently shows are searched, so a task hidden by a filter gives
// nullptr. The pointer leads into the model's own row: fetch it again after a sort or refresh that
// rebuilds the rows.
const TTaskRow *RowTitled(TForm1 &form, const QString &title)
{
    const TTaskRowModel *rows = List(form)->Rows();
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rows->Row(r).Title == title)
            return &rows->Row(r);
    }
    return nullptr;
}

// Sends press and release events to the button's centre, so the window's own click handling runs.
// The name must be that of an existing button, since a failed lookup would pass a null widget on.
void Click(TForm1 &form, const char *name)
{
    QTest::mouseClick(form.findChild<QAbstractButton *>(QLatin1String(name)), Qt::LeftButton);
}

} // namespace

// Qt Test runs each private slot as a test, once for each row of its _data function. The window
// tests each build their own TWindowFixture and call Start() before they look at the form, while
// the painting and accent tests drive the model and delegate directly. TaskList() and the sync
// marks are reached through free functions, not through the form.
class TestMainList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots. The clock and locale have to be pinned
    // before any fixture writes dates, and the expected titles and tooltips below are the English
    // texts.
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
    }

    // The row objects at three window widths, from the delegate's own geometry: side by side
    // without overlap, each date box as wide as a bold italic date in its font, the button and
    // the recurrence code inside the row.
    void rowObjectsFitTheRow_data()
    {
        // The last width lies below 300, where the layout gives up the start date, and the other
        // three lie above it, so both cases are covered.
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("design width") << 392;
        QTest::newRow("wide") << 700;
        QTest::newRow("narrow") << 330;
        QTest::newRow("too narrow for the start date") << 240;
    }
    void rowObjectsFitTheRow()
    {
        QFETCH(int, windowWidth);
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        form.resize(windowWidth, 512);
        TTaskListView *list = List(form);
        // A resize may reach the window only after events are processed. Reading the layout
        // earlier could test the geometry of the previous width.
        QTRY_COMPARE(form.width(), windowWidth);
        // The row is as wide as the viewport, which can be narrower than the window because of
        // frames and a scroll bar.
        const int rowWidth = list->viewport()->width();
        const TRowObjectsLayout l = list->Delegate()->Layout();
        // Exactly one pixel separates the image from the title: if the image's x and width add up
        // to 40, the title starts at 41.
        QCOMPARE(l.imageX + l.imageW, l.titleX - 1);
        QVERIFY(l.titleW >= TTaskRowDelegate::kMinTitleWidth);
        QVERIFY2(l.titleX + l.titleW <= l.dueX, "title runs into the due date");
        QVERIFY2(l.dueX + l.dueW <= l.startX, "due date runs into the start date");
        QVERIFY2(l.startX + l.startW <= l.buttonX, "start date runs into the button");
        QVERIFY2(l.buttonX + l.buttonW <= rowWidth, "button past the row's edge");
        // Together with the check before it, this allows a gap of 0 to 7 pixels to the right of
        // the button.
        QVERIFY(rowWidth - (l.buttonX + l.buttonW) < 8); // the button keeps to the right edge
        // The recurrence code sits under the button, inside the row.
        QCOMPARE(l.recurringX, l.buttonX);
        QVERIFY(l.recurringX + l.recurringW <= rowWidth);
        QVERIFY(l.buttonY + l.buttonH <= l.recurringY);
        QVERIFY(l.recurringY + l.recurringH <= TTaskRowDelegate::kItemHeight);
        // The widest date the row draws fits its box.
        const QString date = QStringLiteral("28/08/2028");
        // Bold italic is the style of an overdue row, so the box is measured against that one and
        // not against a plain date. The due date uses 11/12 of the list's font size and the start
        // date 10/12.
        QVERIFY(QFontMetrics(RowObjectFont(list->font(), 11.0 / 12.0, true, true, false))
                    .horizontalAdvance(date)
                <= l.dueW);
        // At 240 pixels the start date is dropped entirely, with width 0, so that the title can
        // keep its minimum width. At 330 it still has to hold a whole date.
        if (windowWidth >= 300)
            QVERIFY(QFontMetrics(RowObjectFont(list->font(), 10.0 / 12.0, true, true, false))
                        .horizontalAdvance(date)
                    <= l.startW);
        else
            QCOMPARE(l.startW, 0);
        // The title takes what the others leave.
        QVERIFY(windowWidth < 392 || l.titleW > 100);

        // Each object is hit where it is drawn.
        const QRect item = list->visualRect(list->Rows()->index(0));
        // Takes coordinates relative to the row and adds the row's corner, because ObjectAt is
        // given the item rectangle and the point in viewport coordinates.
        const auto at = [&](int x, int y) {
            return list->Delegate()->ObjectAt(item, item.topLeft() + QPoint(x, y));
        };
        QCOMPARE(at(10, 10), QStringLiteral("Image"));
        // The probes sit close to the edges on purpose: the title's last pixel and a point just
        // inside the due date would show a hit area shifted against the layout.
        QCOMPARE(at(l.titleX + l.titleW - 1, 18), QStringLiteral("Title"));
        QCOMPARE(at(l.dueX + 1, 18), QStringLiteral("DueDate"));
        // A start date of width 0 has no pixel to hit, and startX + startW - 1 would then fall
        // outside its box.
        if (l.startW > 0)
            QCOMPARE(at(l.startX + l.startW - 1, 18), QStringLiteral("StartDate"));
        // The button is probed near its top edge because the recurrence code lies directly below
        // it.
        QCOMPARE(at(l.buttonX + l.buttonW / 2, l.buttonY + 2), QStringLiteral("Button"));
        QCOMPARE(at(l.recurringX + 2, l.recurringY + 2), QStringLiteral("Recurring"));
    }

    // What a row paints: a colour index outside the six never looks completed (no gray square),
    // and on the selected row overdue and dimmed text take the highlighted-text colour.
    void rowPainting_data()
    {
        // Index 0 is the only one here that may give a gray square. 9 and -1 lie outside the valid
        // range 0 to 5, one on each side.
        QTest::addColumn<int>("imageIndex");
        QTest::addColumn<QRgb>("textColour");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("graySquare");
        QTest::newRow("completed") << 0 << kDimmedColour << false << true;
        QTest::newRow("colour 9 from a file") << 9 << kOverdueColour << false << false;
        QTest::newRow("colour -1 of a duplicate") << -1 << QRgb(0xFF000000) << false << false;
        QTest::newRow("selected overdue") << 1 << kOverdueColour << true << false;
        QTest::newRow("selected dimmed") << 1 << kDimmedColour << true << false;
    }
    void rowPainting()
    {
        QFETCH(int, imageIndex);
        QFETCH(QRgb, textColour);
        QFETCH(bool, selected);
        QFETCH(bool, graySquare);
        TTaskRowModel model;
        TTaskRow row;
        row.Tag = 1;
        row.ImageIndex = imageIndex;
        // Twenty wide bold letters fill the title box with thick strokes, which gives enough
        // pixels of the full text colour for the counts below.
        row.Title = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
        row.DueDate = QStringLiteral("28/08/2028");
        row.Colour = textColour;
        row.Bold = true;
        model.SetRows({row});
        TTaskRowDelegate delegate;
        // The objects are laid out for 387 pixels, the width of the image painted into, so that
        // delegate.Layout() further down describes the places where things were drawn.
        delegate.UpdateObjects(387, QApplication::font());

        // Fixed colours keep the pixel counts independent of the desktop theme. Highlighted text
        // is white here, which makes it easy to tell from the overdue and dimmed colours.
        QPalette palette;
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Highlight, QColor(0x30, 0x60, 0xC0));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        QImage image(387, 36, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter's life before the image is read, so all drawing is
            // finished by then.
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = image.rect();
            option.palette = palette;
            option.font = QApplication::font();
            option.state = QStyle::State_Enabled
                | (selected ? QStyle::State_Selected : QStyle::State_None);
            // Without the blue ground, white text could not be told from the white image, and the
            // count of white pixels would pass with no text drawn.
            if (selected)
                painter.fillRect(image.rect(), palette.color(QPalette::Highlight));
            delegate.paint(&painter, option, model.index(0));
        }
        // Counts the pixels of an area that pass the given test. The loops include bottom() and
        // right(), because QRect defines them as the last row and column inside: an area with top
        // 14 and height 8 covers rows 14 to 21.
        const auto count = [&image](const QRect &area, auto test) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += test(QColor(image.pixel(x, y))) ? 1 : 0;
            return n;
        };
        // Allows a difference of up to 23 in each of red, green and blue, and ignores alpha. For
        // the gray 0x80, which is 128, values from 105 to 151 pass, so slightly blended pixels
        // still count.
        const auto near = [](const QColor &a, QRgb b) {
            const QColor c = QColor::fromRgba(b);
            return qAbs(a.red() - c.red()) < 24 && qAbs(a.green() - c.green()) < 24
                && qAbs(a.blue() - c.blue()) < 24;
        };
        // The square covers x 4 to 27 and y 6 to 29.
        const QRect square(4, 6, 24, 24);
        const QRect middle(12, 14, 8, 8); // the inside of the square, where its colour shows
        const int gray = count(middle, [&](const QColor &c) { return near(c, 0xFF808080); });
        // The middle holds 64 pixels. A completed row needs more than 40 gray ones, any other row
        // fewer than 10, so a partly gray square fails in both cases.
        if (graySquare)
            QVERIFY(gray > 40);
        else
            QVERIFY2(gray < 10, "the row's square looks completed");
        // Both rows with such an index are unselected, so their ground is white and pixels of
        // another colour must come from what the delegate drew.
        if (imageIndex < 0 || imageIndex > 5) // a distinct outline marks it
            QVERIFY(count(square, [](const QColor &c) { return c != QColor(Qt::white); }) > 20);

        const TRowObjectsLayout l = delegate.Layout();
        const QRect title(l.titleX, 2, l.titleW, 32);
        if (selected) {
            // The row's own colour must be gone completely, since a few leftover pixels would mean
            // that some of the text ignored the selection.
            QCOMPARE(count(title, [&](const QColor &c) { return near(c, textColour); }), 0);
            QVERIFY(count(title, [](const QColor &c) { return c == QColor(Qt::white); }) > 50);
        } else {
            QVERIFY(count(title, [&](const QColor &c) { return near(c, textColour); }) > 50);
        }
    }

    // A task the last calendar sync left out of step: the row says why in its tooltip and
    // carries a red badge on its square, through a rebuild of the rows too, until the marks go.
    void syncMarkShowsOnItsRow()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        TTaskRowModel *rows = List(form)->Rows();
        QString id;
        // Marks are keyed by StableID, not by row or position, so the id is looked up in the task
        // list by title first.
        for (int i = 0; i < TaskList().Count(); ++i) {
            if (TaskList().At(i).Title == QLatin1String("Today"))
                id = TaskList().At(i).StableID;
        }
        // The second value is the detail that the tooltip shows in brackets after the reason.
        SetSyncMarks({{id, TSyncMark{TSyncMarkKind::Refused, QStringLiteral("HTTP 400")}}});
        // A failing QCOMPARE returns from the test at once. The guard clears the marks on that
        // path too, so that they cannot reach the tests that run later.
        const auto guard = qScopeGuard([] { SetSyncMarks({}); });
        const QString text = QStringLiteral("not synchronised: the server refused the change (HTTP "
                                            "400)");
        ShowSyncMarks(*rows, TaskList()); // what the end of a sync does
        // Lists only rows with a tooltip, as "title=tooltip". Comparing the whole list therefore
        // proves both that Today is marked and that no other row is.
        const auto marked = [&] {
            QStringList titles;
            for (int r = 0; r < rows->rowCount(); ++r) {
                const QString tip = rows->data(rows->index(r), Qt::ToolTipRole).toString();
                if (!tip.isEmpty())
                    titles << rows->Row(r).Title + u'=' + tip;
            }
            return titles;
        };
        QCOMPARE(marked(), QStringList{QStringLiteral("Today=") + text});
        // ShowSyncMarks is not called again after this click, so the rebuilt rows have to pick up
        // the mark by themselves.
        Click(form, "btnTasks"); // sorted by title: every row made again
        QCOMPARE(marked(), QStringList{QStringLiteral("Today=") + text});

        // The badge: red on the square's corner of the marked row only.
        TTaskRowDelegate delegate;
        delegate.UpdateObjects(387, QApplication::font());
        // Paints a copy of the row through a one-row model into a fresh white image and counts the
        // strongly red pixels among the first 40 columns, where the square is. The limits of 150
        // for red and 80 for green and blue leave out pale, blended edges.
        const auto badgePixels = [&](const TTaskRow &row) {
            TTaskRowModel model;
            model.SetRows({row});
            QImage image(387, 36, QImage::Format_ARGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                QStyleOptionViewItem option;
                option.rect = image.rect();
                option.font = QApplication::font();
                option.state = QStyle::State_Enabled;
                delegate.paint(&painter, option, model.index(0));
            }
            int n = 0;
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 40; ++x) {
                    const QColor c(image.pixel(x, y));
                    n += c.red() > 150 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
                }
            return n;
        };
        // The rows are looked up here, after the click, because the sort has made them again.
        QVERIFY(badgePixels(*RowTitled(form, QStringLiteral("Today"))) > 40);
        QCOMPARE(badgePixels(*RowTitled(form, QStringLiteral("Later"))), 0);

        // Emptying the marks does not count as enough here: ShowSyncMarks follows to bring the
        // rows into step, as it did when the mark was set.
        SetSyncMarks({});
        ShowSyncMarks(*rows, TaskList());
        QCOMPARE(marked(), QStringList());
    }

    // The list pulled down past its top loads from the server (here: the login is missing, which
    // the load logs); a shorter pull, the wheel and the scroll bar never do.
    void pullToRefreshLoadsOnlyPastTheThreshold()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        TTaskListView *list = List(form);
        TPullRefresh *pull = list->PullRefresh();
        // This log line stands for one attempted load, because without a login the load ends
        // there. The count of 0 shows that starting up did not attempt one.
        const QString loadLine = QStringLiteral("Error missing FTP host, user or pass");
        QCOMPARE(fx.CountLog(loadLine), 0);

        // One short of the threshold is the largest whole pull that must not arm a load.
        pull->Pull(TPullRefresh::kThreshold - 1);
        QVERIFY(!pull->Armed());
        pull->Release();
        // A load may begin only after events are processed, so a wrong one gets 50 ms to show up
        // in the log before the count is compared.
        QTest::qWait(50);
        QCOMPARE(fx.CountLog(loadLine), 0);
        QVERIFY(!pull->Refreshing());

        pull->Pull(TPullRefresh::kThreshold / 2);
        pull->Pull(TPullRefresh::kThreshold + 10);
        QVERIFY(pull->Armed());
        pull->Release();
        // Checked straight after Release(), before the event loop runs. The load itself is awaited
        // by the QTRY lines that follow.
        QVERIFY(pull->Refreshing()); // the indicator stays until the load has ended
        QTRY_COMPARE(fx.CountLog(loadLine), 1);
        QTRY_VERIFY(!pull->Refreshing());
        // The failed load must leave the shown rows as they were.
        QCOMPARE(Titles(form).size(), 5);

        // The wheel, up and down, at the top: never a load.
        QWidget *viewport = list->viewport();
        const QPointF at(viewport->width() / 2.0, 20);
        // 120 is one notch of an ordinary wheel, so 360 and 720 are fast turns of three and six
        // notches. Positive values scroll up, against the top of the list, where they could be
        // mistaken for a pull.
        for (int delta : {120, 120, 360, -120, 120, 720}) {
            // NoScrollPhase marks the events as coming from a plain wheel and not from a touchpad
            // gesture.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(0, delta * 2), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        QTest::qWait(50);
        QCOMPARE(pull->Pulled(), 0.0);
        QCOMPARE(fx.CountLog(loadLine), 1);

        // A left-button drag from the top row down past the threshold is a pull, and clicks nothing.
        const int selectedTask = TMainWindowTesting(form).SelectedTaskIndex();
        const QPoint from(viewport->width() / 3, 10);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // The mouse moves in steps of 8 pixels, as a real drag does, and ends at least 9 pixels
        // past the threshold, so the pull is armed before the button is let go.
        for (int dy = 8; dy <= TPullRefresh::kThreshold + 16; dy += 8)
            QTest::mouseMove(viewport, from + QPoint(0, dy));
        QVERIFY(pull->Armed());
        QTest::mouseRelease(viewport, Qt::LeftButton, {},
                            from + QPoint(0, TPullRefresh::kThreshold + 16));
        // The second log line comes from the drag alone, as the wheel left the count at 1.
        QTRY_COMPARE(fx.CountLog(loadLine), 2);
        QCOMPARE(TaskList().Count(), 7);
        QCOMPARE(TMainWindowTesting(form).SelectedTaskIndex(), selectedTask);
    }

    void startUpShowsSortedStyledFilteredRows()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... 7 tasks"));
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("lblTitleDrawer"))->text(),
                 QStringLiteral("Tidora... 7 tasks"));
        // Due dates ascending from Day(-1) to Day(5). Done and Future are missing because of the
        // default filters, though the window title counts all seven.
        QCOMPARE(Titles(form), (QStringList{"Overdue", "Today", "Tomorrow", "Later", "weekly"}));

        // Each row shows the task it names (the one the commands act on), and the dates of
        // the file.
        const TTaskRowModel *rows = List(form)->Rows();
        QStringList dues;
        for (int r = 0; r < rows->rowCount(); ++r) {
            const TTaskRow &row = rows->Row(r);
            // Row numbers and task positions differ after sorting: row 0 is Overdue, which is
            // fourth in the file. Comparing InternalID and the fields through this mapping catches
            // a row that would act on another task.
            const int index = TMainWindowTesting(form).TaskIndexOfRow(r);
            QVERIFY2(index >= 0 && index < TaskList().Count(), qPrintable(row.Title));
            const TTaskItem &task = TaskList().At(index);
            QCOMPARE(row.TaskID, task.InternalID);
            QCOMPARE(row.Title, task.Title);
            QCOMPARE(row.DueDate, task.DueDate);
            QCOMPARE(row.StartDate, task.StartDate);
            QCOMPARE(row.ImageIndex, task.ImageIndex);
            dues << row.DueDate;
        }
        QCOMPARE(dues,
                 (QStringList{DateToText(Day(-1)), DateToText(Day(0)), DateToText(Day(1)),
                              DateToText(Day(2)), DateToText(Day(5))}));
        // After starting up, the first shown row is the selected one.
        QCOMPARE(TMainWindowTesting(form).SelectedTaskIndex(),
                 TMainWindowTesting(form).TaskIndexOfRow(0));
        QCOMPARE(RowTitled(form, QStringLiteral("weekly"))->Recurring, QStringLiteral("1w"));
        QVERIFY(RowTitled(form, QStringLiteral("Later"))->Recurring.isEmpty());

        // The refresh renewed the reminder: withdrawn, then one task due today.
        QVERIFY(fx.presenter.calls.size() >= 2);
        QCOMPARE(fx.presenter.calls.mid(fx.presenter.calls.size() - 2),
                 (QStringList{"clear", "present:1 tasks"}));
    }

    // clang-format off
    void rowStyles_data()
    {
        // The colour is given as a word because the normal text colour is known only once a window
        // exists. Bold goes with a due date up to tomorrow, italic with overdue or not started,
        // and strike-out with completed, so Done, due on Day(-2), has all three.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("colour"); // "normal", "overdue" or "dimmed"
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("strike");
        QTest::newRow("overdue") << "Overdue" << "overdue" << true << true << false;
        QTest::newRow("due today") << "Today" << "normal" << true << false << false;
        QTest::newRow("due tomorrow") << "Tomorrow" << "normal" << true << false << false;
        QTest::newRow("day after tomorrow") << "Later" << "normal" << false << false << false;
        QTest::newRow("completed and overdue") << "Done" << "dimmed" << true << true << true;
        QTest::newRow("not started") << "Future" << "dimmed" << false << true << false;
    }
    // clang-format on
    void rowStyles()
    {
        QFETCH(QString, title);
        QFETCH(QString, colour);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, strike);
        // Done and Future are hidden by default, so both settings are switched on to give them
        // rows to examine.
        TWindowFixture fx(SevenTasks(), SettingsFile({"ShowNotStarted=1", "ShowNotCompleted=1"}));
        fx.Start();
        const TTaskRow *row = RowTitled(fx.form(), title);
        // A title that is not shown gives nullptr, and this stops the test before the pointer is
        // used.
        QVERIFY(row);
        const QRgb expected = colour == QLatin1String("overdue") ? kOverdueColour
            : colour == QLatin1String("dimmed")                  ? kDimmedColour
                                                : TMainWindowTesting(fx.form()).NormalTextColour();
        QCOMPARE(QColor::fromRgba(row->Colour), QColor::fromRgba(expected));
        QCOMPARE(row->Bold, bold);
        QCOMPARE(row->Italic, italic);
        QCOMPARE(row->StrikeOut, strike);
    }

    void filterBoxesShowHiddenTasks()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        form.findChild<QCheckBox *>(QStringLiteral("chkShowCompleted"))->setChecked(true);
        // Done comes first because it was due on Day(-2), a day before Overdue.
        QCOMPARE(Titles(form),
                 (QStringList{"Done", "Overdue", "Today", "Tomorrow", "Later", "weekly"}));
        form.findChild<QCheckBox *>(QStringLiteral("chkShowNotStarted"))->setChecked(true);
        QCOMPARE(Titles(form).size(), 7);
        // Future is due on Day(10), later than the rest, so it sorts last.
        QCOMPARE(Titles(form).last(), QStringLiteral("Future"));
        form.findChild<QCheckBox *>(QStringLiteral("chkShowCompleted"))->setChecked(false);
        QVERIFY(!Titles(form).contains(QStringLiteral("Done")));
        // The window title counts the tasks in the list, not the rows that pass the filters.
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... 7 tasks"));
    }

    void colourFilterSquareCycles()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        auto *square = form.findChild<TColourFilterSquare *>(QStringLiteral("FColorFilterRect"));
        // With no filter the square has a transparent fill and only its gray outline shows.
        QCOMPARE(square->FillColour().alpha(), 0);
        QCOMPARE(square->OutlineColour(), QColor::fromRgba(0xFF808080));
        // The filter starts at -1, which means no filter, and each click adds one: five clicks
        // lead to 4, the index that only Tomorrow has.
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(square, Qt::LeftButton);
        QCOMPARE(TMainWindowTesting(form).CurrentColourFilter(), 4);
        QCOMPARE(Titles(form), QStringList{"Tomorrow"});
        QCOMPARE(square->FillColour(), QColor::fromRgba(0xFFFF0000));
        QCOMPARE(square->OutlineColour(), QColor(Qt::white));
        // The first of these clicks selects 5, the last colour, and the second wraps round to -1,
        // so a full cycle takes seven clicks.
        QTest::mouseClick(square, Qt::LeftButton);
        QTest::mouseClick(square, Qt::LeftButton);
        QCOMPARE(TMainWindowTesting(form).CurrentColourFilter(), -1);
        QCOMPARE(Titles(form).size(), 5);
    }

    void headerButtonsToggleIndependently()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        // The list already starts in ascending order of due date, so the first click has to turn
        // it round to have a visible effect.
        Click(form, "btnDue"); // first click: descending
        QCOMPARE(Titles(form), (QStringList{"weekly", "Later", "Tomorrow", "Today", "Overdue"}));
        QCOMPARE(TMainWindowTesting(form).SortColumn(), 0);
        QVERIFY(!TMainWindowTesting(form).SortAscending());
        // The first click on this column is descending too, so its direction is kept apart from
        // that of the due date.
        Click(form, "btnStart");
        QCOMPARE(TMainWindowTesting(form).SortColumn(), 1);
        QVERIFY(!TMainWindowTesting(form).SortAscending());
        Click(form, "btnDue"); // its own toggle: ascending now, whatever btnStart did
        QCOMPARE(Titles(form), (QStringList{"Overdue", "Today", "Tomorrow", "Later", "weekly"}));

        // By character code "w" is 119 and "T" is 84, so weekly leads when descending. Tomorrow
        // precedes Today because "m" is higher than "d".
        Click(form, "btnTasks"); // titles descending, ordinal: small letters after capitals
        QCOMPARE(Titles(form), (QStringList{"weekly", "Tomorrow", "Today", "Overdue", "Later"}));
        Click(form, "btnRefresh"); // the refresh keeps the column and the direction
        QCOMPARE(Titles(form), (QStringList{"weekly", "Tomorrow", "Today", "Overdue", "Later"}));
        Click(form, "btnTasks");
        QCOMPARE(Titles(form), (QStringList{"Later", "Overdue", "Today", "Tomorrow", "weekly"}));
    }

    void searchBoxFiltersAsTheUserTypes()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        QLineEdit *search = List(form)->SearchBox();
        QCOMPARE(search->parentWidget(), List(form));
        // The keys arrive one at a time, as from a user, and capitals must still find the
        // lower-case "to" inside a title.
        QTest::keyClicks(search, QStringLiteral("TO"));
        QCOMPARE(Titles(form), (QStringList{"Today", "Tomorrow"}));
        // Row 1 is counted among the two rows found, so this checks that the selection is mapped
        // back to the right task while a search is active.
        List(form)->SelectRow(1);
        QCOMPARE(TaskList().At(TMainWindowTesting(form).SelectedTaskIndex()).Title,
                 QStringLiteral("Tomorrow"));
        // The key is added to the text already there, making "TOm", which only Tomorrow contains.
        QTest::keyClick(search, Qt::Key_M);
        QCOMPARE(Titles(form), QStringList{"Tomorrow"});
        search->clear();
        QCOMPARE(Titles(form).size(), 5);
    }

    // The search ignores case and accents both ways; a search never spans a title and a date.
    void searchIgnoresAccents_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("plain finds accented") << "lunedi" << QStringList{"Udienza lunedì"};
        QTest::newRow("capitals and accents") << "LUNEDÌ" << QStringList{"Udienza lunedì"};
        QTest::newRow("accented finds plain") << "perché" << QStringList{"Chiedere perche"};
        QTest::newRow("both") << "citta" << QStringList{"Città", "Citta vecchia"};
        QTest::newRow("date") << "03/2027" << QStringList{"Città"};
        // "Citta vecchia" is due on 05/04/2026, so its title joined directly to its date would
        // contain "vecchia0". Each field must be searched on its own.
        QTest::newRow("not across fields") << "vecchia0" << QStringList{};
        // One letter away from "lunedi", which shows that ignoring accents does not turn into a
        // loose match.
        QTest::newRow("no match") << "lunedo" << QStringList{};
    }
    void searchIgnoresAccents()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        TTaskRowModel model;
        std::vector<TTaskRow> rows(4);
        const QStringList titles{"Udienza lunedì", "Chiedere perche", "Città", "Citta vecchia"};
        for (int i = 0; i < titles.size(); ++i) {
            rows[size_t(i)].Title = titles[i];
            // Only the third row, Città, gets the 2027 date, so the date search has exactly one
            // row to find.
            rows[size_t(i)].DueDate = i == 2 ? QStringLiteral("01/03/2027")
                                             : QStringLiteral("05/04/2026");
        }
        model.SetRows(rows);
        model.SetSearchText(search);
        QStringList shown;
        for (int r = 0; r < model.rowCount(); ++r)
            shown << model.Row(r).Title;
        QCOMPARE(shown, found);
    }

    void emptyListAndTitle()
    {
        // The task file has no content, which must give an empty list and not a failed start.
        TWindowFixture fx(QByteArrayLiteral(""));
        fx.Start();
        QCOMPARE(fx.form().windowTitle(), QStringLiteral("Tidora... 0 tasks"));
        QCOMPARE(List(fx.form())->Rows()->rowCount(), 0);
        // With no rows there is nothing to select, and -1 stands for that. Code that takes this
        // index must check it before using it on the task list.
        QCOMPARE(TMainWindowTesting(fx.form()).SelectedTaskIndex(), -1);
        QVERIFY(!fx.presenter.calls.contains(QStringLiteral("present:0 tasks")));
    }

    void showingAgainRefreshesWithoutReloading()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        // The file is replaced behind the window's back by one with a single task. A reload would
        // bring the count down to 1, so the 7 checked below shows that the tasks in memory were
        // kept.
        WriteAll(fx.dataFile(QStringLiteral("tasks.tsv")),
                 TaskLine(1, QStringLiteral("Other"), Day(0)));
        const int calls = fx.presenter.calls.size();
        form.hide();
        form.show();
        // A new presenter call is the sign that showing the window ran the refresh. It may come
        // after show() returns, so it is awaited.
        QTRY_VERIFY(fx.presenter.calls.size() > calls);
        QCOMPARE(TaskList().Count(), 7);
        // The one entry comes from starting up.
        QCOMPARE(fx.CountLog(QStringLiteral("...loading tasks")), 1);
        QCOMPARE(Titles(form).size(), 5);
    }
};

// Supplies main() with an application object and runs the slots. The .moc file has to be included
// after the class, because Q_OBJECT is used in a source file and not in a header.
QTEST_MAIN(TestMainList)
#include "tst_MainList.moc"
