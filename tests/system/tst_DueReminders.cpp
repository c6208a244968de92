/*
 * Checks how tasks due on the current day turn into one desktop notification. Tests build tasks
 * with a small helper and pass a list to NotifyDueTasks, or a single task to TaskNotificationLine,
 * with the clock fixed at 14 April 2026. A recording presenter captures what would appear on
 * screen, and a memo sink gathers the log messages. Both hooks are process-wide and point into the
 * fixture, so init installs them and cleanup takes them away again.
 */
#include <QLocale>
#include <QObject>
#include <QTest>

#include "dates/Clock.h"
#include "model/TaskList.h"
#include "model/TaskModel.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/NotificationHelper.h"
#include "tests/common/TestEnv.h"

#include <stdexcept>

namespace {

// Stands in for the desktop's service: keeps what is on screen, or refuses like a service that
// is not allowed to notify.
class TRecordingPresenter final : public INotificationPresenter
{
public:
    struct TShown {
        QString name, title, body;
        int badge = 0;
    };

    void Present(const QString &name, const QString &title, const QString &body, int badge) override
    {
        // Counted before the refusal, so a call that throws still shows up in the count.
        ++presentCalls;
        if (refuse)
            throw std::runtime_error("not authorised");
        // Appends even when the name repeats, so a second Present without ClearAll in between
        // leaves two entries.
        shown.push_back({name, title, body, badge});
    }
    void ClearAll() override { shown.clear(); }

    // The presenter is a fixture member shared by the tests, so a refusal or count left by one
    // would leak into the next.
    void Reset()
    {
        refuse = false;
        presentCalls = 0;
        shown.clear();
    }

    bool refuse = false;
    int presentCalls = 0;
    QVector<TShown> shown;
};

// The due dates and expected lines below spell this day out as 14/04/2026; change them together.
const QDate kToday(2026, 4, 14);

// The due date stays raw text, which lets tests pass strings that are no date at all.
TTaskItem Task(int imageIndex, const QString &title, const QString &due)
{
    TTaskItem task;
    task.ImageIndex = imageIndex;
    task.Title = title;
    task.DueDate = due;
    return task;
}

} // namespace

