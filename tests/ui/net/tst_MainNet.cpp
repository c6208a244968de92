// The window's FTP commands and update check, against a local FTP server and a local HTTPS server.
#include "tests/net/NetTestSupport.h"
#include "tests/ui/UiTestSupport.h"

#include "BuildConfig.h"
#include "model/TaskList.h"
#include "dates/StringHelper.h"
#include "model/TaskCommands.h"
#include "model/TaskDocument.h"
#include "net/NetConfig.h"
#include "net/NetSync.h"
#include "net/UpdateHelper.h"
#include "platform/DocumentOpener.h"
#include "settings/LangHelper.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"
#include "ui/MessageBoxes.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTcpServer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

template <typename T = QWidget>
T *W(TForm1 &form, const char *name)
{
    return form.findChild<T *>(QLatin1String(name));
}

QStringList Titles()
{
    QStringList titles;
    for (int i = 0; i < TaskList().Count(); ++i)
        titles << TaskList().At(i).Title;
    return titles;
}

QByteArray Tasks(const QStringList &titles)
{
    QByteArray bytes;
    for (int i = 0; i < titles.size(); ++i)
        bytes += TaskLine(1 + i % 4, titles.at(i), TestToday().addDays(i + 1));
    return bytes;
}

int IndexOfLog(const TWindowFixture &fx, const QString &message)
{
    const QStringList log = fx.LogMessages();
    for (int i = 0; i < log.size(); ++i) {
        if (log.at(i).startsWith(message))
            return i;
    }
    return -1;
}

// Stands in for the browser: records what the window hands to the desktop.
class TRecordingOpener final : public IDocumentOpener
{
public:
    void OpenURL(const QString &, const QString &) override {}
    void LaunchFile(const QString &target) override { launched << target; }
    QStringList launched;
};

// Counts the paints a widget gets while an FTP transfer runs.
class TPaintsDuringTransfer final : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && NetTransferRunning())
            ++paints;
        return false;
    }
    int paints = 0;
};

} // namespace

