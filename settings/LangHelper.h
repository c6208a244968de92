#pragma once

#include <QString>
#include <QStringList>

// The message catalogue: one text per user-visible or logged message, in one language. Every
// entry of Cat() is empty until LoadItalianMessages or LoadEnglishMessages runs.
struct TCatalogue {
    QString sEnterTitle;
    QString sChangeTitle;
    QString sAddTask;
    QString sAddTaskFromWizard;
    QString sErrorNetLoad;
    QString sErrorNetSave;
    QString sPostpone;
    QString sPostponeAmount;
    QString sPostponeUnit;
    QString sRecurringTask;
    QString sRecurrenceAmount;
    QString sRecurrenceUnit;
    QString sAskDownloadNewVersion;
    QString sUnableToOpenFile;
    // "%1": the manual's path; shown when the desktop has no program for PDF files.
    QString sNoPdfViewer;
    QString sErrorSavingFile;
    // "%1": the address typed, which is not a task calendar; the user picks one of the account's.
    QString sCalDAVChoose;
    // Notices over the list. "%1": the text typed, "%2": the date kept (or given).
    QString sNoticeDueDateKept;
    QString sNoticeStartDateKept;
    QString sNoticeDuplicateToday;
    QString sNoticeWizardHidden;    // %1 added, %2 of them hidden
    QString sNoticeWizardHiddenOne; // %1 added, one of them hidden
    QString sNoticeShowForNow;
    // Notices of the task file's load. "%1": how many lines could not be read, "%2": the backup
    // that holds the file as it was; without a backup when that failed.
    QString sNoticeLinesDropped;
    QString sNoticeLinesDroppedNoBackup;
    // "%1": the date form the task file's header names, which cannot be read.
    QString sNoticeDateFormUnreadable;
    // The quit's last write failed: "%1" the task file, "%2" the reason; Retry or Quit anyway.
    QString sQuitSaveFailed;
    QString sQuitRetry;
    QString sQuitAnyway;
    // After Quit anyway: "%1" the emergency copy's path; or the reason it could not be written.
    QString sEmergencyCopyWritten;
    QString sEmergencyCopyFailed;
    // The notice in the tasks tab while saves fail.
    QString sSaveFailedNotice;
    // Another program changed "tasks.tsv": its changes merged into the list; the file was a
    // backup ("%1") and replaced the list; the file is no task list, kept as the backup "%1".
    QString sOutsideEditMerged;
    QString sOutsideEditRestored;
    QString sOutsideEditNotTaskFile;
    // "%1" tasks of "%2" the changed file no longer holds: delete them here too?
    QString sOutsideEditDeleteLocal;
    QString sUndoSnapshotAdded;
    QString sNextWorkingDay;
    QString sPreviousWorkingDay;
    QString sAppVersion;
    QString sVersionOnSite;
    QString sErrorBackup;
    QString sErrorLoadingSettings;
    QString sSettingsLoaded;
    QString sErrorSavingSettings;
    QString sSettingsSaved;
    QString sWizardRowSkipped;
    QString sErrorMissingStream;
    QString sErrorMissingFTPLogin;
    QString sNetLoaded;
    QString sLoadingStream;
    QString sNetSaved;
    QString sErrorWizardLoad;
    QString sStartup;
    QString sStartupSettings;
    QString sStartupTasks;
    QString sStartupSorting;
    QString sStartupEnd;
    QString sErrorNotifications;
    QString sSyncCalendar;
    QString sUpdates;
    QString sErrorCalendarSync;
    // "%1" to "%4": tasks from the server, removed by the server, local changes kept, tasks in
    // two versions.
    QString sSyncMerged;
    QString sSyncTwoVersions; // followed by the number of tasks in two versions
    // The server's "tasks.tsv" is no task file: "%1" why, "%2" where its copy is kept.
    QString sSyncBadServerFile;
    QString sSyncReplaceBadServerFile; // the same as a question of a manual save
    // "%1" tasks of "%2" a sync would delete here, or remove from the server's file.
    QString sSyncDeleteLocal;
    QString sSyncRemoveFromServer;
    // No record of an earlier sync with this server and tasks on both sides: "%1" here, "%2"
    // there; then the three answers.
    QString sCalDAVSync;     // the drawer button of the CalDAV sync
    QString sCalDAVCreate;   // the question before creating the collection, then its URL
    QString sCalDAVFailed;   // a manual CalDAV sync failed; the reason follows
    QString sCalDAVLastSync; // followed by the time of the last successful CalDAV sync
    // The CalDAV tab's buttons and their hints.
    QString sCalDAVTry;
    QString sCalDAVTryHint;
    QString sCalDAVSyncNow;
    QString sCalDAVSyncNowHint;
    // The password a sync needs when the credential store cannot keep it: the dialog's caption,
    // why it asks ("%1" the user, "%2" the address) and the field's label.
    QString sCalDAVPasswordCaption;
    QString sCalDAVPasswordWhy;
    QString sCalDAVPasswordPrompt;
    // The status line after a failure: "%1" the time, "%2" what went wrong.
    QString sCalDAVLastFailure;
    // The notice of a failed automatic sync: "%1" what went wrong.
    QString sCalDAVAutoFailed;
    // The button that takes the address a server moved the calendar to.
    QString sCalDAVUseAddress;
    // A task a sync left out of step with the server: "%1" one of the reasons below, which may be
    // followed by a technical detail in brackets.
    QString sSyncMark;
    QString sSyncMarkUnreadable;
    QString sSyncMarkNotFetched;
    QString sSyncMarkRefused;
    QString sSyncMarkNotMerged;
    // Tasks a sync could not bring in line: "%1" how many, "%2" their titles.
    QString sCalDAVSomeNotSynced;
    // What trying an address found. "%1": the address.
    QString sCalDAVIsTaskCalendar;
    // "%1" the address typed, "%2" the calendar's name, "%3" its address.
    QString sCalDAVFoundOne;
    // "%1" the address typed, "%2" the calendars, one a line.
    QString sCalDAVFoundSeveral;
    // Why a CalDAV address cannot be used; each names what was found.
    QString sCalDAVNotSet;
    QString sCalDAVNoScheme;
    QString sCalDAVNotHttps;
    QString sCalDAVNotFound;
    // "%1" the address, "%2" what it is (one of the five below).
    QString sCalDAVNotTasks;
    QString sCalDAVWhatAccount;
    QString sCalDAVWhatAddressBook;
    QString sCalDAVWhatEvents;
    QString sCalDAVWhatFolder;
    QString sCalDAVWhatWebPage;
    QString sCalDAVBadLogin;
    QString sCalDAVNoRight;
    QString sCalDAVRefused;
    QString sCalDAVNoSuchHost;
    QString sCalDAVTimedOut;
    QString sCalDAVUntrusted;
    QString sCalDAVMoved;

