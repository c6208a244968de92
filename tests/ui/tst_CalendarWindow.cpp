// The calendar feed through the real window: ticking the option, then every kind of change of the
// list, leaves exactly the open tasks with their dates in the feed.
#include "tests/common/RecordingCalendarHooks.h"
#include "tests/model/FeedTestSupport.h"
#include "tests/ui/edit/EditTestSupport.h"

#include "dates/HolidayCalendar.h"
#include "dates/StringHelper.h"
#include "model/CalendarFeedFollower.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "settings/INIHelper.h"
#include "ui/MainWindowTesting.h"
#include "ui/PopupPanel.h"
#include "ui/TaskListView.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

namespace {

// Alpha (blue, today), Bravo (red, tomorrow), Done (completed), Later (no readable date).
QByteArray Tasks()
{
    return TaskLine(1, QStringLiteral("Alpha"), Day(0))
        + TaskLine(4, QStringLiteral("Bravo"), Day(1))
        + TaskLine(0, QStringLiteral("Done"), Day(-1))
        + QByteArrayLiteral("1\tLater\tda fissare\t\t\n");
}

QString At(const QString &title, const QDate &day)
{
    return title + u'@' + day.toString(Qt::ISODate);
}

// The open tasks with a readable date, as the feed should hold them.
QStringList OpenTasks()
{
    QStringList days;
    for (int i = 0; i < TaskList().Count(); ++i) {
        const TTaskItem &task = TaskList().At(i);
        if (task.ImageIndex != 0 && IsValidDateText(task.DueDate))
            days << At(task.Title, StrToDate(task.DueDate));
    }
    days.sort();
    return days;
}

void Press(TForm1 &form, const char *name)
{
    QTest::mouseClick(W<QPushButton>(form, name), Qt::LeftButton);
}

void Select(TForm1 &form, const QString &title)
{
    List(form)->SelectRow(RowOf(form, title));
    List(form)->setFocus();
}

// The feed follows a moment after a change, on its own thread: its timer has run out and its
// write is done.
void Settle(TForm1 &form)
{
    TCalendarFeedFollower &feed = TMainWindowTesting(form).CalendarFeed();
    QTRY_VERIFY(!feed.Pending());
    feed.Flush();
}

void OpenPopupFor(TForm1 &form, const QString &title)
{
    Select(form, title);
    Key(Qt::Key_F2);
    QTRY_COMPARE(QApplication::focusWidget(), W<QLineEdit>(form, "edtItem"));
}

} // namespace

