#pragma once

#include "ui/MainControls.h"

#include "dates/HolidayCalendar.h"
#include "model/CalendarHooks.h"
#include "model/TaskCommands.h"
#include "net/CalDavProblem.h"
#include "net/NetSync.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointF>
#include <QRgb>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class IDocumentOpener;
struct TSettings;
class QLabel;
class TAutoSave;
class TCalendarFeedFollower;
class TColourFilterSquare;
class TNoticeArea;
class TOutsideEdits;
struct TTaskFileLoad;
class TUpdateChecker;
class TCalDavProbeRun;
struct TCalDavSettings;

// The main window. Its controls carry their form names (TMainControls, listed once in
// MainControlList.h and made in MainControls.cpp); the handlers are named after the control and
// the event. The code is split by area, and each file connects the controls it handles:
//   MainWindow.cpp    creation, window events, the order in which the areas bind their events
//   MainList.cpp      the task list view: sort, rows, title, the sort buttons, pull-down refresh
//   MainStartup.cpp   start-up, shutdown and the quit, the drawer
//   MainOptions.cpp   the options tab, the language and the colour-filter square
//   MainCalendar.cpp  the calendar feed
//   MainNet.cpp       FTP transfers and the update check
//   MainCalDav.cpp    the CalDAV sync
//   MainCommands.cpp  task commands, the date picker, and the helpers that find a task by its
//                     identifier, shared by the editing files below
//   MainColours.cpp   status colours and the show/hide completed buttons
//   MainPopup.cpp     the task popup
//   MainMouse.cpp     clicks on the list
//   MainKeyboard.cpp  the key table and the key handlers
//   MainWizard.cpp    the deadline wizard
//   MainDeadlines.cpp the deadline calculator and the local holidays
// Handlers and state are private; tests reach them through TMainWindowTesting
// (MainWindowTesting.h).
class TForm1 final : public QWidget, protected TMainControls
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Services handed in by main (not owned); without them help and the site link do nothing.
    void SetDocumentOpener(IDocumentOpener *opener) { FDocumentOpener = opener; }
    // How the tutorial is offered; tests replace the modal window.
    using TTutorialHook = std::function<void(QWidget *owner, bool force)>;
    void SetTutorialHook(TTutorialHook hook) { FShowTutorial = std::move(hook); }

    // A quit asked for by a signal: like the close button, but nobody is asked anything; a list
    // that cannot be written is retried briefly, then written to an emergency copy.
    void QuitBySignal();

    // The quit's time for the network (15 s); tests shorten it.
    static void SetQuitNetBudgetForTesting(int ms);

    // A released key as the key handlers see it. A handler clears a key (Key 0, no
    // character) to keep it from the handlers after it.
    struct TKeyUp {
        int Key = 0;     // a Qt::Key; the = key counts as the plus key, Enter as Return
        QString KeyChar; // the text the key produces, empty for function keys
        Qt::KeyboardModifiers Shift;
        void Clear()
        {
            Key = 0;
            KeyChar.clear();
        }
    };
    // The window's key commands, in one table (MainKeyboard.cpp).
    enum class TKeyScope { List, Window, Shortcut };
    struct TKeyCommand {
        int Key;
        bool Ctrl; // exactly the Control key
        TKeyScope Scope;
        void (*Run)(TForm1 &);
    };

