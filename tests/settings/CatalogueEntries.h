/*
 * Gives tests a table of pairs: the name of a catalogue text and a pointer to the matching QString
 * member of TCatalogue. A test can loop over the table, read the same text from several catalogue
 * copies, for instance one per language, and still name the entry in a failure message. The
 * static_assert after the table ties its length to the size of TCatalogue, so the build stops when
 * the two no longer match. The two QStringList members stay outside the table, so a test has to
 * check them on its own.
 */
#pragma once

// Every text entry of the message catalogue by name, for the tests that walk the catalogue.
#include "settings/LangHelper.h"

#include <iterator>

namespace catalogue_entries {

// One row of the table. It holds no text and no catalogue, just the way to find a text, so the
// same row serves whatever TCatalogue object it is applied to and stays valid when another
// language is loaded.
struct Entry {
    // The member's identifier as a string literal, so it lives as long as the program and can be
    // kept or printed without a copy.
    const char *name;
    // A pointer to member: catalogue.*(entry.field) reads the text from the object on the left.
    // The type admits QString members alone, which is why the string lists cannot have a row here.
    QString TCatalogue::*field;
};

// clang-format off
#define TIDORA_ENTRY(id) Entry{#id, &TCatalogue::id}
// The macro makes both halves of a row from one identifier: TIDORA_ENTRY(sUpdates) becomes
// Entry{"sUpdates", &TCatalogue::sUpdates}, so name and field cannot drift apart, and an
// identifier that is not a member fails to compile. The size check below counts rows: a new
// QString member adds one sizeof(QString) to its left side and needs one new row on the right,
// while a new QStringList needs the factor 2 raised. The inline keyword gives the files that
// include this header one shared array.
inline const Entry kEntries[] = {
    TIDORA_ENTRY(sEnterTitle), TIDORA_ENTRY(sChangeTitle), TIDORA_ENTRY(sAddTask),
    TIDORA_ENTRY(sAddTaskFromWizard), TIDORA_ENTRY(sErrorNetLoad), TIDORA_ENTRY(sErrorNetSave),
    TIDORA_ENTRY(sPostpone), TIDORA_ENTRY(sPostponeAmount), TIDORA_ENTRY(sPostponeUnit),
    TIDORA_ENTRY(sRecurringTask), TIDORA_ENTRY(sRecurrenceAmount), TIDORA_ENTRY(sRecurrenceUnit),
    TIDORA_ENTRY(sAskDownloadNewVersion), TIDORA_ENTRY(sUnableToOpenFile), TIDORA_ENTRY(sNoPdfViewer),
    TIDORA_ENTRY(sErrorSavingFile), TIDORA_ENTRY(sSaveFailedNotice),
    TIDORA_ENTRY(sOutsideEditMerged), TIDORA_ENTRY(sOutsideEditRestored),
    TIDORA_ENTRY(sOutsideEditNotTaskFile), TIDORA_ENTRY(sOutsideEditDeleteLocal),
    TIDORA_ENTRY(sUndoSnapshotAdded), TIDORA_ENTRY(sNextWorkingDay),
    TIDORA_ENTRY(sPreviousWorkingDay), TIDORA_ENTRY(sAppVersion), TIDORA_ENTRY(sVersionOnSite),
    TIDORA_ENTRY(sErrorBackup), TIDORA_ENTRY(sErrorLoadingSettings), TIDORA_ENTRY(sSettingsLoaded),
    TIDORA_ENTRY(sErrorSavingSettings), TIDORA_ENTRY(sSettingsSaved),
    TIDORA_ENTRY(sWizardRowSkipped), TIDORA_ENTRY(sErrorMissingStream),
    TIDORA_ENTRY(sErrorMissingFTPLogin), TIDORA_ENTRY(sNetLoaded), TIDORA_ENTRY(sLoadingStream),
    TIDORA_ENTRY(sNetSaved), TIDORA_ENTRY(sErrorWizardLoad), TIDORA_ENTRY(sStartup),
    TIDORA_ENTRY(sStartupSettings), TIDORA_ENTRY(sStartupTasks), TIDORA_ENTRY(sStartupSorting),
    TIDORA_ENTRY(sStartupEnd), TIDORA_ENTRY(sErrorNotifications), TIDORA_ENTRY(sSyncCalendar),
    TIDORA_ENTRY(sUpdates), TIDORA_ENTRY(sErrorCalendarSync), TIDORA_ENTRY(sSyncMerged),
    TIDORA_ENTRY(sSyncTwoVersions), TIDORA_ENTRY(sSyncBadServerFile),
    TIDORA_ENTRY(sSyncReplaceBadServerFile), TIDORA_ENTRY(sSyncDeleteLocal),
    TIDORA_ENTRY(sSyncRemoveFromServer), TIDORA_ENTRY(sCalDAVSync),
    TIDORA_ENTRY(sCalDAVCreate),
    TIDORA_ENTRY(sCalDAVFailed), TIDORA_ENTRY(sCalDAVLastSync),
    TIDORA_ENTRY(sExplainBase), TIDORA_ENTRY(sExplainOffset), TIDORA_ENTRY(sExplainDays), TIDORA_ENTRY(sExplainOneDay),
    TIDORA_ENTRY(sExplainAugustSkipped), TIDORA_ENTRY(sExplainAugustCounted),
    TIDORA_ENTRY(sExplainZeroOffset), TIDORA_ENTRY(sExplainReached),
    TIDORA_ENTRY(sExplainMovedForward), TIDORA_ENTRY(sExplainMovedBack), TIDORA_ENTRY(sExplainResult),
    TIDORA_ENTRY(sExplainLocalHoliday), TIDORA_ENTRY(sPlanDueDate), TIDORA_ENTRY(sPlanStartDate),
    TIDORA_ENTRY(sPlanNoStartDate), TIDORA_ENTRY(sPlanNoTitle), TIDORA_ENTRY(sPlanFewFields),
    TIDORA_ENTRY(sPlanEmptyLabel), TIDORA_ENTRY(sPlanBadOffset), TIDORA_ENTRY(sPlanTrailingLabel),
    TIDORA_ENTRY(sPlanStep), TIDORA_ENTRY(sCalculator), TIDORA_ENTRY(sCalcBase), TIDORA_ENTRY(sCalcDays),
    TIDORA_ENTRY(sCalcAugust), TIDORA_ENTRY(sCalcTitle), TIDORA_ENTRY(sCalcCopy), TIDORA_ENTRY(sCalcAdd),
    TIDORA_ENTRY(sCalcClose), TIDORA_ENTRY(sLocalHolidayRejected), TIDORA_ENTRY(LanguageCode),
    TIDORA_ENTRY(sQuitSaveFailed), TIDORA_ENTRY(sQuitRetry), TIDORA_ENTRY(sQuitAnyway),
    TIDORA_ENTRY(sEmergencyCopyWritten), TIDORA_ENTRY(sEmergencyCopyFailed),
    TIDORA_ENTRY(sNoticeDueDateKept), TIDORA_ENTRY(sNoticeStartDateKept), TIDORA_ENTRY(sNoticeDuplicateToday),
    TIDORA_ENTRY(sNoticeWizardHidden), TIDORA_ENTRY(sNoticeWizardHiddenOne), TIDORA_ENTRY(sNoticeShowForNow),
    TIDORA_ENTRY(sNoticeLinesDropped), TIDORA_ENTRY(sNoticeLinesDroppedNoBackup),
    TIDORA_ENTRY(sNoticeDateFormUnreadable),
    TIDORA_ENTRY(sCalDAVChoose),
    TIDORA_ENTRY(sCalDAVTry),
    TIDORA_ENTRY(sCalDAVTryHint),
    TIDORA_ENTRY(sCalDAVSyncNow),
    TIDORA_ENTRY(sCalDAVSyncNowHint),
    TIDORA_ENTRY(sCalDAVLastFailure),
    TIDORA_ENTRY(sCalDAVAutoFailed),
    TIDORA_ENTRY(sCalDAVUseAddress),
    TIDORA_ENTRY(sCalDAVIsTaskCalendar),
    TIDORA_ENTRY(sCalDAVFoundOne),
    TIDORA_ENTRY(sCalDAVFoundSeveral),
    TIDORA_ENTRY(sCalDAVNotSet),
    TIDORA_ENTRY(sCalDAVNoScheme),
    TIDORA_ENTRY(sCalDAVNotHttps),
    TIDORA_ENTRY(sCalDAVNotFound),
    TIDORA_ENTRY(sCalDAVNotTasks),
    TIDORA_ENTRY(sCalDAVWhatAccount),
    TIDORA_ENTRY(sCalDAVWhatAddressBook),
    TIDORA_ENTRY(sCalDAVWhatEvents),
    TIDORA_ENTRY(sCalDAVWhatFolder),
    TIDORA_ENTRY(sCalDAVWhatWebPage),
    TIDORA_ENTRY(sCalDAVBadLogin),
    TIDORA_ENTRY(sCalDAVNoRight),
    TIDORA_ENTRY(sCalDAVRefused),
    TIDORA_ENTRY(sCalDAVNoSuchHost),
    TIDORA_ENTRY(sCalDAVTimedOut),
    TIDORA_ENTRY(sCalDAVUntrusted),
    TIDORA_ENTRY(sCalDAVMoved),
    TIDORA_ENTRY(sCredits), TIDORA_ENTRY(sLocalHolidaysHint), TIDORA_ENTRY(sCalDAVUserPrompt),
    TIDORA_ENTRY(sCalDAVPassPrompt), TIDORA_ENTRY(sHeldFileReason), TIDORA_ENTRY(sSearchPrompt),
    TIDORA_ENTRY(sSyncMark), TIDORA_ENTRY(sSyncMarkUnreadable), TIDORA_ENTRY(sSyncMarkNotFetched),
    TIDORA_ENTRY(sSyncMarkRefused), TIDORA_ENTRY(sSyncMarkNotMerged), TIDORA_ENTRY(sCalDAVSomeNotSynced),
    TIDORA_ENTRY(sCalDAVPasswordCaption), TIDORA_ENTRY(sCalDAVPasswordWhy),
    TIDORA_ENTRY(sCalDAVPasswordPrompt),
};
// clang-format on
#undef TIDORA_ENTRY

// A text entry added to the catalogue but not to the list above would escape the checks below.
static_assert(sizeof(TCatalogue) == std::size(kEntries) * sizeof(QString) + 2 * sizeof(QStringList),
              "kEntries must list every text of TCatalogue");

} // namespace catalogue_entries