    // Explanation of a deadline date (each a prefix or suffix of a date, a number or a name).
    QString sExplainBase;
    QString sExplainOffset;
    QString sExplainDays;
    QString sExplainOneDay;
    QString sExplainAugustSkipped;
    QString sExplainAugustCounted;
    QString sExplainZeroOffset;
    QString sExplainReached;
    QString sExplainMovedForward;
    QString sExplainMovedBack;
    QString sExplainResult;
    QString sExplainLocalHoliday;

    // The wizard's plan, shown with its title question.
    QString sPlanDueDate;
    QString sPlanStartDate;
    QString sPlanNoStartDate;
    QString sPlanNoTitle;
    QString sPlanFewFields;
    QString sPlanEmptyLabel;
    QString sPlanBadOffset;
    QString sPlanTrailingLabel;
    QString sPlanStep;

    // The deadline calculator.
    QString sCalculator;
    QString sCalcBase;
    QString sCalcDays;
    QString sCalcAugust;
    QString sCalcTitle;
    QString sCalcCopy;
    QString sCalcAdd;
    QString sCalcClose;

    // Local holidays.
    QString sLocalHolidayRejected;

    // Texts of the window's own controls that have a wording in each language: the credits line
    // of the information tab, the hint of the local holidays field, the prompts of the CalDAV
    // user name and password.
    QString sCredits;
    QString sLocalHolidaysHint;
    QString sCalDAVUserPrompt;
    QString sCalDAVPassPrompt;
    // Why a write to the task file is refused while its header names an unreadable date form.
    QString sHeldFileReason;
    // The prompt of the list's search box.
    QString sSearchPrompt;

    // Monday to Sunday.
    QStringList WeekdayNames;
    // "it" or "en": picks the language of the names that come with their data (holidays).
    QString LanguageCode;

    // Items of the recurrence unit box: days, weeks, months, years.
    QStringList RecurrenceUnitNames;
};

// The catalogue as last applied. Each language's catalogue is built once and never changes; a
// language switch makes another one current, whole. So any thread may call Cat(), and the
// reference it gives stays valid (and in one language) for the rest of the run: a worker that
// needs several texts of one language takes the reference once.
const TCatalogue &Cat();

// Make the Italian or English catalogue the current one.
void LoadItalianMessages();
void LoadEnglishMessages();

// The English help text of the information tab (the Italian one is the window's design text).
QString HelpTextEnglish();
QString HelpTextItalian();

// The system language code ("it", "en_US", ...) from the environment's locale; empty when none.
QString GetSystemLanguage();
