/*
 * Gives tests a way into the main window's private handlers and state, through the friendship
 * TForm1 grants. Each call goes straight to the window held by reference, and nothing is copied or
 * cached here, so a getter reports the state at that moment. The methods can be const and still
 * change the window, because constness does not extend through the reference. The window must
 * outlive this object.
 */
#include "ui/MainWindowTesting.h"

#include "net/UpdateHelper.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>

bool TMainWindowTesting::Click(const QString &buttonName) const
{
    auto *button = m_form.findChild<QAbstractButton *>(buttonName);
    // Checked here because click() on a disabled button silently does nothing, and the caller
    // would be told true. Visibility is not checked, so a button on a hidden tab is pressed too.
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

void TMainWindowTesting::ListView1ItemClickEx(int row, const QString &objectHit) const
{
    m_form.ListView1ItemClickEx(row, objectHit);
}

void TMainWindowTesting::cmbWizardClosePopup() const
{
    m_form.cmbWizardClosePopup();
}

void TMainWindowTesting::AddTaskFromCalculator(const QString &title, const QDate &due) const
{
    m_form.AddTaskFromCalculator(title, due);
}

void TMainWindowTesting::FormActivate() const
{
    m_form.FormActivate();
}
void TMainWindowTesting::CycleColourFilter() const
{
    m_form.CycleColourFilter();
}
void TMainWindowTesting::RunUpdateCheck(bool force) const
{
    m_form.RunUpdateCheck(force);
}
void TMainWindowTesting::WaitForUpdateChecks() const
{
    // The pointer is empty until a checker has been made; then there is nothing to wait for.
    if (m_form.FUpdateChecker)
        m_form.FUpdateChecker->WaitForChecks();
}
void TMainWindowTesting::UpdateSortNotify() const
{
    m_form.UpdateSortNotify();
}
void TMainWindowTesting::SortTasks() const
{
    m_form.SortTasks();
}
void TMainWindowTesting::RebuildListViewFromData() const
{
    m_form.RebuildListViewFromData();
}
void TMainWindowTesting::SkipStartUpForTesting() const
{
    // Must come before the queued FormShow runs: showEvent only posts it, so there is still time
    // between show() and the next turn of the event loop.
    m_form.FirstShow = false;
}

bool TMainWindowTesting::IsFirstShow() const
{
    // Two flags, because FStartingUp stays set until the credential store has answered for the
    // passwords.
    return m_form.FirstShow || m_form.FStartingUp;
}
bool TMainWindowTesting::IsClosing() const
{
    // Also true after a quit that bypassed the window, since OnAboutToQuit sets the flag too.
    return m_form.FClosing;
}
int TMainWindowTesting::SelectedTaskIndex() const
{
    return m_form.SelectedTaskIndex();
}
qint64 TMainWindowTesting::SelectedTaskID() const
{
    return m_form.SelectedTaskID();
}
int TMainWindowTesting::TaskIndexOfRow(int row) const
{
    return m_form.TaskIndexOfRow(row);
}
int TMainWindowTesting::EditingTaskIndex() const
{
    return m_form.EditingTaskIndex();
}
qint64 TMainWindowTesting::EditingTaskID() const
{
    return m_form.FEditingTaskID;
}
bool TMainWindowTesting::IsNewTask() const
{
    return m_form.FIsNewTask;
}
int TMainWindowTesting::GetPopupColourSelected() const
{
    return m_form.GetPopupColourSelected();
}
bool TMainWindowTesting::IgnoresNextListClick() const
{
    return m_form.FIgnoreNextListClick;
}
int TMainWindowTesting::CurrentColourFilter() const
{
    return m_form.ColourFilter;
}
bool TMainWindowTesting::ShowsCompletedTasks() const
{
    return m_form.ShowCompletedTasks;
}
bool TMainWindowTesting::ShowsNotStartedTasks() const
{
    return m_form.ShowNotStartedTasks;
}
int TMainWindowTesting::SortColumn() const
{
    return m_form.FSortColumn;
}
bool TMainWindowTesting::SortAscending() const
{
    return m_form.FSortAscending;
}
QRgb TMainWindowTesting::NormalTextColour() const
{
    return m_form.NormalTextColour();
}
bool TMainWindowTesting::IsCalendarSyncEnabled() const
{
    return m_form.CalendarSyncEnabled;
}
QString TMainWindowTesting::CalendarFeedPath() const
{
    return m_form.CalendarFeedPath();
}
QStringList TMainWindowTesting::CalendarFeedUploads() const
{
    return m_form.CalendarFeedUploads();
}
QString TMainWindowTesting::CalendarFeedHelp() const
{
    return m_form.CalendarFeedHelp();
}

ICalendarHooks &TMainWindowTesting::CalendarHooks() const
{
    return m_form.FCalendarHooks;
}

TCalendarFeedFollower &TMainWindowTesting::CalendarFeed() const
{
    // Never null here: the constructor makes the follower before FormCreate, as a child of the
    // window.
    return *m_form.FCalendarFeed;
}