class TestDueReminders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The default locale is Italian while the expected titles and log text are English, so the
        // wording has to come from the loaded messages.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        LoadEnglishMessages();
        SetClockForTesting([] { return QDateTime(kToday, QTime(9, 30)); });
    }

    void cleanupTestCase() { SetClockForTesting({}); }

    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_presenter.Reset();
        SetNotificationPresenter(&m_presenter);
        m_log.clear();
        SetLogMemoSink(&m_logContext, [this](const QString &line) { m_log << line; });
    }

    void cleanup()
    {
        // The sink captures this and the presenter is a raw pointer to a member, so both are
        // detached before the fixture can go away.
        SetLogMemoSink(nullptr, {});
        SetNotificationPresenter(nullptr);
        m_home.reset();
    }

    // An empty expected line means the task is left out of the notification. Indexes 1 to 5 pick a
    // coloured square, while 0 and below count as nothing to notify.
    void taskLine_data()
    {
        QTest::addColumn<int>("imageIndex");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("line");
        const QString today = QStringLiteral("14/04/2026");
        QTest::newRow("blue") << 1 << today << QString::fromUtf8("🟦 14/04/2026 - Deposito\r\n");
        QTest::newRow("yellow") << 2 << today
                                << QString::fromUtf8("🟨 14/04/2026 - Deposito\r\n");
        QTest::newRow("orange") << 3 << today
                                << QString::fromUtf8("🟧 14/04/2026 - Deposito\r\n");
        QTest::newRow("red") << 4 << today << QString::fromUtf8("🟥 14/04/2026 - Deposito\r\n");
        QTest::newRow("green") << 5 << today << QString::fromUtf8("🟩 14/04/2026 - Deposito\r\n");
        // An index above the colours drops only the square: 6 still yields the date and title.
        QTest::newRow("beyond the colours: no square") << 6 << today << "14/04/2026 - Deposito\r\n";
        QTest::newRow("completed") << 0 << today << QString();
        QTest::newRow("negative index") << -1 << today << QString();
        QTest::newRow("due yesterday") << 1 << "13/04/2026" << QString();
        QTest::newRow("due tomorrow") << 1 << "15/04/2026" << QString();
        QTest::newRow("same day of another year") << 1 << "14/04/2025" << QString();
        QTest::newRow("no due date") << 1 << "" << QString();
        QTest::newRow("not a date") << 1 << "domani" << QString();
        // Has the right shape, but February has no 31st, so it is treated like any other
        // unreadable date.
        QTest::newRow("impossible date") << 1 << "31/02/2026" << QString();
    }

    void taskLine()
    {
        QFETCH(int, imageIndex);
        QFETCH(QString, due);
        QFETCH(QString, line);
        QCOMPARE(TaskNotificationLine(Task(imageIndex, QStringLiteral("Deposito"), due)), line);
    }

    // Of the four tasks, Tomorrow falls out by date and Done by its index 0. The remaining two
    // keep the order in which they were added, and their count of 2 feeds both title and badge.
    void dueTodayInListOrder()
    {
        TTaskList list;
        list.Add(Task(4, QStringLiteral("Ricorso"), QStringLiteral("14/04/2026")));
        list.Add(Task(1, QStringLiteral("Tomorrow"), QStringLiteral("15/04/2026")));
        list.Add(Task(0, QStringLiteral("Done"), QStringLiteral("14/04/2026")));
        list.Add(Task(1, QStringLiteral("Udienza Forlì"), QStringLiteral("14/04/2026")));

        NotifyDueTasks(list);

        QCOMPARE(m_presenter.shown.size(), 1);
        const TRecordingPresenter::TShown &n = m_presenter.shown.first();
        QCOMPARE(n.name, QStringLiteral("Tidora... tasks"));
        QCOMPARE(n.title, QStringLiteral("2 tasks"));
        QCOMPARE(n.badge, 2);
        QCOMPARE(n.body,
                 QString::fromUtf8(
                     "🟥 14/04/2026 - Ricorso\r\n🟦 14/04/2026 - Udienza Forlì\r\n"));
        QVERIFY(m_log.isEmpty());
    }

    void oneTaskHasNoSingular()
    {
        TTaskList list;
        list.Add(Task(2, QStringLiteral("Solo"), QStringLiteral("14/04/2026")));
        NotifyDueTasks(list);
        QCOMPARE(m_presenter.shown.size(), 1);
        QCOMPARE(m_presenter.shown.first().title, QStringLiteral("1 tasks"));
        QCOMPARE(m_presenter.shown.first().badge, 1);
    }

    void nothingDueShowsNothing()
    {
        TTaskList list;
        list.Add(Task(1, QStringLiteral("Later"), QStringLiteral("20/04/2026")));
        list.Add(Task(1, QStringLiteral("Broken"), QStringLiteral("xx")));
        NotifyDueTasks(list);
        NotifyDueTasks(TTaskList());
        // Checks the calls rather than the screen, so even an empty notification would fail here.
        QCOMPARE(m_presenter.presentCalls, 0);
    }

    void refreshingTwiceLeavesOneNotification()
    {
        TTaskList list;
        list.Add(Task(1, QStringLiteral("A"), QStringLiteral("14/04/2026")));
        for (int i = 0; i < 2; ++i) {
            ClearNotifications();
            NotifyDueTasks(list);
        }
        // The recorder appends, so without the clear in the loop this would be 2.
        QCOMPARE(m_presenter.shown.size(), 1);
        ClearNotifications();
        QCOMPARE(m_presenter.shown.size(), 0);
    }

    // Nothing here catches the presenter's exception, so NotifyDueTasks has to. It logs a fixed
    // text, a line break and the exception's message.
    void refusalIsLoggedAtInfo()
    {
        m_presenter.refuse = true;
        TTaskList list;
        list.Add(Task(1, QStringLiteral("A"), QStringLiteral("14/04/2026")));

        NotifyDueTasks(list);

        const QString expected = QStringLiteral(
            "Error creating notifications, need to grant authorization\nnot authorised");
        QCOMPARE(m_log, QStringList{expected});
        // The memo gets the bare message, while the file line also carries a timestamp and level,
        // hence the search for a part of it.
        QVERIFY(ReadAll(CurrentLogFilePath()).contains("[INFO] " + expected.toUtf8()));
    }

    void withoutPresenterNothingHappens()
    {
        // Undoes what init installed; m_presenter still exists, so a stray call would be counted
        // below.
        SetNotificationPresenter(nullptr);
        TTaskList list;
        list.Add(Task(1, QStringLiteral("A"), QStringLiteral("14/04/2026")));
        NotifyDueTasks(list);
        ClearNotifications();
        QCOMPARE(m_presenter.presentCalls, 0);
        QVERIFY(m_log.isEmpty());
    }

private:
    std::unique_ptr<TempHome> m_home;
    TRecordingPresenter m_presenter;
    QObject m_logContext;
    QStringList m_log;
};

QTEST_GUILESS_MAIN(TestDueReminders)
#include "tst_DueReminders.moc"
