// Start-up, shutdown and the drawer's buttons.
#include "ui/MainWindow.h"

#include "ui/MessageBoxes.h"
#include "ui/NoticeArea.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include "BuildConfig.h"
#include "model/AutoSave.h"
#include "model/CalendarFeedFollower.h"
#include "model/EmergencyCopy.h"
#include "model/FileHelper.h"
#include "model/OutsideEdits.h"
#include "model/SyncCoordinator.h"
#include "model/TaskCommands.h"
#include "model/TaskDocument.h"
#include "model/TaskFileHelper.h"
#include "model/TaskFileStamp.h"
#include "model/TaskList.h"
#include "model/TaskWriter.h"
#include "net/CalDavSync.h"
#include "net/NetHelper.h"
#include "net/NetSync.h"
#include "net/UpdateHelper.h"
#include "platform/DocumentOpener.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/NotificationHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <QPushButton>
#include <QToolButton>
#include <exception>
#include <utility>

void TForm1::FormShow()
{
    // Shown again while a quit is under way (or after it): nothing more to start.
    if (FQuitRequested)
        return;
    if (FirstShow)
        StartUpListView();
    else
        UpdateSortNotify();
}

void TForm1::StartUpListView()
{
    FStartingUp = true;
    const bool firstStart = IsFirstStart(); // before start-up writes any file
    WriteLog(Cat().sStartup, etInfo);
    ResetColourFilter();
    try {
        PrepareStorageFiles();
    } catch (const std::exception &e) {
        // A data folder that cannot be written: go on, so the user at least sees the tasks.
        WriteLog(QString::fromUtf8(e.what()), etError);
    }
    lblVersionInfo->setText(GetAppVersion());

    WriteLog(Cat().sStartupSettings, etInfo);
    LoadSettingsAndShowInForm();
    repaint();

    WriteLog(Cat().sStartupTasks, etInfo);
    // The local file first, always: a server load that fails, or that the user outlasts, then
    // leaves the list as the file had it.
    TTaskList loaded;
    // The file as it is before the load: a change made while it is read is found at the first
    // write, never taken as ours.
    const TTaskFileStamp stamp = TTaskFileStamp::OfFile(GetTasksFilePath());
    TTaskFileLoad found;
    const bool read = LoadTasks(loaded, firstStart, &found);
    if (read)
        TaskWriter().NoteRead(stamp, loaded);
    else if (stamp.IsMissing())
        TaskWriter().NoteRead(stamp, TTaskList());
    FirstShow = false;
    FCalendarFeed->Start();
    ShowTaskFileNotices(found);

    WriteLog(Cat().sStartupSorting, etInfo);
    // Sort, rows, title and reminder, once: through the change of the list, or for the empty
    // list a load that failed leaves. The feed follows from its start above.
    if (read)
        TaskDocument().ReplaceAll(std::move(loaded));
    else
        OnTasksChanged();
    // From here on every change is written within a second (a file that failed to load is backed
    // up by the first write over it).
    FAutoSave = new TAutoSave(TaskDocument(), TaskWriter(), this);
    FOutsideEdits = new TOutsideEdits(TaskDocument(), TaskWriter(), SyncCoordinator(), this);
    connect(FOutsideEdits, &TOutsideEdits::Handled, this,
            [this](TOutsideEdits::TOutcome outcome, const QString &notice) {
                if (notice.isEmpty())
                    return;
                FNotices->Show(QStringLiteral("outsideEdit"), notice,
                               outcome == TOutsideEdits::TOutcome::NotATaskFile
                                   ? TNoticeArea::TKind::Warning
                                   : TNoticeArea::TKind::Information);
            });
    // The start-up's network needs the passwords: it starts once the credential store has
    // answered (or given up). The window is live meanwhile; a close waits for that end.
    FStartUpAwaitsPasswords = true;
    if (!FReadingPasswords)
        FinishStartUp();
}

