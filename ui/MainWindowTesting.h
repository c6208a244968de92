#pragma once

#include <QDate>
#include <QRgb>
#include <QString>
#include <QStringList>

class ICalendarHooks;
class TCalendarFeedFollower;
class TForm1;

// What tests, benchmarks and the screenshot tool may do to the main window beyond driving its
// controls with events: press a button by its name (through its signal, as a click does), run
// the few handlers with no control of their own to press, and read state the window does not
// show. Everything else about the window is private.
class TMainWindowTesting
{
public:
    explicit TMainWindowTesting(TForm1 &form) : m_form(form) {}

    // Presses the named button (an enabled QAbstractButton of the window); false if there is
    // none, or it is disabled.
    bool Click(const QString &buttonName) const;

    // Handlers reached by gestures or timers rather than a control.
    void ListView1ItemClickEx(int row, const QString &objectHit) const; // a click on a row's object
    void cmbWizardClosePopup() const; // the wizard's list closed on a picked line
    void AddTaskFromCalculator(const QString &title, const QDate &due) const;
    void FormActivate() const;
    void CycleColourFilter() const;
    void RunUpdateCheck(bool force) const;
    void WaitForUpdateChecks() const;
    void UpdateSortNotify() const;
    void SortTasks() const;
    void RebuildListViewFromData() const;
    // The first show then leaves the start-up out; a benchmark fills the list itself.
    void SkipStartUpForTesting() const;

    // State.
    // Until the first show's start-up has ended: files, settings and list, and the credential
    // store's answer for the passwords (the start-up's network starts then).
    bool IsFirstShow() const;
    bool IsClosing() const;
    int SelectedTaskIndex() const;
    qint64 SelectedTaskID() const;
    int TaskIndexOfRow(int row) const;
    int EditingTaskIndex() const;
    qint64 EditingTaskID() const;
    bool IsNewTask() const;
    int GetPopupColourSelected() const;
    bool IgnoresNextListClick() const;
    int CurrentColourFilter() const;
    bool ShowsCompletedTasks() const;
    bool ShowsNotStartedTasks() const;
    int SortColumn() const;
    bool SortAscending() const;
    QRgb NormalTextColour() const;
    bool IsCalendarSyncEnabled() const;
    QString CalendarFeedPath() const;
    QStringList CalendarFeedUploads() const;
    QString CalendarFeedHelp() const;
    // The calendar hooks the window hands the document while calendar sync is on.
    ICalendarHooks &CalendarHooks() const;
    // What keeps the calendar feed in step.
    TCalendarFeedFollower &CalendarFeed() const;

private:
    TForm1 &m_form;
};
