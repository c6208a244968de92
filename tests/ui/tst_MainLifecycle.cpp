// Start-up, every way to quit, the options tab and the language switch.
#include "tests/common/TestWidgets.h"
#include "tests/ui/UiTestSupport.h"

#include "BuildConfig.h"
#include "model/FileHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "platform/DocumentOpener.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"
#include "ui/LangTable.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"
#include "ui/MessageBoxes.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Takes the program from start-up through its options and language to the ways it can quit, and
// checks controls, log lines and saved files on the way. Tests with a TWindowFixture run the
// window inside the test process, while the signal tests start the executable, as SIGTERM needs a
// process of its own, and judge it by its log, files and exit status. OneTask() supplies the task
// whose title is later searched for in the written files. An answer for a message box must be
// queued before the step that opens the box.
QByteArray OneTask()
{
    return TaskLine(1, QStringLiteral("Call the notary"), TestToday().addDays(3));
}

// Caption of a control as the user reads it: tab title, button, label or check box text.
QString Caption(TForm1 &form, const char *name)
{
    QWidget *w = W(form, name);
    // Tabs are asked first, because a page widget has no caption of its own. indexOf() is -1 for a
    // control that is not a page, which leads on to the button and label cases.
    if (auto *tabs = W<QTabWidget>(form, "TabControl1"); tabs->indexOf(w) >= 0)
        return tabs->tabText(tabs->indexOf(w));
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    // What is neither a page nor a button must be a label. Another class would make the cast null,
    // so a new kind of caption needs its own branch above.
    return qobject_cast<QLabel *>(w)->text();
}

// Walks the application's top-level widgets, which finds a box without the window handing it over.
// The result is null while no box is visible, so callers poll. With two visible boxes either may
// be returned, which is why failedWriteAtQuit() compares its second find with the first.
QMessageBox *OpenMessageBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