void TForm1::ShowTaskFileNotices(const TTaskFileLoad &found)
{
    if (found.UnreadableDateForm)
        FNotices->Show(QStringLiteral("taskFileDateForm"),
                       Cat().sNoticeDateFormUnreadable.arg(found.DateForm),
                       TNoticeArea::TKind::Warning);
    if (found.DroppedLines > 0)
        FNotices->Show(QStringLiteral("taskFileLines"),
                       found.Backup.isEmpty()
                           ? Cat().sNoticeLinesDroppedNoBackup.arg(found.DroppedLines)
                           : Cat().sNoticeLinesDropped.arg(found.DroppedLines).arg(found.Backup),
                       TNoticeArea::TKind::Warning);
}

void TForm1::FinishStartUp()
{
    FStartUpAwaitsPasswords = false;
    FStartingUp = false;
    if (FQuitRequested) {
        // A quit came while a message of the start-up was open, or before the store answered:
        // nothing more to start; the close comes back now that the list is in.
        WriteLog(Cat().sStartupEnd, etInfo);
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // The server's list is merged in when it arrives; the window is live meanwhile, and what the
    // user does then is kept.
    StartAutomaticNetwork(); // CalDAV first, then FTP (MainCalDav.cpp)
    WriteLog(Cat().sStartupEnd, etInfo);

    if (FShowTutorial)
        FShowTutorial(this, false);
}

void TForm1::PrepareStorageFiles()
{
    EnsureWizardFile();
    const QString path = GetWizardFilePath();
    try {
        const QStringList lines = ReadWizardLines(path);
        cmbWizard->clear();
        cmbWizard->addItems(lines);
        cmbWizard->setCurrentIndex(-1); // nothing picked yet: the box shows no procedure
    } catch (const std::exception &) {
        WriteLog(Cat().sErrorWizardLoad + path, etError);
    }
    ExtractManual();
}

void TForm1::FormActivate()
{
    ListView1->setFocus();
    if (ListView1->SelectedRow() < 0 && ListView1->Rows()->rowCount() > 0)
        ListView1->SelectRow(0);
}

bool TForm1::FormCloseQuery()
{
    if (FClosing)
        return true;
    if (!FQuitRequested) {
        FQuitRequested = true;
        // The quit's time for the network runs from the first request; past it, whatever
        // transfer still runs is cancelled.
        FQuitClock.start();
        // A precise timer: a coarse one may fire up to 5% early, and a transfer cancelled then
        // would leave the quit a sliver of time to start the next one with.
        QTimer::singleShot(QuitNetTimeLeftMs(), Qt::PreciseTimer, this, [this] {
            if (!SyncCoordinator().Busy())
                return;
            if (NetTransferRunning())
                WriteLog(QStringLiteral("Main: the quit's time for the network is over; the FTP "
                                        "transfer is cancelled"),
                         etInfo);
            SyncCoordinator().CancelAll();
        });
        FQuitWait.start();
    }
    if (FStartingUp) {
        // The start-up is under way, a message of its own open or the passwords not read yet:
        // that message is answered, the start-up ends, and then the close comes back
        // (FinishStartUp).
        CloseOpenDialogs();
        return false;
    }
    if (SyncCoordinator().Busy()) {
        // Its result is merged in when it ends; the close comes back then. A question it waits
        // on is answered Later (the run then stops, asking at the next start).
        CloseOpenDialogs();
        if (!FQuitWaitLogged) {
            FQuitWaitLogged = true;
            WriteLog(NetTransferRunning()
                         ? QStringLiteral("Main: quit waits for the running FTP transfer")
                         : QStringLiteral("Main: quit waits for the running CalDAV sync"),
                     etInfo);
        }
        return false;
    }
    if (StartQuitCalDavSync())
        return false; // the CalDAV sync goes first; the close comes back when it has ended
    if (!FirstShow && !FQuitUploadDone && chkAutoNetLoadSave->isChecked()) {
        FQuitUploadDone = true;
        CloseOpenDialogs();
        SaveSettingsShowedInForm();
        FSettingsSavedAtQuit = true;
        // The local file first: whatever the network does next, the list is on disk.
        TaskWriter().SaveNow(TaskList());
        TNetRunOptions options;
        options.OverallTimeoutMs = QuitNetTimeLeftMs();
        options.ShowMessages = false; // nothing may hold the quit
        options.SaveLocalFirst = false;
        if (options.OverallTimeoutMs > 0 && RunNetSave(options))
            return false; // the close comes back when the upload has ended
        if (options.OverallTimeoutMs <= 0)
            WriteLog(QStringLiteral("Main: no time left at quit for the automatic FTP save"),
                     etInfo);
    }
    // The settings now, so that the close can wait for the credential store to take the
    // passwords; the close comes back when it has answered (within its timeout).
    if (!FirstShow && !FSettingsSavedAtQuit) {
        FSettingsSavedAtQuit = true;
        SaveSettingsShowedInForm();
    }
    if (FPasswordWritesPending > 0) {
        CloseOpenDialogs();
        if (!FQuitStoreWaitLogged) {
            FQuitStoreWaitLogged = true;
            WriteLog(QStringLiteral("Main: quit waits for the credential store"), etInfo);
        }
        return false;
    }
    if (!WriteListAtQuit())
        return false;
    FClosing = true;
    FQuitWait.stop();
    CloseOpenDialogs();
    FormSaveState();
    return true;
}

void TForm1::QuitBySignal()
{
    FQuitBySignal = true;
    // A question about the list's write waits for nobody now: it is answered Retry, and the
    // retries go the signal's way.
    if (FQuitWrite == TQuitWrite::Asking || FQuitWrite == TQuitWrite::Telling)
        CloseOpenDialogs();
    close();
}

bool TForm1::WriteListAtQuit()
{
    // Before start-up has loaded it the list holds nothing of the user's (FormSaveState).
    if (FirstShow || FQuitWrite == TQuitWrite::Done)
        return true;
    if (FQuitWrite != TQuitWrite::NotDone)
        return false; // a box of this step is open; its answer comes back here
    QString error;
    if (TaskWriter().WriteNow(TaskList(), &error)) {
        FQuitWrite = TQuitWrite::Done;
        return true;
    }
    if (FQuitBySignal) {
        // Nobody to ask: a few more tries, then the emergency copy.
        if (++FQuitWriteTries < QuitWriteTriesBySignal) {
            QTimer::singleShot(QuitWriteRetryMs, this, &QWidget::close);
            return false;
        }
        WriteEmergencyCopy(TaskList());
        FQuitWrite = TQuitWrite::Done;
        return true;
    }
    FQuitWrite = TQuitWrite::Asking;
    CloseOpenDialogs();
    const QPointer<TForm1> window(this);
    AskRetryOrQuitAnywayLater(
        this, Cat().sQuitSaveFailed.arg(GetTasksFilePath(), error),
        [window](QMessageBox::StandardButton answer) {
            if (!window)
                return;
            if (answer != QMessageBox::Discard || window->FQuitBySignal) {
                window->FQuitWrite = TQuitWrite::NotDone; // the next close tries again
                QTimer::singleShot(0, window, &QWidget::close);
                return;
            }
            QString why;
            const QString copy = WriteEmergencyCopy(TaskList(), &why);
            window->FQuitWrite = TQuitWrite::Telling;
            ShowMessageLater(window,
                             copy.isEmpty() ? Cat().sEmergencyCopyFailed.arg(why)
                                            : Cat().sEmergencyCopyWritten.arg(copy),
                             copy.isEmpty() ? QMessageBox::Critical : QMessageBox::Information,
                             [window] {
                                 if (!window)
                                     return;
                                 window->FQuitWrite = TQuitWrite::Done;
                                 QTimer::singleShot(0, window, &QWidget::close);
                             });
        });
    return false;
}

void TForm1::CloseOpenDialogs()
{
    // A question or message still open must not hold a quit the user or a signal asked for: it
    // is answered with its Cancel (or plain close), which changes nothing.
    for (int guard = 0; guard < 8; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == this)
            return;
        WriteLog(QStringLiteral("Main: quit closes the open dialog \"") + modal->windowTitle()
                     + QStringLiteral("\""),
                 etInfo);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

void TForm1::FormSaveState()
{
    // Before start-up has loaded them, the controls and the list hold nothing of the user's:
    // saving them would replace the files with defaults and an empty list.
    if (FirstShow) {
        ClearNotifications();
        return;
    }
    if (!FSettingsSavedAtQuit)
        SaveSettingsShowedInForm();
    FSettingsSavedAtQuit = true;
    // The list as it stands, the last thing written: also what was made while the quit's
    // upload ran. A write still running ends first. A close has written it already
    // (WriteListAtQuit); a quit that did not pass through the window cannot ask, so a list that
    // cannot be written goes to an emergency copy.
    if (FQuitWrite != TQuitWrite::Done && !TaskWriter().WriteNow(TaskList()))
        WriteEmergencyCopy(TaskList());
    FQuitWrite = TQuitWrite::Done;
    FCalendarFeed->Flush();
    ClearNotifications();
}

void TForm1::btnQuitClick()
{
    close();
}

void TForm1::btnRefreshClick()
{
    UpdateSortNotify();
    MultiView1->Close();
}

void TForm1::btnSaveClick()
{
    TaskWriter().Save(TaskList());
    MultiView1->Close();
}

void TForm1::btnCloseDrawerClick()
{
    MultiView1->Close();
}

void TForm1::btnHelpClick()
{
    if (!FDocumentOpener)
        return;
    const QString manual = GetManualFilePath();
    // With no PDF program the desktop would take the request and show nothing: say where it is.
    if (FDocumentOpener->OpenDocument(manual, QStringLiteral("application/pdf"))
        == TOpenResult::NoHandler)
        ShowMessageBox(this, Cat().sNoPdfViewer.arg(QDir::toNativeSeparators(manual)));
}

void TForm1::btnSiteLinkClick()
{
    if (FDocumentOpener)
        FDocumentOpener->LaunchFile(QStringLiteral("https://" TIDORA_APPS_HOST));
}

void TForm1::btnShowTutorialClick()
{
    MultiView1->Close();
    if (FShowTutorial)
        FShowTutorial(this, true);
}

// The drawer, the information tab's site link, and the close that waits for a transfer.
void TForm1::BindDrawerEvents()
{
    connect(btnHamburger, &QPushButton::clicked, MultiView1, &TSlideDrawer::Toggle);
    btnHamburger->setFocusPolicy(Qt::NoFocus);
    btnToday->setFocusPolicy(Qt::NoFocus);
    connect(btnCloseDrawer, &QPushButton::clicked, this, &TForm1::btnCloseDrawerClick);
    connect(btnHelp, &QPushButton::clicked, this, &TForm1::btnHelpClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TForm1::btnRefreshClick);
    connect(btnSave, &QPushButton::clicked, this, &TForm1::btnSaveClick);
    connect(btnShowTutorial, &QPushButton::clicked, this, &TForm1::btnShowTutorialClick);
    connect(btnQuit, &QPushButton::clicked, this, &TForm1::btnQuitClick);
    connect(btnSiteLink, &QToolButton::clicked, this, &TForm1::btnSiteLinkClick);

    // A close that waits for a transfer: once the transfer has ended (an error box it left
    // open is closed by the close itself).
    FQuitWait.setInterval(100);
    connect(&FQuitWait, &QTimer::timeout, this, [this] {
        if (SyncCoordinator().Busy())
            return;
        FQuitWait.stop();
        close();
    });
}