class TestMainNet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY2(m_pki.Generate(), qPrintable(m_pki.error()));
        QVERIFY(m_ftpRoot.isValid() && m_webRoot.isValid());
        QVERIFY2(m_ftp.Start(QStringLiteral("ftp_server.py"), {m_ftpRoot.path()}),
                 qPrintable(m_ftp.errors()));
        QVERIFY2(m_web.Start(QStringLiteral("https_server.py"),
                             {m_webRoot.path(), m_pki.certFile(QStringLiteral("server")),
                              m_pki.keyFile(QStringLiteral("server"))}),
                 qPrintable(m_web.errors()));
        SetTrustedCaFileForTesting(m_pki.caFile());
    }

    void init()
    {
        // The automatic check of each new window (one start in nine) meets a refused port.
        SetUpdateVersionsUrlForTesting(QStringLiteral("https://127.0.0.1:1/versions/"));
        m_dir = QStringLiteral("case%1").arg(++m_case);
        QVERIFY(QDir(m_ftpRoot.path()).mkpath(m_dir));
        TakeAnsweredMessageBoxTextsForTesting();
    }

    void cleanupTestCase()
    {
        SetUpdateVersionsUrlForTesting(QString());
        SetTrustedCaFileForTesting(QString());
    }

    void drawerNetSaveThenNetLoad()
    {
        TWindowFixture fx(Tasks({"Mine A", "Mine B"}), Settings(false));
        fx.Start();
        TForm1 &form = fx.form();
        QCOMPARE(W<QLabel>(form, "lblVersionInfo")->text(), GetAppVersion());

        ClickInDrawer(form, "btnNetSaveDrawer");
        QCOMPARE(ReadAll(Remote()), ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))));
        QCOMPARE(fx.CountLog(QStringLiteral("Data net-saved")), 1);

        // Another installation saved its list meanwhile.
        QVERIFY(WriteAll(Remote(), Tasks({"Theirs 1", "Theirs 2", "Theirs 3"})));
        TMainWindowTesting(form).CycleColourFilter(); // a filter that the load resets
        // A date moved and moved back: two steps to undo, nothing for the load to merge.
        const qint64 mine = TaskList().At(0).InternalID;
        QDate due;
        QVERIFY(TryStrToDate(TaskList().At(0).DueDate, due));
        QVERIFY(TaskDocument().Redate(mine, TTaskDateField::Due, due.addDays(1)));
        QVERIFY(TaskDocument().Redate(mine, TTaskDateField::Due, due));
        QCOMPARE(UndoStackDepth(), 2);
        // Every task here would go: asked first.
        QueueMessageBoxAnswerForTesting(QMessageBox::Yes);
        ClickInDrawer(form, "btnNetLoadDrawer");
        QCOMPARE(Titles(), (QStringList{"Theirs 1", "Theirs 2", "Theirs 3"}));
        QCOMPARE(form.findChild<TTaskListView *>(QStringLiteral("ListView1"))->Rows()->rowCount(),
                 3);
        QCOMPARE(TMainWindowTesting(form).CurrentColourFilter(), -1);
        QCOMPARE(WithoutIds(ReadAll(fx.dataFile(QStringLiteral("tasks.tsv")))), ReadAll(Remote()));
        // A sync clears the undo history: undoing it would undo the other installation's work.
        QCOMPARE(UndoStackDepth(), 0);
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(),
                 QStringList{Cat().sSyncDeleteLocal.arg(2).arg(2)});
    }

    // Two installations share one list through the automatic load at start and save at quit.
    void autoLoadAndAutoSaveShareOneList()
    {
        QVERIFY(WriteAll(Remote(), Tasks({"Hearing", "Brief"})));
        {
            TWindowFixture first(Tasks({"First's old"}), Settings(true));
            // No base yet and tasks on both sides: the second choice, the server's list.
            QueueMessageBoxAnswerForTesting(QMessageBox::No);
            first.Start();
            QCOMPARE(Titles(), (QStringList{"Hearing", "Brief"}));
            QCOMPARE(WithoutIds(ReadAll(first.dataFile(QStringLiteral("tasks.tsv")))),
                     ReadAll(Remote()));

            TaskDocument().AddTask(TTaskItem::FromLine(QString::fromUtf8(
                TaskLine(4, QStringLiteral("Call the client"), TestToday().addDays(9)).trimmed())));
            W<QAbstractButton>(first.form(), "btnQuit")->click();
            QTRY_VERIFY(!first.form().isVisible());
            QVERIFY(ReadAll(Remote()).contains("Call the client"));
            QCOMPARE(ReadAll(Remote()), ReadAll(first.dataFile(QStringLiteral("tasks.tsv"))));
            const int settingsSaved = IndexOfLog(first, QStringLiteral("Settings saved on file: "));
            QVERIFY(settingsSaved >= 0);
            QVERIFY(IndexOfLog(first, QStringLiteral("Data net-saved")) > settingsSaved);
        }
        {
            TWindowFixture second(Tasks({"Second's own"}), Settings(true));
            QueueMessageBoxAnswerForTesting(QMessageBox::No);
            second.Start();
            QCOMPARE(Titles(), (QStringList{"Hearing", "Brief", "Call the client"}));
            QCOMPARE(WithoutIds(ReadAll(second.dataFile(QStringLiteral("tasks.tsv")))),
                     WithoutIds(ReadAll(Remote())));
            // The first load (no base yet) replaced the list, keeping the local file as a backup.
            const QStringList backups = QDir(second.home.dataFolder())
                                            .entryList({QStringLiteral("tasks_*.tsv")},
                                                       QDir::Files);
            QCOMPARE(backups.size(), 1);
            QCOMPARE(ReadAll(second.dataFile(backups.first())), Tasks({"Second's own"}));
        }
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
    }

    void startUpWithTheServerUnreachableShowsTheLocalList_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("connection refused") << false;
        QTest::newRow("server never answers") << true;
    }

    void startUpWithTheServerUnreachableShowsTheLocalList()
    {
        QFETCH(bool, silent);
        QTcpServer server; // accepts, then says nothing
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        if (!silent)
            server.close();
        TWindowFixture fx(Tasks({"Local 1", "Local 2"}),
                          Settings(true, QStringLiteral("127.0.0.1:%1").arg(port)));
        QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
        QElapsedTimer started;
        started.start();
        fx.Start();
        QVERIFY2(started.elapsed() < 3 * NetTimeoutMs,
                 qPrintable(QString::number(started.elapsed())));
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(),
                 QStringList{QStringLiteral("Error loading data from net  ")});
        QCOMPARE(Titles(), (QStringList{"Local 1", "Local 2"}));
        QCOMPARE(fx.form()
                     .findChild<TTaskListView *>(QStringLiteral("ListView1"))
                     ->Rows()
                     ->rowCount(),
                 2);
        QCOMPARE(fx.CountLog(QStringLiteral("Error loading data from net  ")), 1);
    }

    void windowRepaintsWhileATransferHangs()
    {
        QVERIFY(WriteAll(Remote(), Tasks(QStringList(2000, QStringLiteral("Remote")))));
        // The "stall" account's download stops halfway and the server falls silent.
        TWindowFixture fx(Tasks({"Mine"}),
                          Settings(false, m_ftp.address(), QStringLiteral("stall")));
        fx.Start();
        TForm1 &form = fx.form();
        auto *busy = W<QProgressBar>(form, "AniIndicator1");
        TPaintsDuringTransfer paints;
        busy->installEventFilter(&paints);
        bool timerSawTheIndicator = false;
        QTimer::singleShot(500, &form, [&] {
            timerSawTheIndicator = NetTransferRunning() && busy->isVisible();
        });
        QueueMessageBoxAnswerForTesting(QMessageBox::Ok);

        TMainWindowTesting(form).Click(QStringLiteral("btnNetLoadDrawer")); // what Ctrl+L runs
        WaitForNetTransfer();

        QVERIFY(timerSawTheIndicator);
        QVERIFY2(paints.paints >= 5, qPrintable(QString::number(paints.paints)));
        QVERIFY(!busy->isVisible());
        QCOMPARE(Titles(), QStringList{QStringLiteral("Mine")});
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(),
                 QStringList{QStringLiteral("Error loading data from net  ")});
    }

    // A quit during a transfer closes once the transfer has ended, and then saves and uploads
    // what the user has at that moment.
    void quitDuringATransferWaitsForItThenSaves()
    {
        QVERIFY(WriteAll(Remote(), Tasks({"Mine"})));
        TWindowFixture fx(Tasks({"Mine"}), Settings(true));
        fx.Start();
        TForm1 &form = fx.form();
        bool openAfterTheQuit = false;
        QTimer::singleShot(0, &form, [&] {
            if (!NetTransferRunning())
                return;
            TaskDocument().AddTask(TTaskItem::FromLine(QString::fromUtf8(
                TaskLine(3, QStringLiteral("Late task"), TestToday().addDays(2)).trimmed())));
            W<QAbstractButton>(form, "btnQuit")->click();
            openAfterTheQuit = form.isVisible();
        });
        W<QAbstractButton>(form, "btnHamburger")->click();
        W<QAbstractButton>(form, "btnNetSaveDrawer")->click();

        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 20000);
        QVERIFY(openAfterTheQuit);
        QCOMPARE(fx.CountLog(QStringLiteral("Main: quit waits for the running FTP transfer")), 1);
        QCOMPARE(fx.CountLog(QStringLiteral("Data net-saved")), 2);
        QCOMPARE(fx.CountLog(QStringLiteral("Error saving data to net")), 0);
        QCOMPARE(fx.CountLog(QStringLiteral("Settings saved on file: ")), 1);
        QVERIFY(ReadAll(Remote()).contains("Late task"));
        QCOMPARE(ReadAll(Remote()), ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))));
    }

    // The calendar feed goes up next to the task file only when both options are on; a load
    // never fetches it.
    void netSaveUploadsTheCalendarFeedOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<bool>("upload");
        QTest::newRow("calendar and upload") << true << true;
        QTest::newRow("calendar only") << true << false;
        QTest::newRow("neither") << false << false;
        QTest::newRow("upload without calendar") << false << true;
    }

    void netSaveUploadsTheCalendarFeedOnlyWhenAsked()
    {
        QFETCH(bool, calendar);
        QFETCH(bool, upload);
        QByteArray settings = Settings(false);
        settings += QStringLiteral("CalendarSync=%1\nCalendarUpload=%2\n")
                        .arg(int(calendar))
                        .arg(int(upload))
                        .toUtf8();
        TWindowFixture fx(Tasks({"Hearing", "Brief"}), settings);
        fx.Start();
        ClickInDrawer(fx.form(), "btnNetSaveDrawer");
        QVERIFY(ReadAll(Remote()).contains("Hearing"));
        const QString remoteFeed = m_ftpRoot.filePath(m_dir + QStringLiteral("/tidora.ics"));
        QCOMPARE(QFile::exists(remoteFeed), calendar && upload);
        if (calendar && upload) {
            QCOMPARE(ReadAll(remoteFeed), ReadAll(fx.dataFile(QStringLiteral("tidora.ics"))));
            QVERIFY(ReadAll(remoteFeed).contains("SUMMARY:Hearing"));
            // A load brings the tasks, never the feed back over the local one.
            QVERIFY(WriteAll(remoteFeed, "not a calendar"));
            ClickInDrawer(fx.form(), "btnNetLoadDrawer");
            QVERIFY(
                ReadAll(fx.dataFile(QStringLiteral("tidora.ics"))).startsWith("BEGIN:VCALENDAR"));
        }
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
    }

    void updateButtonShowsTheLogAndAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Yes opens the site") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
    }

    void updateButtonShowsTheLogAndAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, opens);
        TWindowFixture fx(Tasks({"Mine"}));
        TRecordingOpener opener;
        TForm1 &form = fx.form();
        form.SetDocumentOpener(&opener);
        fx.Start();
        TMainWindowTesting(form).WaitForUpdateChecks(); // the automatic one, if it ran, met the refused port

        QVERIFY(WriteAll(m_webRoot.filePath(QStringLiteral("versions/tidora.latest")), "99.0.0\n"));
        SetUpdateVersionsUrlForTesting(
            QStringLiteral("https://127.0.0.1:%1/versions/").arg(m_web.port()));
        QueueMessageBoxAnswerForTesting(QMessageBox::StandardButton(answer));
        W<QAbstractButton>(form, "btnCheckUpdate")->click();

        QVERIFY(W<QCheckBox>(form, "chkShowLog")->isChecked());
        QVERIFY(!W(form, "MemoLog")->isHidden());
        QVERIFY(W(form, "Memo1")->isHidden());
        TMainWindowTesting(form).WaitForUpdateChecks();
        // The question comes through the window's queue.
        QStringList asked;
        QTRY_VERIFY((asked += TakeAnsweredMessageBoxTextsForTesting(), !asked.isEmpty()));
        QCOMPARE(asked,
                 QStringList{
                     QStringLiteral("Do you want to download new version on site : 99.0.0?")});
        QCOMPARE(opener.launched,
                 opens ? QStringList{QStringLiteral("http://" TIDORA_APPS_HOST)} : QStringList());
        QCOMPARE(fx.CountLog(QStringLiteral("Version found on site: 99.0.0")), 1);
        QTRY_VERIFY(W<QPlainTextEdit>(form, "MemoLog")
                        ->toPlainText()
                        .contains(QStringLiteral("Version found on site: 99.0.0")));
        SetUpdateVersionsUrlForTesting(QStringLiteral("https://127.0.0.1:1/versions/"));
        QFile::remove(m_webRoot.filePath(QStringLiteral("versions/tidora.latest")));
    }