signals:
    // The language switch has applied "it" or "en"; the local holidays were set from the options.
    void LanguageChanged(const QString &languageCode);
    void LocalHolidaysChanged(const QList<TLocalHoliday> &holidays);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TMainWindowTesting;

    // The task list view (MainList.cpp).
    void SortTasks();
    void RebuildListViewFromData();
    void UpdateFormTitle();
    void UpdateSortNotify();
    void btnDueClick();
    void btnStartClick();
    void btnTasksClick();
    int TaskIndexOfRow(int row) const; // -1 when the row shows no task
    int SelectedTaskIndex() const;
    int FindRowOfTask(int taskIndex) const;
    void SelectTaskRow(int taskIndex);
    QRgb NormalTextColour() const;
    // The list pulled down past its top: a load from the server, then the indicator stops.
    void ListView1PullRefresh();

    // Start-up, shutdown and drawer (MainStartup.cpp).
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void FormSaveState();
    // The quit's write of the list: true once it is on disk (or the user chose to quit anyway).
    bool WriteListAtQuit();
    enum class TQuitWrite { NotDone, Asking, Telling, Done };
    TQuitWrite FQuitWrite = TQuitWrite::NotDone;
    bool FQuitBySignal = false;
    int FQuitWriteTries = 0;
    static constexpr int QuitWriteTriesBySignal = 3;
    static constexpr int QuitWriteRetryMs = 500;
    void StartUpListView();
    // What the load of the task file found that the user must know of, as notices.
    void ShowTaskFileNotices(const TTaskFileLoad &found);
    void FinishStartUp(); // once the list is in and the credential store has answered
    void PrepareStorageFiles();
    void btnQuitClick();
    void btnRefreshClick();
    void btnSaveClick();
    void btnCloseDrawerClick();
    void btnHelpClick();
    void btnSiteLinkClick();
    void btnShowTutorialClick();

    // Options tab and language (MainOptions.cpp).
    void cmbLangChange();
    void ApplyCatalogueCaptions();
    void LoadSettingsAndShowInForm();
    void SaveSettingsShowedInForm();
    void BindSettingsAutoSave();
    void ScheduleSettingsSave();
    static constexpr int SettingsSaveDelayMs = 500;
    QTimer FSettingsSaveTimer; // a change of a stored setting is written when it runs out
    void ShowStoredPasswords(const TSettings &settings); // the start-up's answer of the store
    void chkShowLogChange();
    void btnShowPassClick();
    void chkCalendarSyncChange();
    void chkShowNotStartedChange();
    void chkShowCompletedChange();

    // The calendar feed (MainCalendar.cpp). CalendarFeedUploads names the files a net save
    // uploads besides the task file (the feed, when its upload is ticked too and it exists).
    QString CalendarFeedPath() const;
    QStringList CalendarFeedUploads() const;
    QString CalendarFeedHelp() const; // the Info tab's section on the feed, in the current language

    // FTP synchronisation and the update check (MainNet.cpp). A transfer runs in steps on the
    // event loop while the window stays live; a close asked for meanwhile waits until it has
    // ended, within the quit's time for the network.
    void NetSaveToFTP();
    void NetLoadFromFTP();
    void btnNetSaveDrawerClick();
    void btnNetLoadDrawerClick();
    void btnNetSaveClick();
    void btnNetLoadClick();
    void RunUpdateCheck(bool aForceCheck);
    void btnCheckUpdateClick();

    // The CalDAV sync (MainCalDav.cpp), beside the FTP one: by the drawer's button and the
    // CalDAV tab's, at the end of start-up before the FTP load, and at quit before the FTP save,
    // within the same budget. A manual one's failure is a box with the error icon; an automatic
    // one's a notice over the list (never a box); both show in the tab's status line.
    void btnCalDAVSyncDrawerClick();
    void btnCalDAVSyncClick();
    // "Try the connection": reads what the address is and which task calendars the account has,
    // writes nothing, and says what it found (one found: offers to use it).
    void btnCalDAVTryClick();
    bool RunCalDavSync(bool manual, bool atQuit, std::function<void()> then = {});
    bool CalDavPasswordReady(bool manual, bool atQuit);
    TCalDavSettings CalDavSettingsShown() const;
    // A failure in words: a box with the error icon when the user acted, else the notice. A
    // calendar that moved offers its new address; taking it runs `again` (the same command).
    void ShowCalDavFailure(const TCalDavProblem &problem, bool manual,
                           const std::function<void()> &again);
    // The tab's status line: what the last try or failure found (worded in the language now
    // applied) when it came after the last successful sync, else that sync's time.
    void SetCalDavStatusNote(std::function<QString()> note);
    void ShowCalDavStatus();
    // Start-up's network: the CalDAV sync when automatic, then the FTP load when automatic.
    void StartAutomaticNetwork();
    // At quit: starts the automatic CalDAV sync once; true when the close must wait for it.
    bool StartQuitCalDavSync();
    // The drawer's line with the time of the last successful sync with the collection the fields
    // name (empty when there was none).
    void ShowCalDavLastSync();

    // Task commands (MainCommands.cpp). The picker commands bind DateEdit1's change to the
    // due-date or start-date handler; the binding stays until the other one replaces it.
    void btnAddClick();
    void OpenDueDatePicker();
    void OpenStartDatePicker();
    void DateEditChangeDueDate(QObject *sender);
    void DateEditChangeStartDate(QObject *sender);
    void btnTodayClick();
    void DeleteSelectedRow();
    void btnDeleteCompletedDrawerClick();
    void btnUndoClick();
    void PostPoneSelectedRow();
    qint64 SelectedTaskID() const; // 0 when no task is selected

    // Status colours and the filter buttons (MainColours.cpp).
    void ClickOnSquareColour();
    void btnHideShowCompletedClick();
    void btnHideCompletedDrawerClick();

    // The task popup (MainPopup.cpp).
    void Popup1Popup();
    void FocusTaskTitleEdit();
    void SelectPopupColourButton(int value);
    int GetPopupColourSelected() const;
    void btnOKpopupClick();
    void btnCancelPopupClick();
    void btnDeleteClick();
    void btnDuplicateClick();
    void btnPostponeClick();
    void btnSimulateClickClick();
    int EditingTaskIndex() const; // of the task open in the popup, -1 when it is gone

    // Mouse and keyboard (MainMouse.cpp, MainKeyboard.cpp).
    static const std::vector<TKeyCommand> &KeyCommands();
    void ListView1ItemClickEx(int row, const QString &objectHit);
    void ListView1MouseDown(Qt::MouseButton button, const QPoint &pos);
    void ListView1KeyUp(TKeyUp &key);
    void FormKeyUp(TKeyUp &key);

    // The deadline wizard (MainWizard.cpp).
    void cmbWizardClosePopup();
    void OnInputQueryAddWizard_Close(bool ok, const QStringList &values);
    void NoticeWizardHidden(const QSet<qint64> &before);
    void ShowHiddenTasksForNow();

    // The deadline calculator and the local holidays (MainDeadlines.cpp).
    void btnDeadlineCalculatorClick();
    void AddTaskFromCalculator(const QString &title, const QDate &due);
    void edtLocalHolidaysChange();
    void ApplyLocalHolidays(bool logRejected);

    // The colour-filter square.
    void ResetColourFilter();
    void CycleColourFilter();
    void PaintColourFilter();

    void FormCreate();
    void BindEvents();
    // Each area's bindings (see BindEvents for their order).
    void BindListEvents();
    void BindOptionsEvents();
    void BindDrawerEvents();
    void BindNetEvents();
    void BindCalDavEvents();
    void BindColourButtons();
    void CreateColourFilterSquare();
    void ChooseLanguage();
    void SortByHeader(int column, bool &ascendingNext);
    void OnAboutToQuit();

    void BindTaskCommandButtons();
    void BindTaskPopup();
    void BindListMouse();
    void BindKeyHandlers();
    void BindWizardCombo();
    void BindDeadlineEvents();
    void BindDatePicker(TTaskDateField field);
    void BindCalendarVisit();
    void OpenDatePicker(TTaskDateField field);
    void RedateSelectedTask(QObject *sender, TTaskDateField field);
    void SelectTaskByID(qint64 id);
    void DeleteTaskByID(qint64 id);
    void AdvanceTaskByID(qint64 id);
    void CycleColourOfTask(qint64 id);
    bool OpenTaskPopup(qint64 id);
    void OpenSelectedTaskPopup();
    void ClosePopup();
    int TaskIndexAtPoint(int x, int y) const;
    void RunPostponeDialog(qint64 id);
    void RunKeyCommand(TKeyScope scope, const TKeyUp &key);
    void BindShortcuts();
    void EscapeInWindow();
    QLineEdit *FindSearchBox(QWidget *parent) const;
    void TypeIntoSearchBox(const QString &character);
    void ShowErrorMessage(const std::exception &error); // the default display of an uncaught error
    QMetaObject::Connection FDateEditBinding;
    struct TCalendarVisit {
        bool open = false;    // the picker's calendar is shown (until its last change is done)
        bool escaped = false; // closed by Escape: the day it opened with comes back
        qint64 taskID = 0;    // the task selected when it opened
        QDate opened;
    };
    TCalendarVisit FCalendarVisit;

    // List-view state (module-wide in a one-window program; here it lives with the window).
    bool ShowCompletedTasks = false;
    bool ShowNotStartedTasks = false;
    int ColourFilter = -1;
    bool DueSortAscendingNext = false;
    bool StartSortAscendingNext = false;
    bool TitleSortAscendingNext = false;
    bool CalendarSyncEnabled = false;
    bool FirstShow = true;    // until the first show's start-up (files, settings, list) has run
    bool FStartingUp = false; // while that start-up runs (a message it shows may be open), and
                              // until the credential store has answered for the passwords
    bool FReadingPasswords = false;       // the start-up's reads of the store have not answered
    bool FStartUpAwaitsPasswords = false; // the list is in; FinishStartUp waits for those reads
    int FPasswordWritesPending = 0;       // settings saves whose store calls have not answered

    // Private fields, with the start values of FormCreate.
    bool FPopupDragging = false;
    QPointF FPopupDragStart;
    bool FIsNewTask = false;
    QString FOldTaskTitle;
    QString FOldTaskDueDate;
    qint64 FEditingTaskID = 0; // the task the popup edits (identifiers start at 1)
    TColourFilterSquare *FColorFilterRect = nullptr;
    QString FWizardSelectedText;
    bool FIgnoreNextListClick = false;
    QDeadlineTimer FIgnoreListReturnUntil; // monotonic: a clock set back cannot stretch it
    float FSwipeStartX = 0, FSwipeStartY = 0;
    int FSortColumn = 0;
    bool FSortAscending = true;

    QString sHelpTextItalian; // the design text of Memo1, captured at creation
    bool FClosing = false;    // a close is in progress or done: later requests are ignored
    IDocumentOpener *FDocumentOpener = nullptr;
    TTutorialHook FShowTutorial;

    // Every change of the list ends here: sort, rows, title and reminder.
    void OnTasksChanged();
    void SetCalendarSync(bool on);

    void CloseIfQuitWaited();
    void CloseOpenDialogs();
    bool FQuitRequested = false; // a close was asked for; it may wait for the network
    bool FQuitWaitLogged = false;
    bool FQuitStoreWaitLogged = false;
    bool FQuitUploadDone = false;      // the quit's automatic upload was started (or skipped)
    bool FSettingsSavedAtQuit = false; // once per quit
    QElapsedTimer FQuitClock;          // from the first close request
    QTimer FQuitWait;                  // closes the window once the transfer has ended
    int QuitNetTimeLeftMs() const;
    TFtpSettings FtpSettingsShown() const;
    INetSyncView &NetView();
    // What runs when a transfer started by the window ends (unless the window is gone).
    TNetDone AfterTransfer(bool load = false);
    bool RunNetSave(const TNetRunOptions &options);
    std::unique_ptr<INetSyncView> FNetView;
    // The sync coordinator's questions, asked with boxes that do not block.
    std::unique_ptr<ISyncQuestions> FSyncQuestions;
    bool FQuitCalDavDone = false;      // the quit's automatic CalDAV sync was started (or skipped)
    bool FCalDavPasswordAsked = false; // the store is away: this run asked for the password
    // The last CalDAV failure or try of this session, and when (cleared by a successful sync).
    std::function<QString()> FCalDavStatusNote;
    QDateTime FCalDavStatusNoteAt;
    TCalDavProbeRun *FCalDavProbe = nullptr; // "Try the connection" running; owned as a child
    // Made in MainNet.cpp, so this header needs no more than the name; ending it waits for the
    // checks still running.
    std::shared_ptr<TUpdateChecker> FUpdateChecker;
    // The calendar feed follows the list, the holidays and the language while calendar sync is
    // on (owned as a child); the calendar hooks the commands call then.
    TCalendarFeedFollower *FCalendarFeed = nullptr;
    TNullCalendarHooks FCalendarHooks;

    // Saving after every change, from the start-up's load on; a failed save's notice (no box:
    // it would come up from a timer over whatever dialog is open) stays until a save succeeds.
    void OnTasksWritten(bool ok);
    TAutoSave *FAutoSave = nullptr; // owned as a child
    // What another program writes into the task file, brought in (owned as a child; from the
    // start-up's load on).
    TOutsideEdits *FOutsideEdits = nullptr;
    QLabel *FSaveFailedNotice = nullptr; // "lblSaveFailed", owned by TabItem1
    TNoticeArea *FNotices = nullptr;     // "NoticeArea" over the list, owned by TabItem1
};
