// The task list view: rows, styles, filters, sorting, search, title and the reminder refresh.
#include "tests/ui/UiTestSupport.h"

#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "ui/ColourFilterSquare.h"
#include "ui/MainWindow.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowDelegate.h"
#include "ui/TaskRowModel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

QDate Day(int offset) { return TestToday().addDays(offset); }

// Seven tasks in no particular order; with the default filters five are shown.
QByteArray SevenTasks()
{
    return TaskLine(1, QStringLiteral("Later"), Day(2)) + TaskLine(4, QStringLiteral("Tomorrow"), Day(1))
        + TaskLine(2, QStringLiteral("Today"), Day(0)) + TaskLine(1, QStringLiteral("Overdue"), Day(-1))
        + TaskLine(0, QStringLiteral("Done"), Day(-2)) + TaskLine(1, QStringLiteral("Future"), Day(10), Day(1))
        + TaskLine(5, QStringLiteral("weekly"), Day(5), {}, QStringLiteral("1w"));
}

TTaskListView *List(TForm1 &form) { return form.findChild<TTaskListView *>(QStringLiteral("ListView1")); }

QStringList Titles(TForm1 &form)
{
    QStringList titles;
    const TTaskRowModel *rows = List(form)->Rows();
    for (int r = 0; r < rows->rowCount(); ++r)
        titles << rows->Row(r).Title;
    return titles;
}

const TTaskRow *RowTitled(TForm1 &form, const QString &title)
{
    const TTaskRowModel *rows = List(form)->Rows();
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rows->Row(r).Title == title)
            return &rows->Row(r);
    }
    return nullptr;
}

void Click(TForm1 &form, const char *name)
{
    QTest::mouseClick(form.findChild<QAbstractButton *>(QLatin1String(name)), Qt::LeftButton);
}

} // namespace

