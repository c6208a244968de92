#pragma once

#include "ui/MainControls.h"

#include <QDateTime>
#include <QPointF>
#include <QRgb>
#include <QWidget>

#include <functional>
#include <memory>

class IDocumentOpener;
class TColourFilterSquare;
class TUpdateChecker;

// The main window. Its controls carry their form names (TMainControls); the handlers are named
// after the control and the event. The code is split by area: MainWindow.cpp (creation and
// window events), MainList.cpp (the task list view), MainStartup.cpp (start-up, shutdown,
// drawer), MainOptions.cpp (options tab and language).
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

    // Start-up, shutdown and drawer (MainStartup.cpp).
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void FormSaveState();
    void StartUpListView();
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
    void chkShowLogChange();
    void btnShowPassClick();
    void chkCalendarSyncChange();
    void chkShowNotStartedChange();
    void chkShowCompletedChange();

    // FTP synchronisation and the update check (MainNet.cpp). A transfer keeps the window
    // processing events; a close asked for meanwhile waits until the transfer has ended.
    void NetSaveToFTP();
    void NetLoadFromFTP();
    void btnNetSaveDrawerClick();
    void btnNetLoadDrawerClick();
    void btnNetSaveClick();
    void btnNetLoadClick();
    void RunUpdateCheck(bool aForceCheck);
    void WaitForUpdateChecks(); // until the checks started so far have ended
    void btnCheckUpdateClick();

    // The colour-filter square.
    void ResetColourFilter();
    void CycleColourFilter();
    void PaintColourFilter();

    // List-view state (module-wide in a one-window program; here it lives with the window).
    bool ShowCompletedTasks = false;
    bool ShowNotStartedTasks = false;
    int ColourFilter = -1;
    bool DueSortAscendingNext = false;
    bool StartSortAscendingNext = false;
    bool TitleSortAscendingNext = false;
    bool CalendarSyncEnabled = false;
    bool FirstShow = true;

    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }
    bool IsClosing() const { return FClosing; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormCreate();
    void BindEvents();
    void ChooseLanguage();
    void SortByHeader(int column, bool &ascendingNext);
    void OnAboutToQuit();

    // Private fields, with the start values of FormCreate.
    bool FPopupDragging = false;
    QPointF FPopupDragStart;
    bool FIsNewTask = false;
    QString FOldTaskTitle;
    QString FOldTaskDueDate;
    int FEditingTaskIndex = -1;
    TColourFilterSquare *FColorFilterRect = nullptr;
    QString FWizardSelectedText;
    bool FIgnoreNextListClick = false;
    QDateTime FIgnoreListReturnUntil;
    float FSwipeStartX = 0, FSwipeStartY = 0;
    int FSortColumn = 0;
    bool FSortAscending = true;

    QString sHelpTextItalian; // the design text of Memo1, captured at creation
    bool FClosing = false;    // a close is in progress or done: later requests are ignored
    bool FStateSaved = false;
    IDocumentOpener *FDocumentOpener = nullptr;
    TTutorialHook FShowTutorial;

    void CloseIfQuitWaited();
    bool FCloseAfterTransfer = false; // a close came while a transfer ran
    // Made in MainNet.cpp, so this header needs no more than the name; ending it waits for the
    // checks still running.
    std::shared_ptr<TUpdateChecker> FUpdateChecker;
};