// Tests that need files set up their own fixture or home folder. What stays shared between them is
// the message catalogue, which cleanup() resets, and the queued box answers, which a test has to
// use up itself.
class TestMainLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
        // Several tests close the window they made. With Qt's default setting, closing the last
        // window asks the application to quit, while the tests after it still need a running event
        // loop.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // A test that switches the language, or fails while another one is in use, leaves English.
    void cleanup() { LoadEnglishMessages(); }

    void startUpLogsItsStepsInOrder()
    {
        TWindowFixture fx(OneTask());
        fx.Start();
        const QStringList log = fx.LogMessages();
        const QStringList steps = {"Start logging",    "Startup...", "...load settings",
                                   "...loading tasks", "...sorting", "...startup end"};
        int previous = -1;
        // A count of 1 makes indexOf() the place of the sole matching entry, and each place must
        // lie after the one before. Starting from -1 lets the first step stand at index 0.
        for (const QString &step : steps) {
            QCOMPARE(log.count(step), 1);
            const int at = log.indexOf(step);
            QVERIFY2(at > previous, qPrintable(step));
            previous = at;
        }
        // The tutorial is offered once, unforced, after the start-up; the drawer forces it.
        QCOMPARE(fx.tutorialCalls, QList<bool>{false});
        W<QAbstractButton>(fx.form(), "btnHamburger")->click();
        W<QAbstractButton>(fx.form(), "btnShowTutorial")->click();
        // The outer parentheses keep the macro from taking the comma inside the braces for the end
        // of its first argument.
        QCOMPARE(fx.tutorialCalls, (QList<bool>{false, true}));
        // Choosing an entry closes the drawer, and the slide takes time, so the hiding is polled.
        QTRY_VERIFY(!W(fx.form(), "MultiView1")->isVisible());
        QCOMPARE(W<QLabel>(fx.form(), "lblVersionInfo")->text(), QStringLiteral(TIDORA_VERSION));
        QCOMPARE(W<QComboBox>(fx.form(), "cmbWizard")->itemText(0),
                 QStringLiteral("Test;first;10"));
    }

    void eachQuitPathSavesOnce_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("btnQuit") << "btnQuit";
        QTest::newRow("Ctrl+Q") << "Ctrl+Q";
        QTest::newRow("close button") << "close";
    }
    // Each path must end with one settings save, one backup and the list on disk. The backup count
    // is checked to be 0 first, so the later 1 belongs to the quit and not to the start-up.
    void eachQuitPathSavesOnce()
    {
        QFETCH(QString, path);
        TWindowFixture fx(OneTask());
        fx.Start();
        TForm1 &form = fx.form();
        QCOMPARE(fx.BackupCount(), 0);
        if (path == QLatin1String("btnQuit")) {
            // btnQuit lies in the drawer, which is hidden at the start, so the drawer is opened
            // before a mouse click is aimed at the button.
            W<QAbstractButton>(form, "btnHamburger")->click();
            QTest::mouseClick(W<QAbstractButton>(form, "btnQuit"), Qt::LeftButton);
        } else if (path == QLatin1String("Ctrl+Q")) {
            // A shortcut works in the active window, so the key press has to wait for the
            // activation.
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
        } else {
            form.close();
        }
        // The window may disappear later than the request to quit. The counts are read after that,
        // because read at once they could still be 0.
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(fx.CountLog(QStringLiteral("Settings saved on file: ")), 1);
        QCOMPARE(fx.BackupCount(), 1);
        // The presenter must be cleared as its last call, so nothing may be presented after it
        // during the quit.
        QCOMPARE(fx.presenter.calls.last(), QStringLiteral("clear"));
        QVERIFY(ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))).contains("Call the notary"));

        // Later requests while closing are ignored.
        form.close();
        // The window is already hidden, so this click goes by name through the testing helper. A
        // quit that ran twice would show as a second save and a second backup.
        TMainWindowTesting(form).Click(QStringLiteral("btnQuit"));
        QCOMPARE(fx.CountLog(QStringLiteral("Settings saved on file: ")), 1);
        QCOMPARE(fx.BackupCount(), 1);
    }

    void signalQuitsAndSavesOnce_data()
    {
        QTest::addColumn<bool>("firstStart");
        QTest::addColumn<bool>("taskFile");
        QTest::newRow("running") << false << true;
        QTest::newRow("first start, tutorial open") << true << true;
        // The settings without the task file: the start-up's message about it is open.
        QTest::newRow("start-up message open") << false << false;
    }
    // The two flags decide which files exist before the program starts: without tidora.ini it is a
    // first start, and without tasks.tsv the start-up stops at a message. Everything is then
    // checked from outside, through the log, the data folder and the exit status.
    void signalQuitsAndSavesOnce()
    {
        QFETCH(bool, firstStart);
        QFETCH(bool, taskFile);
        TempHome home;
        const QString data = home.dataFolder();
        WriteAll(data + QStringLiteral("/wizard.csv"), QByteArrayLiteral("Test;first;10"));
        if (taskFile)
            WriteAll(data + QStringLiteral("/tasks.tsv"), OneTask());
        if (!firstStart)
            WriteAll(data + QStringLiteral("/tidora.ini"), SettingsFile());

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMP"), home.path());
        // The offscreen platform lets the program run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TIDORA_EXE), {});
        QVERIFY(app.waitForStarted());
        // The line to wait for depends on the row. Without a task file the message opens during
        // loading, so "...startup end" would not arrive while the message waits, and the last line
        // before it is used instead.
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(ReadAll(home.logFile()))
                                     .contains(taskFile ? QLatin1String("...startup end")
                                                        : QLatin1String("...loading tasks")),
                                 20000);
        QTest::qWait(300); // the tutorial or the message, when there is one, is open by now
        app.terminate();   // SIGTERM
        QVERIFY(app.waitForFinished(20000));
        // On Unix, QProcess reports a process killed by an unhandled SIGTERM as CrashExit.
        // NormalExit therefore shows that the program took the signal and ended by itself.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        // The log is read again after the exit, since the lines written while quitting were not in
        // the text the wait above saw.
        const QString log = QString::fromUtf8(ReadAll(home.logFile()));
        // The tutorial, closed by the quit, writes its own choice first.
        QCOMPARE(log.count(QLatin1String("Settings saved on file: ")), firstStart ? 2 : 1);
        // No list was loaded in this row, so there is no task to search for; the log line about
        // the closed dialog is the proof that the quit got past the message.
        if (!taskFile) {
            QVERIFY(log.contains(QLatin1String("Main: quit closes the open dialog")));
            return;
        }
        QVERIFY(ReadAll(data + QStringLiteral("/tasks.tsv")).contains("Call the notary"));
        // The pattern asks for an underscore after "tasks", so it matches the backup but not
        // tasks.tsv itself.
        QCOMPARE(QDir(data).entryList({QStringLiteral("tasks_*.tsv")}, QDir::Files).size(), 1);
    }

    // A signal's quit asks nobody: a list that cannot be written is retried briefly, then written
    // to an emergency copy in the temporary folder, and the program ends.
    void signalQuitWritesAnEmergencyCopy()
    {
        TempHome home;
        const QString data = home.dataFolder();
        WriteAll(data + QStringLiteral("/wizard.csv"), QByteArrayLiteral("Test;first;10"));
        WriteAll(data + QStringLiteral("/tasks.tsv"), OneTask());
        WriteAll(data + QStringLiteral("/tidora.ini"), SettingsFile());
        // On Unix, Qt takes the temporary folder from TMPDIR. A separate folder lets the test
        // count the copies in it, and it is deleted with them at the end.
        QTemporaryDir temp;
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TIDORA_EXE), {});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(ReadAll(home.logFile()))
                                     .contains(QLatin1String("...startup end")),
                                 20000);
        const QString path = data + QStringLiteral("/tasks.tsv");
        // The file is removed after the start-up, so the list is already in memory and the trouble
        // first shows when the quit writes it.
        QVERIFY(QFile::remove(path));
        // A folder now stands where the file belongs, so the path cannot be opened as a file for
        // writing. The subfolder also keeps a plain rmdir from removing it.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/in the way")));
        app.terminate(); // SIGTERM
        // The time has to cover the retries as well as the writing of the copy.
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        const QStringList copies = QDir(temp.path())
                                       .entryList({QStringLiteral("tidora-tasks-*.tsv")},
                                                  QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY(ReadAll(temp.filePath(copies.first())).contains("Call the notary"));
        // No box tells the user about the copy on this path, so the log has to name the folder.
        QVERIFY(QString::fromUtf8(ReadAll(home.logFile()))
                    .contains(QStringLiteral("The list was written to ") + temp.path()));
    }

    // Starts from a prepared settings file, compares the controls with it, changes some of them,
    // closes the window and reads the file back twice: parsed by LoadSettings() and as raw bytes.
    void optionsRoundTripThroughTheSettingsFile()
    {
        // The key ShowNotCompleted belongs to chkShowCompleted and is not its opposite: 0 leaves
        // the box unchecked, and checking the box later saves the key as true.
        TWindowFixture fx(OneTask(),
                          QByteArrayLiteral(
                              "[Settings]\nShowNotStarted=1\nShowNotCompleted=0\n"
                              "FTPServer=ftp.example.org\nFTPDir=/tasks\nFTPUser=anna\n"
                              "Timeout=100000\nFTPAutoLoad=1\nCalendarSync=1\n"
                              "DontShowTutorial=1\nExtra=kept\n[Other]\nkey=value\n"));
        fx.Start();
        TForm1 &form = fx.form();
        QVERIFY(W<QCheckBox>(form, "chkShowNotStarted")->isChecked());
        QVERIFY(!W<QCheckBox>(form, "chkShowCompleted")->isChecked());
        QVERIFY(W<QCheckBox>(form, "chkAutoNetLoadSave")->isChecked());
        QVERIFY(W<QCheckBox>(form, "chkCalendarSync")->isChecked());
        QVERIFY(TMainWindowTesting(form).ShowsNotStartedTasks()
                && !TMainWindowTesting(form).ShowsCompletedTasks()
                && TMainWindowTesting(form).IsCalendarSyncEnabled());
        QCOMPARE(W<QLineEdit>(form, "edtFTPServr")->text(), QStringLiteral("ftp.example.org"));
        QCOMPARE(W<QLineEdit>(form, "edtFTPDir")->text(), QStringLiteral("/tasks"));
        QCOMPARE(W<QLineEdit>(form, "edtFTPUser")->text(), QStringLiteral("anna"));
        // The file's 100000 is above the box's maximum, so it comes out as 15000 and not as the
        // default 1000.
        QCOMPARE(W<QSpinBox>(form, "edtTimeout")->value(), 15000);

        W<QLineEdit>(form, "edtFTPUser")->setText(QStringLiteral("bruno"));
        // Typed in so that the last check means something: this text must not turn up in the
        // settings file.
        W<QLineEdit>(form, "edtFTPPass")->setText(QStringLiteral("s3cret-pw"));
        W<QCheckBox>(form, "chkShowCompleted")->setChecked(true);
        W<QCheckBox>(form, "chkCalendarSync")->setChecked(false);
        // Both flags follow their boxes at once, before anything has been saved.
        QVERIFY(TMainWindowTesting(form).ShowsCompletedTasks()
                && !TMainWindowTesting(form).IsCalendarSyncEnabled());
        // 2500 lies within the box's range of 500 to 15000, so it must come back from the file
        // unchanged.
        W<QSpinBox>(form, "edtTimeout")->setValue(2500);
        // The automatic upload at quit fails here: logged, never asked about (nothing may hold a
        // quit).
        form.close();
        // The failing upload may need longer than the default wait of the QTRY macros, hence the
        // 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(TMainWindowTesting(form).IsClosing(), 20000);
        QCOMPARE(TakeAnsweredMessageBoxTextsForTesting(), QStringList());
        QCOMPARE(fx.CountLog(QStringLiteral("Error saving data to net  ")), 1);

        const TSettings saved = LoadSettings();
        QVERIFY(saved.IsValid);
        QCOMPARE(saved.FTPUser, QStringLiteral("bruno"));
        QCOMPARE(saved.FTPServer, QStringLiteral("ftp.example.org"));
        // FTPAutoLoad was not changed by the test, so this value has gone from the file into its
        // box and back to the file.
        QVERIFY(saved.ShowNotStarted && saved.ShowNotCompleted && saved.FTPAutoLoad);
        QVERIFY(!saved.CalendarSync);
        QCOMPARE(saved.Timeout, 2500);
        QVERIFY(saved.DontShowTutorial); // the tutorial's choice, written back unchanged
        // The raw bytes show what the parsed record does not check here: a key and a group without
        // a control in this test must survive the save.
        const QByteArray file = ReadAll(fx.dataFile(QStringLiteral("tidora.ini")));
        QVERIFY(file.contains("Extra=kept"));
        QVERIFY(file.contains("[Other]"));
        QVERIFY(!file.contains("s3cret-pw"));
    }

    // A null QByteArray as the second argument means that no settings file is written, which
    // differs from a file with missing keys.
    void noSettingsFileShowsDefaults()
    {
        TWindowFixture fx(OneTask(), QByteArray());
        fx.Start();
        TForm1 &form = fx.form();
        QCOMPARE(W<QSpinBox>(form, "edtTimeout")->value(), 1000);
        QVERIFY(!W<QCheckBox>(form, "chkShowCompleted")->isChecked());
        QVERIFY(W<QLineEdit>(form, "edtFTPServr")->text().isEmpty());
        // CountLog() takes part of a message, so the longer line checked next, with the path and
        // "applying defaults", is one of these two.
        QCOMPARE(fx.CountLog(QStringLiteral("Error loading settings: ")), 2);
        QVERIFY(fx.LogMessages().contains(QStringLiteral("Error loading settings: ")
                                          + GetSettingsFilePath()
                                          + QStringLiteral(" applying defaults")));
    }

    // Both switches are turned on and back again on the same window, so a toggle that works in one
    // direction and then sticks would be noticed.
    void passwordToggleAndLogSwitch()
    {
        TWindowFixture fx(OneTask());
        fx.Start();
        TForm1 &form = fx.form();
        auto *pass = W<QLineEdit>(form, "edtFTPPass");
        auto *eye = W<QAbstractButton>(form, "btnShowPass");
        eye->click();
        QCOMPARE(pass->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->text(), QStringLiteral("🔒"));
        eye->click();
        QCOMPARE(pass->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->text(), QStringLiteral("👁"));

        auto *memoLog = W<QPlainTextEdit>(form, "MemoLog");
        // Beginning with "Start logging" means that the memo also holds what was logged before the
        // start-up's own lines.
        QVERIFY(memoLog->toPlainText().startsWith(QLatin1String("Start logging")));
        QVERIFY(memoLog->toPlainText().contains(QLatin1String("...startup end")));
        W<QCheckBox>(form, "chkShowLog")->setChecked(true);
        // The two memos take turns. The Info tab is not the current one here, so isVisible() would
        // be false for both, and their own hidden flags are compared instead.
        QVERIFY(!memoLog->isHidden() && W(form, "Memo1")->isHidden());
        W<QCheckBox>(form, "chkShowLog")->setChecked(false);
        QVERIFY(memoLog->isHidden() && !W(form, "Memo1")->isHidden());
    }

    // The beginning of the code decides and its case counts: it_IT and it-CH pass whatever follows
    // the first two letters, while IT does not.
    void italianWhenTheSystemCodeBeginsWithIt_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("italian");
        QTest::newRow("it") << "it" << true;
        QTest::newRow("it_IT") << "it_IT" << true;
        QTest::newRow("it-CH") << "it-CH" << true;
        QTest::newRow("upper case") << "IT" << false;
        QTest::newRow("en_US") << "en_US" << false;
        QTest::newRow("fr") << "fr" << false;
        QTest::newRow("empty") << "" << false;
    }
    void italianWhenTheSystemCodeBeginsWithIt()
    {
        QFETCH(QString, code);
        QFETCH(bool, italian);
        QCOMPARE(IsItalianLanguageCode(code), italian);
    }

    // Run by CTest twice: under an English and under an Italian system locale.
    void startsInTheSystemLanguage()
    {
        // Without the variable, as in a run by hand, the test expects an English system.
        const QString expected = qEnvironmentVariable("TIDORA_EXPECT_LANGUAGE",
                                                      QStringLiteral("en"));
        TWindowFixture fx(OneTask());
        fx.Start();
        QCOMPARE(W<QComboBox>(fx.form(), "cmbLang")->currentText(), expected);
        QCOMPARE(Caption(fx.form(), "btnDue"),
                 expected == QLatin1String("it") ? QStringLiteral("Scadenza")
                                                 : QStringLiteral("Due date"));
    }

    void languageSwitchBothWays()
    {
        // The captions are UTF-8 literals, some with accented letters, so they are decoded with
        // fromUtf8() where they are compared.
        struct Row {
            const char *name;
            const char *italian;
            const char *english;
        };
        // Rows with the same text twice, such as btnHelp, fix captions that must stay as they are
        // when the language changes.
        const Row rows[] = {
            {"TabItem1", "Scadenze", "Tasks"},
            {"TabItem2", "Opzioni", "Options"},
            {"TabItem3", "Info", "Info"},
            {"btnTasks", "Attività", "Tasks"},
            {"btnDue", "Scadenza", "Due date"},
            {"btnStart", "Inizio", "Start date"},
            {"Label7", "lingua", "language"},
            {"Label10", "Scadenza", "Due date"},
            {"Label12", "Ricorre", "Recurs"},
            {"btnSave", "salva", "save"},
            {"btnOKpopup", "salva", "save"},
            {"btnQuit", "esci", "exit"},
            {"btnDeleteCompletedDrawer", "cancella completi", "canc completed"},
            {"chkShowNotStarted", "mostra  non iniziati", "show not started"},
            {"Label13", "timeout in millisecondi", "timeout in milliseconds"},
            {"chkCalendarSync", "Sincronizza calendario di sistema", "Sync system calendar"},
            {"btnCheckUpdate", "Aggiornamenti", "Updates"},
            {"chkShowLog", "mostra Log", "mostra Log"},
            {"btnHelp", "help", "help"},
            {"btnNetLoadDrawer", "Net load", "Net load"},
            {"Label3", "server", "server"},
            {"chkAutoNetLoadSave", "FTP auto-load/save", "FTP auto-load/save"},
        };
        TWindowFixture fx(OneTask());
        fx.Start();
        TForm1 &form = fx.form();
        auto *lang = W<QComboBox>(form, "cmbLang");
        auto *units = W<QComboBox>(form, "cmbRecurType");
        // The third round goes back to Italian after English, which finds a caption that can be
        // switched once but not restored.
        for (const QString &language :
             {QStringLiteral("it"), QStringLiteral("en"), QStringLiteral("it")}) {
            lang->setCurrentText(language);
            const bool it = language == QLatin1String("it");
            for (const Row &row : rows)
                QCOMPARE(Caption(form, row.name),
                         QString::fromUtf8(it ? row.italian : row.english));
            // The memo holds the help text, an empty line and the calendar part.
            // CalendarFeedHelp() is asked after the switch, so the expected text is put together
            // in the same state as the memo's.
            QCOMPARE(W<QPlainTextEdit>(form, "Memo1")->toPlainText(),
                     (it ? HelpTextItalian() : HelpTextEnglish()) + QStringLiteral("\n\n")
                         + TMainWindowTesting(form).CalendarFeedHelp());
            QCOMPARE(Cat().sStartup,
                     it ? QStringLiteral("Avvio...") : QStringLiteral("Startup..."));
            // Qt's own texts follow: the standard buttons of a box.
            QMessageBox box(QMessageBox::Question, QString(), QString(),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // The box is made anew in each round, because its standard buttons get their texts
            // when they are created. An & that marks a shortcut key is removed before comparing.
            QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&'),
                     it ? QStringLiteral("Sì") : QStringLiteral("Yes"));
            QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(u'&'),
                     it ? QStringLiteral("Annulla") : QStringLiteral("Cancel"));
            // The complete list is compared, so units left over from the previous language or in
            // another order would fail as well.
            QStringList items;
            for (int i = 0; i < units->count(); ++i)
                items << units->itemText(i);
            QCOMPARE(items, Cat().RecurrenceUnitNames);
            // Hints and prompts keep their wording.
            QCOMPARE(W(form, "btnAdd")->toolTip(), QStringLiteral("F11 - add"));
            QCOMPARE(W<QLineEdit>(form, "edtFTPUser")->placeholderText(),
                     QStringLiteral("ftp username"));
        }
    }

    void helpWithTheManualDeletedLogsOnce()
    {
        TWindowFixture fx(OneTask());
        // Takes the place of the fixture's own opener for this test. It is passed by address, so
        // it has to exist until the click has been handled.
        TDesktopDocumentOpener opener;
        fx.form().SetDocumentOpener(&opener);
        fx.Start();
        // Removed after Start() and right before the click, so the manual is missing at that
        // moment whatever the start-up did with it.
        QFile::remove(GetManualFilePath());
        W<QAbstractButton>(fx.form(), "btnHelp")->click();
        QCOMPARE(fx.CountLog(QStringLiteral("Unable to open file ")), 1);
    }

    void coreMessagesShowInTheWindowsBox()
    {
        // The braces matter: with round brackets the line would be read as the declaration of a
        // function named fx.
        TWindowFixture fx{QByteArray()}; // tasks.tsv becomes a folder: it cannot be read
        QDir().mkpath(fx.dataFile(QStringLiteral("tasks.tsv")));
        // The box opens inside Start(), so its answer has to be waiting before that call.
        QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
        fx.Start();
        const QStringList shown = TakeAnsweredMessageBoxTextsForTesting();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().startsWith(QLatin1String("Error loading from ")));
        QCOMPARE(fx.form().windowTitle(), QStringLiteral("Tidora... 0 tasks"));
    }

    // The very first start (no task file, no settings file) greets: no error box, the tutorial
    // opens, the log keeps its lines. A task file missing on any later start is still shown.
    void missingTaskFileIsShownExceptAtTheFirstStart_data()
    {
        QTest::addColumn<bool>("settingsFile");
        QTest::newRow("first start") << false;
        QTest::newRow("later start") << true;
    }
    void missingTaskFileIsShownExceptAtTheFirstStart()
    {
        QFETCH(bool, settingsFile);
        TWindowFixture fx(QByteArray(), settingsFile ? SettingsFile() : QByteArray());
        // Queued in both rows, so a box that opens against expectation at the first start is
        // answered and found in shown, rather than left waiting for a click.
        QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
        fx.Start();
        const QStringList shown = TakeAnsweredMessageBoxTextsForTesting();
        const QString path = GetTasksFilePath();
        if (settingsFile) {
            QCOMPARE(shown, QStringList{QStringLiteral("Error loading from ") + path});
        } else {
            QVERIFY(shown.isEmpty());
            QCOMPARE(fx.tutorialCalls, QList<bool>{false});
            ShowMessageBox(nullptr, QString()); // takes the answer no box used
            // Drops the text recorded for the box just answered, so that a later test does not
            // find it among its own.
            TakeAnsweredMessageBoxTextsForTesting();
        }
        // The log lines are expected in both rows: the first start holds back the box but not the
        // record.
        QCOMPARE(fx.CountLog(QStringLiteral("Error loading from ") + path
                             + QStringLiteral(" - previous list kept")),
                 1);
        QCOMPARE(fx.CountLog(QStringLiteral("Unable to open file ") + path), 1);
        QCOMPARE(fx.form().windowTitle(), QStringLiteral("Tidora... 0 tasks"));
    }

    // Calls FormActivate() directly, first with no selection and then with one, as activating a
    // real window would not say which case had run.
    void activationSelectsTheFirstRowOnlyWhenNoneIs()
    {
        TWindowFixture fx(OneTask()
                          + TaskLine(2, QStringLiteral("Second"), TestToday().addDays(4)));
        fx.Start();
        TForm1 &form = fx.form();
        auto *list = W<TTaskListView>(form, "ListView1");
        list->clearSelection();
        QCOMPARE(TMainWindowTesting(form).SelectedTaskIndex(), -1);
        TMainWindowTesting(form).FormActivate();
        QCOMPARE(list->SelectedRow(), 0);
        // Row 1 rather than row 0, so that an unwanted jump to the first row shows in the check
        // below.
        list->SelectRow(1);
        TMainWindowTesting(form).FormActivate();
        QCOMPARE(list->SelectedRow(), 1);
    }

    void drawerSaveAndRefresh()
    {
        TWindowFixture fx(OneTask());
        fx.Start();
        TForm1 &form = fx.form();
        TaskDocument().AddTask(
            TTaskItem::Create(2, QStringLiteral("Added"), {}, TestToday(), QDate()));
        W<QAbstractButton>(form, "btnHamburger")->click();
        W<QAbstractButton>(form, "btnRefresh")->click();
        // One task comes from the file and one was added to the document above, which makes the 2
        // in the title.
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... 2 tasks"));
        QTRY_VERIFY(!W(form, "MultiView1")->isVisible());
        W<QAbstractButton>(form, "btnSave")->click(); // written by the writer's thread
        QTRY_VERIFY(ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))).contains("Added"));
        QCOMPARE(fx.BackupCount(), 1);
    }

    // A list that cannot be written at quit (a folder stands where tasks.tsv goes) is not lost:
    // the close asks Retry or Quit anyway. Retry writes it once the way is clear; Quit anyway
    // writes an emergency copy in the temporary folder, readable by its owner only, and names it.
    void failedWriteAtQuit_data()
    {
        QTest::addColumn<bool>("quitAnyway");
        QTest::newRow("retry") << false;
        QTest::newRow("quit anyway") << true;
    }
    // The question and the notice are answered by clicking their real buttons instead of queued
    // answers, so the test can look at the window while each box is open.
    void failedWriteAtQuit()
    {
        QFETCH(bool, quitAnyway);
        TWindowFixture fx(OneTask());
        fx.Start();
        TForm1 &form = fx.form();
        QTemporaryDir temp;
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        // qputenv() changes the environment of the whole test process, so the guard puts the old
        // value back on every return, also after a failed check. It is declared after temp and
        // therefore runs before that folder is deleted.
        const auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", oldTemp); });
        TaskDocument().AddTask(
            TTaskItem::Create(2, QStringLiteral("Added before quit"), {}, TestToday(), QDate()));
        const QString path = fx.dataFile(QStringLiteral("tasks.tsv"));
        // A late autosave could otherwise put the file back or run into the folder itself, and the
        // steps below would no longer test the quit.
        QTRY_VERIFY(ReadAll(path).contains("Added before quit")); // the autosave is done
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path + QStringLiteral("/in the way")));

        // close() returns false when the window refuses to close: it stays open while the question
        // waits.
        QVERIFY(!form.close());
        QMessageBox *box = nullptr;
        // The box may appear after close() has returned, so it is polled. The assignment inside
        // the condition keeps the pointer for the steps below.
        QTRY_VERIFY((box = OpenMessageBox()) != nullptr);
        // section() keeps the message up to its first %, that is the wording before the
        // placeholder: of "Cannot write %1 now" it would leave "Cannot write ". The path has to
        // follow directly after it.
        QVERIFY2(box->text().startsWith(Cat().sQuitSaveFailed.section(u'%', 0, 0) + path),
                 qPrintable(box->text()));
        QVERIFY(form.isVisible());
        if (!quitAnyway) {
            // Removed recursively, because the folder holds the subfolder made above and a plain
            // removal would fail.
            QVERIFY(QDir(path).removeRecursively());
            box->button(QMessageBox::Retry)->click();
            QTRY_VERIFY(!form.isVisible());
            QVERIFY(ReadAll(path).contains("Added before quit"));
            // A retry that succeeds must leave no emergency copy behind.
            QVERIFY(QDir(temp.path()).isEmpty());
            return;
        }
        // The button is found as the standard Discard button but carries the program's own
        // wording, so its text is checked separately.
        QCOMPARE(box->button(QMessageBox::Discard)->text(), Cat().sQuitAnyway);
        box->button(QMessageBox::Discard)->click();
        const QStringList copies = QDir(temp.path())
                                       .entryList({QStringLiteral("tidora-tasks-*.tsv")},
                                                  QDir::Files);
        QCOMPARE(copies.size(), 1);
        const QString copy = temp.filePath(copies.first());
        QVERIFY(ReadAll(copy).contains("Added before quit"));
        // The mask keeps the read bits of group and others; an empty result means that neither may
        // read the copy.
        QCOMPARE(QFile::permissions(copy) & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());
        QMessageBox *notice = nullptr;
        // The first box may still be visible when this is polled, so finding it again does not
        // count as the notice.
        QTRY_VERIFY((notice = OpenMessageBox()) != nullptr && notice != box);
        QVERIFY2(notice->text().contains(copy), qPrintable(notice->text()));
        QVERIFY(form.isVisible()); // until the notice is read
        notice->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!form.isVisible());
    }
};

// A single QApplication serves all tests of the run, so the setting made in initTestCase() holds
// until the last one.
QTEST_MAIN(TestMainLifecycle)
#include "tst_MainLifecycle.moc"