class TestMainList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
    }

    void objectsLaidOutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("previousTitle");
        QTest::addColumn<QList<int>>("expected"); // title width, due, start, button, recurring x
        QTest::newRow("design width") << 387 << 150 << QList<int>{167, 187, 256, 337, 397};
        QTest::newRow("wide") << 620 << 150 << QList<int>{400, 420, 489, 570, 630};
        QTest::newRow("narrow keeps the title") << 270 << 150 << QList<int>{150, 170, 239, 320, 380};
        QTest::newRow("narrow after wide") << 200 << 167 << QList<int>{167, 187, 256, 337, 397};
    }
    void objectsLaidOutByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, previousTitle);
        QFETCH(QList<int>, expected);
        TRowObjectsLayout current;
        current.titleW = previousTitle;
        const TRowObjectsLayout l = ResizeText2Width(width, current);
        QCOMPARE((QList<int>{l.titleW, l.dueX, l.startX, l.buttonX, l.recurringX}), expected);
        QCOMPARE(l.imageX, 0);
        QCOMPARE(l.titleX, 33);
    }

    void hitTestNamesTheObject_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("object");
        QTest::newRow("square") << QPoint(10, 10) << "Image";
        QTest::newRow("below the square") << QPoint(10, 34) << "";
        QTest::newRow("title") << QPoint(100, 18) << "Title";
        QTest::newRow("due date over the title's end") << QPoint(195, 18) << "DueDate";
        QTest::newRow("start date") << QPoint(300, 18) << "StartDate";
        QTest::newRow("button") << QPoint(350, 18) << "Button";
        QTest::newRow("outside the row") << QPoint(350, 40) << "";
    }
    void hitTestNamesTheObject()
    {
        QFETCH(QPoint, point);
        QFETCH(QString, object);
        TTaskRowDelegate delegate;
        delegate.UpdateObjects(387);
        QCOMPARE(delegate.ObjectAt(QRect(0, 0, 387, 36), point), object);
        // The same object in a row further down.
        QCOMPARE(delegate.ObjectAt(QRect(0, 360, 387, 36), point + QPoint(0, 360)), object);
    }

    void startUpShowsSortedStyledFilteredRows()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... 7 tasks"));
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("lblTitleDrawer"))->text(), QStringLiteral("Tidora... 7 tasks"));
        QCOMPARE(Titles(form), (QStringList{"Overdue", "Today", "Tomorrow", "Later", "weekly"}));

        // Tags and RowTaskIndexes lead back to the tasks.
        const TTaskRowModel *rows = List(form)->Rows();
        for (int r = 0; r < rows->rowCount(); ++r) {
            const int index = form.TaskIndexOfRow(r);
            QCOMPARE(rows->Row(r).Tag, index + 1);
            QCOMPARE(RowTaskIndexes().at(r), index);
            QCOMPARE(TaskList().At(index).Title, rows->Row(r).Title);
        }
        QCOMPARE(form.SelectedTaskIndex(), form.TaskIndexOfRow(0));
        QCOMPARE(RowTitled(form, QStringLiteral("weekly"))->Recurring, QStringLiteral("1w"));
        QVERIFY(RowTitled(form, QStringLiteral("Later"))->Recurring.isEmpty());

        // The refresh renewed the reminder: withdrawn, then one task due today.
        QVERIFY(fx.presenter.calls.size() >= 2);
        QCOMPARE(fx.presenter.calls.mid(fx.presenter.calls.size() - 2),
                 (QStringList{"clear", "present:1 tasks"}));
    }

    void rowStyles_data()
    {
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
    void rowStyles()
    {
        QFETCH(QString, title);
        QFETCH(QString, colour);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, strike);
        TWindowFixture fx(SevenTasks(), SettingsFile({"ShowNotStarted=1", "ShowNotCompleted=1"}));
        fx.Start();
        const TTaskRow *row = RowTitled(fx.form(), title);
        QVERIFY(row);
        const QRgb expected = colour == QLatin1String("overdue") ? kOverdueColour
            : colour == QLatin1String("dimmed")                  ? kDimmedColour
                                                                 : fx.form().NormalTextColour();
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
        QCOMPARE(Titles(form), (QStringList{"Done", "Overdue", "Today", "Tomorrow", "Later", "weekly"}));
        form.findChild<QCheckBox *>(QStringLiteral("chkShowNotStarted"))->setChecked(true);
        QCOMPARE(Titles(form).size(), 7);
        QCOMPARE(Titles(form).last(), QStringLiteral("Future"));
        form.findChild<QCheckBox *>(QStringLiteral("chkShowCompleted"))->setChecked(false);
        QVERIFY(!Titles(form).contains(QStringLiteral("Done")));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... 7 tasks"));
    }

    void colourFilterSquareCycles()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        auto *square = form.findChild<TColourFilterSquare *>(QStringLiteral("FColorFilterRect"));
        QCOMPARE(square->FillColour().alpha(), 0);
        QCOMPARE(square->OutlineColour(), QColor::fromRgba(0xFF808080));
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(square, Qt::LeftButton);
        QCOMPARE(form.ColourFilter, 4);
        QCOMPARE(Titles(form), QStringList{"Tomorrow"});
        QCOMPARE(square->FillColour(), QColor::fromRgba(0xFFFF0000));
        QCOMPARE(square->OutlineColour(), QColor(Qt::white));
        QTest::mouseClick(square, Qt::LeftButton);
        QTest::mouseClick(square, Qt::LeftButton);
        QCOMPARE(form.ColourFilter, -1);
        QCOMPARE(Titles(form).size(), 5);
    }

    void headerButtonsToggleIndependently()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        Click(form, "btnDue"); // first click: descending
        QCOMPARE(Titles(form), (QStringList{"weekly", "Later", "Tomorrow", "Today", "Overdue"}));
        QCOMPARE(form.SortColumn(), 0);
        QVERIFY(!form.SortAscending());
        Click(form, "btnStart");
        QCOMPARE(form.SortColumn(), 1);
        QVERIFY(!form.SortAscending());
        Click(form, "btnDue"); // its own toggle: ascending now, whatever btnStart did
        QCOMPARE(Titles(form), (QStringList{"Overdue", "Today", "Tomorrow", "Later", "weekly"}));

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
        QTest::keyClicks(search, QStringLiteral("TO"));
        QCOMPARE(Titles(form), (QStringList{"Today", "Tomorrow"}));
        List(form)->SelectRow(1);
        QCOMPARE(TaskList().At(form.SelectedTaskIndex()).Title, QStringLiteral("Tomorrow"));
        QTest::keyClick(search, Qt::Key_M);
        QCOMPARE(Titles(form), QStringList{"Tomorrow"});
        search->clear();
        QCOMPARE(Titles(form).size(), 5);
    }

    void emptyListAndTitle()
    {
        TWindowFixture fx(QByteArrayLiteral(""));
        fx.Start();
        QCOMPARE(fx.form().windowTitle(), QStringLiteral("Tidora... 0 tasks"));
        QCOMPARE(List(fx.form())->Rows()->rowCount(), 0);
        QCOMPARE(fx.form().SelectedTaskIndex(), -1);
        QVERIFY(!fx.presenter.calls.contains(QStringLiteral("present:0 tasks")));
    }

    void showingAgainRefreshesWithoutReloading()
    {
        TWindowFixture fx(SevenTasks());
        fx.Start();
        TForm1 &form = fx.form();
        WriteAll(fx.dataFile(QStringLiteral("tasks.tsv")), TaskLine(1, QStringLiteral("Other"), Day(0)));
        const int calls = fx.presenter.calls.size();
        form.hide();
        form.show();
        QTRY_VERIFY(fx.presenter.calls.size() > calls);
        QCOMPARE(TaskList().Count(), 7);
        QCOMPARE(fx.CountLog(QStringLiteral("...loading tasks")), 1);
        QCOMPARE(Titles(form).size(), 5);
    }
};

QTEST_MAIN(TestMainList)
#include "tst_MainList.moc"