// A failed check ends the test there.
#define CHECK_FEED(...)                                                                            \
    do {                                                                                           \
        CheckFeed(__VA_ARGS__);                                                                    \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

class TestCalendarWindow : public QObject
{
    Q_OBJECT

    // The parsed feed, checked against the list and against what the step should have given.
    static void CheckFeed(TWindowFixture &fx, const QStringList &expected)
    {
        Settle(fx.form());
        const QString path = fx.dataFile(QStringLiteral("tidora.ics"));
        QCOMPARE(FeedFormatProblem(ReadAll(path)), QString());
        const QStringList days = EventDays(ParseFeedFile(path));
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(days, sorted);
        QCOMPARE(days, OpenTasks());
    }

private slots:
    void initTestCase() { PinClockAndLocale(); } // before the first task line is written

    void everyChangeOfTheListReachesTheFeed()
    {
        TWindowFixture fx(Tasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        const QString path = fx.dataFile(QStringLiteral("tidora.ics"));
        QVERIFY(!QFile::exists(path)); // off by default

        auto *tabs = W<QTabWidget>(form, "TabControl1");
        tabs->setCurrentIndex(1); // the options tab
        auto *sync = W<QCheckBox>(form, "chkCalendarSync");
        QTest::mouseClick(sync, Qt::LeftButton, {}, QPoint(8, sync->height() / 2)); // on its box
        QVERIFY(TMainWindowTesting(form).IsCalendarSyncEnabled());
        tabs->setCurrentIndex(0);
        CHECK_FEED(fx, {At("Alpha", Day(0)), At("Bravo", Day(1))});
        // Bravo is red, but its reminder (09:00 of the working day before, today) has passed.
        QVERIFY(!ReadAll(path).contains("BEGIN:VALARM"));
        List(form)->setFocus();

        // Add, typed title, saved.
        W<QDateEdit>(form, "DateEdit1")->setDate(Day(5));
        Press(form, "btnAdd");
        QTRY_COMPARE(QApplication::focusWidget(), W<QLineEdit>(form, "edtItem"));
        QTest::keyClicks(W<QLineEdit>(form, "edtItem"), QStringLiteral("Zulu, appello"));
        Press(form, "btnOKpopup");
        CHECK_FEED(fx, {At("Alpha", Day(0)), At("Bravo", Day(1)), At("Zulu, appello", Day(5))});

        // Edit a title.
        OpenPopupFor(form, QStringLiteral("Alpha"));
        W<QLineEdit>(form, "edtItem")->setText(QStringLiteral("Alpha; rinvio"));
        Press(form, "btnOKpopup");
        CHECK_FEED(fx,
                   {At("Alpha; rinvio", Day(0)), At("Bravo", Day(1)), At("Zulu, appello", Day(5))});

        // Re-date with the picker.
        Select(form, QStringLiteral("Bravo"));
        Key(Qt::Key_F9);
        auto *picker = W<QDateEdit>(form, "DateEdit1");
        picker->calendarWidget()->window()->hide();
        form.activateWindow();
        picker->setDate(Day(30));
        CHECK_FEED(fx,
                   {At("Alpha; rinvio", Day(0)), At("Bravo", Day(30)),
                    At("Zulu, appello", Day(5))});

        // Complete from the popup.
        OpenPopupFor(form, QStringLiteral("Bravo"));
        Press(form, "btnGray");
        Press(form, "btnOKpopup");
        CHECK_FEED(fx, {At("Alpha; rinvio", Day(0)), At("Zulu, appello", Day(5))});

        // Delete by key (a rebuild without a refresh), then undo.
        Select(form, QStringLiteral("Zulu, appello"));
        Key(Qt::Key_Delete);
        QVERIFY(!HasTask(QStringLiteral("Zulu, appello")));
        CHECK_FEED(fx, {At("Alpha; rinvio", Day(0))});
        Key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(HasTask(QStringLiteral("Zulu, appello")));
        CHECK_FEED(fx, {At("Alpha; rinvio", Day(0)), At("Zulu, appello", Day(5))});

        // Sorting and filtering change no event: the file stays as it is.
        const QByteArray before = ReadAll(path);
        const QDateTime stamp = Backdate(path);
        Press(form, "btnTasks");
        W<QCheckBox>(form, "chkShowCompleted")->setChecked(true);
        TMainWindowTesting(form).UpdateSortNotify();
        Settle(form);
        QCOMPARE(QFileInfo(path).lastModified(), stamp);
        QCOMPARE(ReadAll(path), before);

        // Unticked: the last feed stays and is no longer updated; ticked again: at once in step.
        W<QCheckBox>(form, "chkCalendarSync")->setChecked(false);
        Select(form, QStringLiteral("Alpha; rinvio"));
        Key(Qt::Key_Delete);
        Settle(form);
        QCOMPARE(ReadAll(path), before);
        W<QCheckBox>(form, "chkCalendarSync")->setChecked(true);
        CHECK_FEED(fx, {At("Zulu, appello", Day(5))});

        // At quit the option and the feed are kept.
        form.close();
        QTRY_VERIFY(!form.isVisible());
        CHECK_FEED(fx, {At("Zulu, appello", Day(5))});
        QVERIFY(LoadSettings().CalendarSync);
    }

    // Started with the option on: the feed is written from the loaded list, never emptied by the
    // settings being applied before the tasks are read.
    void startedWithTheOptionOn()
    {
        TWindowFixture fx(Tasks(), SettingsFile({QStringLiteral("CalendarSync=1")}));
        const QString path = fx.dataFile(QStringLiteral("tidora.ics"));
        WriteAll(path,
                 QByteArrayLiteral(
                     "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//old//EN\r\nEND:VCALENDAR\r\n"));
        StartActive(fx);
        CHECK_FEED(fx, {At("Alpha", Day(0)), At("Bravo", Day(1))});
        QVERIFY(!fx.LogMessages().filter(QStringLiteral("Tidora... 4 tasks")).isEmpty());
    }

    // The hooks are called as before, and a hook that fails stops no command.
    void hooksAreCalledAndTheirFailuresOnlyLogged()
    {
        TWindowFixture fx(Tasks(), SettingsFile({QStringLiteral("CalendarSync=1")}));
        StartActive(fx);
        TForm1 &form = fx.form();
        TRecordingCalendarHooks hooks;
        TaskDocument().SetCalendarHooks(&hooks);

        Select(form, QStringLiteral("Alpha"));
        Key(Qt::Key_Delete);
        QCOMPARE(hooks.calls, QStringList{At("remove|Alpha", Day(0)).replace(u'@', u'|')});

        hooks.failWith = QStringLiteral("calendar gone");
        OpenPopupFor(form, QStringLiteral("Bravo"));
        W<QLineEdit>(form, "edtItem")->setText(QStringLiteral("Bravo 2"));
        Press(form, "btnOKpopup");
        QVERIFY(HasTask(QStringLiteral("Bravo 2")));
        QCOMPARE(fx.CountLog(QStringLiteral("Error syncing calendar: calendar gone")), 1);
        CHECK_FEED(fx, {At("Bravo 2", Day(1))});
        TaskDocument().SetCalendarHooks(&TMainWindowTesting(form).CalendarHooks());
    }

    // What the feed is made of besides the list: a local holiday typed in the options moves a
    // reminder, a language switch changes its words; the feed follows both with no change of the
    // list.
    void holidaysAndLanguageRewriteTheFeed()
    {
        // A red task due on a Wednesday whose Monday and Tuesday are working days, far enough
        // ahead that its reminder (9:00 of Tuesday) has not passed.
        QDate due = Day(10);
        while (due.dayOfWeek() != 3 || !PublicHolidayName(due.addDays(-1)).isEmpty()
               || !PublicHolidayName(due.addDays(-2)).isEmpty())
            due = due.addDays(1);
        TWindowFixture fx(TaskLine(4, QStringLiteral("Udienza"), due),
                          SettingsFile({QStringLiteral("CalendarSync=1")}));
        StartActive(fx);
        TForm1 &form = fx.form();
        const QString path = fx.dataFile(QStringLiteral("tidora.ics"));
        const auto trigger = [&path] {
            const QJsonArray events = ParseFeedFile(path)[QStringLiteral("events")].toArray();
            if (events.size() != 1)
                return 0;
            const QJsonArray alarms = events.at(0)[QStringLiteral("alarms")].toArray();
            return alarms.size() == 1 ? alarms.at(0)[QStringLiteral("trigger_seconds")].toInt() : 0;
        };
        CHECK_FEED(fx, {At("Udienza", due)});
        const int tuesday = trigger();
        QCOMPARE(tuesday, -(24 - 9) * 3600);
        QVERIFY(ReadAll(path).contains("CATEGORIES:Red\r\n"));
        QSignalSpy listChanges(&TaskDocument(), &TTaskDocument::Changed);

        // Tuesday becomes a holiday: the reminder goes back to Monday.
        W<QTabWidget>(form, "TabControl1")->setCurrentIndex(1);
        auto *holidays = W<QLineEdit>(form, "edtLocalHolidays");
        holidays->setFocus();
        QTest::keyClicks(holidays, due.addDays(-1).toString(QStringLiteral("dd/MM")) + " Patrono");
        Settle(form);
        QCOMPARE(trigger(), tuesday - 24 * 3600);
        holidays->clear();
        Settle(form);
        QCOMPARE(trigger(), tuesday);

        // Italian: the colour's name (and every other word of the feed) follows.
        W<QComboBox>(form, "cmbLang")->setCurrentText(QStringLiteral("it"));
        Settle(form);
        QVERIFY(ReadAll(path).contains("CATEGORIES:Rosso\r\n"));
        QVERIFY(!ReadAll(path).contains("CATEGORIES:Red"));
        QCOMPARE(listChanges.count(), 0);

        // While sync is off neither reaches the file.
        W<QCheckBox>(form, "chkCalendarSync")->setChecked(false);
        const QByteArray before = ReadAll(path);
        W<QComboBox>(form, "cmbLang")->setCurrentText(QStringLiteral("en"));
        holidays->setText(due.addDays(-1).toString(QStringLiteral("dd/MM")));
        Settle(form);
        QCOMPARE(ReadAll(path), before);
    }

    // The second option: off by default, below the first, with its warning; the feed's path is
    // offered for upload only when both are on and the file exists; its key follows the others.
    void uploadOption()
    {
        TWindowFixture fx(Tasks());
        StartActive(fx);
        TForm1 &form = fx.form();
        auto *sync = W<QCheckBox>(form, "chkCalendarSync");
        auto *upload = W<QCheckBox>(form, "chkCalendarUpload");
        auto *warning = W<QLabel>(form, "lblCalendarUploadWarning");
        QVERIFY(!upload->isChecked());
        QVERIFY(upload->geometry().top() > sync->geometry().bottom());
        QVERIFY(warning->geometry().top() >= upload->geometry().bottom());
        QCOMPARE(upload->text(), QStringLiteral("also upload the calendar by FTP"));
        QCOMPARE(warning->text(),
                 QStringLiteral("anyone who can read the FTP folder can read the titles"));

        const QString path = fx.dataFile(QStringLiteral("tidora.ics"));
        QCOMPARE(TMainWindowTesting(form).CalendarFeedPath(), path);
        // The Info tab says where the feed is.
        QVERIFY(W<QPlainTextEdit>(form, "Memo1")
                    ->toPlainText()
                    .contains(QStringLiteral("\n") + path + QStringLiteral("\n")));
        upload->setChecked(true);
        QCOMPARE(TMainWindowTesting(form).CalendarFeedUploads(), QStringList());
        sync->setChecked(true);
        QCOMPARE(TMainWindowTesting(form).CalendarFeedUploads(), QStringList{path});
        upload->setChecked(false);
        QCOMPARE(TMainWindowTesting(form).CalendarFeedUploads(), QStringList());
        upload->setChecked(true);
        QVERIFY(QFile::remove(path));
        QCOMPARE(TMainWindowTesting(form).CalendarFeedUploads(), QStringList());

        form.close();
        QTRY_VERIFY(!form.isVisible());
        const QByteArray ini = ReadAll(fx.dataFile(QStringLiteral("tidora.ini")));
        QVERIFY2(ini.indexOf("CalendarUpload=1") > ini.indexOf("DontShowTutorial="),
                 ini.constData());
        QVERIFY(LoadSettings().CalendarUpload);
    }
};

QTEST_MAIN(TestCalendarWindow)
#include "tst_CalendarWindow.moc"