private:
    QByteArray Settings(bool autoLoad, const QString &server = {}, const QString &user = {}) const
    {
        return SettingsFile(
            {QStringLiteral("FTPServer=") + (server.isEmpty() ? m_ftp.address() : server),
             QStringLiteral("FTPDir=") + m_dir,
             QStringLiteral("FTPUser=") + (user.isEmpty() ? QStringLiteral("alice") : user),
             QStringLiteral("FTPPassword=secret"),
             QStringLiteral("FTPAutoLoad=") + (autoLoad ? u'1' : u'0')});
    }

    // A task file as an older reader sees it: without the header line (a single field), each
    // line without its identity field.
    static QByteArray WithoutIds(const QByteArray &bytes)
    {
        return QString::fromUtf8(bytes)
            .remove(QRegularExpression(QStringLiteral("^#tidora [^\n]*\n")))
            .remove(QRegularExpression(QStringLiteral("\t[0-9a-f]{32}(?=\n)")))
            .toUtf8();
    }

    QString Remote() const { return m_ftpRoot.filePath(m_dir + QStringLiteral("/tasks.tsv")); }

    static void ClickInDrawer(TForm1 &form, const char *button)
    {
        W<QAbstractButton>(form, "btnHamburger")->click();
        QTRY_VERIFY(W(form, "MultiView1")->isVisible());
        W<QAbstractButton>(form, button)->click();
        QTRY_VERIFY(!W(form, "MultiView1")->isVisible());
        WaitForNetTransfer();
    }

    TTestPki m_pki;
    QTemporaryDir m_ftpRoot, m_webRoot;
    TPythonServer m_ftp, m_web;
    QString m_dir;
    int m_case = 0;
};

QTEST_MAIN(TestMainNet)
#include "tst_MainNet.moc"
