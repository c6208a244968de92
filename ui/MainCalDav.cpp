// The CalDAV sync as the window runs it: the drawer's button, the CalDAV tab's buttons and
// status line, start-up and quit.
#include "ui/MainWindow.h"

#include "ui/CalDavMessages.h"
#include "ui/InputQueryDialog.h"
#include "ui/ListViewHelper.h"
#include "ui/MessageBoxes.h"
#include "ui/NoticeArea.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include "dates/Clock.h"
#include "dates/StringHelper.h"
#include "model/CalDavBase.h"
#include "model/TaskDocument.h"
#include "net/CalDavClient.h"
#include "net/CalDavProbe.h"
#include "net/CalDavSync.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Two keys, so that a failed sync and tasks left out of a sync have separate notices, each shown
// and dismissed without touching the other.
const QString kNoticeKey = QStringLiteral("caldav");
const QString kNotSyncedKey = QStringLiteral("caldav-not-synced");

// Does no conversion itself: callers pass a time already turned into local time.
QString When(const QDateTime &local)
{
    return DateToText(local.date()) + u' ' + local.time().toString(QStringLiteral("HH:mm"));
}

} // namespace

void TForm1::BindCalDavEvents()
{
    connect(btnCalDAVSyncDrawer, &QPushButton::clicked, this, &TForm1::btnCalDAVSyncDrawerClick);
    connect(btnCalDAVSync, &QPushButton::clicked, this, &TForm1::btnCalDAVSyncClick);
    connect(btnCalDAVTry, &QPushButton::clicked, this, &TForm1::btnCalDAVTryClick);
    lblCalDAVLastSync->setWordWrap(true); // "Last sync:" and the time, on two lines if need be
    lblCalDAVStatus->setWordWrap(true);
    // By default a QLabel guesses the format and would render a name that looks like markup.
    lblCalDAVStatus->setTextFormat(Qt::PlainText); // names from the server
    lblCalDAVStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblCalDAVStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

TCalDavSettings TForm1::CalDavSettingsShown() const
{
    // The fields as they stand now: an edited but unsaved value counts.
    return TCalDavSettings{edtCalDAVUrl->text().trimmed(), edtCalDAVUser->text(),
                           edtCalDAVPass->text()};
}

// Without a credential store the password typed in an earlier run is gone: a sync asks for it
// once in this run rather than meet the server's refusal, and keeps it until Tidora closes.
bool TForm1::CalDavPasswordReady(bool manual, bool atQuit)
{
    // True means "go ahead", not "there is a password": incomplete settings and a reachable store
    // pass as well, and the sync then starts with the fields as they are.
    const TCalDavSettings settings = CalDavSettingsShown();
    if (!settings.Password.isEmpty() || !CalDavSettingsComplete(settings)
        || !CredentialStoreUnreachable())
        return true;
    // No dialog at quit, and at most one per run for automatic syncs. If the user cancels the one
    // at start-up, later automatic syncs end here with a log entry, while a sync started by hand
    // asks again.
    if (atQuit || (FCalDavPasswordAsked && !manual)) {
        WriteLog(QStringLiteral("CalDAV: sync not started: no password in this session (the "
                                "credential store is not available)"),
                 etWarning);
        return false;
    }
    // Set before the dialog opens, so a cancelled question counts as asked too.
    FCalDavPasswordAsked = true;
    QString password;
    if (!PasswordQuery(this, Cat().sCalDAVPasswordCaption,
                       Cat().sCalDAVPasswordWhy.arg(settings.User,
                                                    CalDavUrlForDisplay(settings.Url)),
                       Cat().sCalDAVPasswordPrompt, password)
        || password.isEmpty())
        return false;
    // The settings' save hands it to the store (which may answer later in this run) and keeps it
    // for this run meanwhile; the settings file never holds it.
    edtCalDAVPass->setText(password);
    // QLineEdit::setText clears the modified flag, so it is set again before the save.
    edtCalDAVPass->setModified(true);
    SaveSettingsShowedInForm();
    return true;
}

// Starts a sync and returns at once with whether it started; the outcome arrives in the callback.
// `then` is run from that callback, after success and failure alike, so a caller that gets false
// has to do its follow-up itself.
bool TForm1::RunCalDavSync(bool manual, bool atQuit, std::function<void()> then)
{
    if (!CalDavPasswordReady(manual, atQuit))
        return false;
    TCalDavRunOptions options;
    options.Manual = manual;
    options.AtQuit = atQuit;
    if (atQuit)
        options.OverallTimeoutMs = QuitNetTimeLeftMs();
    // The callback can come after the window is destroyed; the QPointer is null by then, and
    // everything is skipped, `then` included.
    const QPointer<TForm1> window(this);
    NetView().ShowWaitAnimation();
    const bool started = StartCalDavSync(
        CalDavSettingsShown(), TaskDocument(), options,
        [window, manual, atQuit, then = std::move(then)](bool ok, const TCalDavCounts &counts) {
            if (!window)
                return;
            window->NetView().HideWaitAnimation();
            // The calendar found from the address typed replaces it (the settings' autosave
            // stores it).
            if (!counts.ResolvedUrl.isEmpty())
                window->edtCalDAVUrl->setText(counts.ResolvedUrl);
            // The tasks it left out of step: a mark on each row, and their names in a notice.
            ShowSyncMarks(*window->ListView1->Rows(), TaskList());
            // Outside quit, names of left-out tasks show the notice and a success without any
            // dismisses it. A failure that names no tasks leaves an earlier notice standing.
            if (!counts.NotSynced.isEmpty() && !atQuit)
                window->FNotices->Show(kNotSyncedKey,
                                       Cat()
                                           .sCalDAVSomeNotSynced.arg(counts.NotSynced.size())
                                           .arg(counts.NotSynced.join(QStringLiteral(", "))),
                                       TNoticeArea::TKind::Warning);
            else if (ok)
                window->FNotices->Dismiss(kNotSyncedKey);
            if (ok) {
                // Dropped before ShowCalDavStatus runs, so that the label goes back to the time of
                // the last sync.
                window->FCalDavStatusNote = nullptr;
                window->FNotices->Dismiss(kNoticeKey);
                window->ShowCalDavLastSync();
                window->ShowCalDavStatus();
            } else if (!atQuit && counts.Problem.IsSet()) {
                // At quit the window is going: the log has it.
                window->ShowCalDavFailure(counts.Problem, manual,
                                          [window] { window->RunCalDavSync(true, false); });
            }
            if (then)
                then();
            window->CloseIfQuitWaited();
        });
    if (!started)
        NetView().HideWaitAnimation();
    return started;
}

// Puts the failure in the status line, then tells the user in a message box if the action was
// manual, otherwise in the notice area. `again` repeats the failed action and is used only for a
// moved address, once the new one is in the field. A cancelled run reports nothing.
void TForm1::ShowCalDavFailure(const TCalDavProblem &problem, bool manual,
                               const std::function<void()> &again)
{
    if (problem.Kind == TCalDavProblemKind::Cancelled)
        return;
    // The note is a function, not a text: its wording is fetched from Cat() each time it is shown,
    // while the time of failure is fixed here.
    SetCalDavStatusNote([problem, at = Now().toLocalTime()] {
        return Cat().sCalDAVLastFailure.arg(When(at), CalDavProblemText(problem));
    });
    const QString text = CalDavProblemText(problem);
    const QPointer<TForm1> window(this);
    std::function<void()> useNewAddress;
    if (problem.Kind == TCalDavProblemKind::Moved)
        useNewAddress = [window, to = problem.Detail, again] {
            // Must stay ahead of the call to `again`, which uses the window without testing it.
            if (!window)
                return;
            window->edtCalDAVUrl->setText(to);
            // Shows the start of a long address; setText leaves the cursor at the end.
            window->edtCalDAVUrl->setCursorPosition(0);
            again();
        };
    if (!manual) {
        // Never a box here: it would come up at start-up, over whatever the user is doing.
        if (useNewAddress)
            FNotices->Show(kNoticeKey, Cat().sCalDAVAutoFailed.arg(text), TNoticeArea::TKind::Error,
                           Cat().sCalDAVUseAddress, useNewAddress);
        else
            FNotices->Show(kNoticeKey, Cat().sCalDAVAutoFailed.arg(text), TNoticeArea::TKind::Error,
                           Cat().sCalDAVSyncNow, [window] {
                               if (window)
                                   window->RunCalDavSync(true, false);
                           });
        return;
    }
    // Set only for a moved address. Any answer but Yes leaves the field as it was.
    if (useNewAddress) {
        AskYesNoLater(this, text, QMessageBox::Question,
                      [useNewAddress](QMessageBox::StandardButton button) {
                          if (button == QMessageBox::Yes)
                              useNewAddress();
                      });
        return;
    }
    ShowMessageLater(this, text, QMessageBox::Critical, [] {});
}

void TForm1::SetCalDavStatusNote(std::function<QString()> note)
{
    FCalDavStatusNote = std::move(note);
    // ShowCalDavStatus weighs this time against the last sync, so it is set before the call.
    FCalDavStatusNoteAt = Now();
    ShowCalDavStatus();
}

void TForm1::ShowCalDavStatus()
{
    const TCalDavSettings settings = CalDavSettingsShown();
    const QDateTime last = ReadCalDavLastSync(settings.Url, settings.User);
    // The newer of the two wins, and the note wins a tie: a note from 10:05 hides a sync from
    // 10:00 but gives way to one from 10:10. The last sync is looked up for the address and user
    // now in the fields, so editing them can change the result.
    if (FCalDavStatusNote && (!last.isValid() || FCalDavStatusNoteAt >= last))
        lblCalDAVStatus->setText(FCalDavStatusNote());
    else if (last.isValid())
        lblCalDAVStatus->setText(Cat().sCalDAVLastSync + When(last.toLocalTime()));
    else
        lblCalDAVStatus->clear();
}

void TForm1::ShowCalDavLastSync()
{
    // Trims the address just as CalDavSettingsShown does, so both labels look up the same entry.
    const QDateTime last = ReadCalDavLastSync(edtCalDAVUrl->text().trimmed(), edtCalDAVUser->text())
                               .toLocalTime();
    lblCalDAVLastSync->setText(last.isValid() ? Cat().sCalDAVLastSync + When(last) : QString());
}

void TForm1::btnCalDAVSyncDrawerClick()
{
    RunCalDavSync(true, false);
    // Closes whether or not the sync started, and without waiting for its end.
    MultiView1->Close();
}

void TForm1::btnCalDAVSyncClick()
{
    RunCalDavSync(true, false);
}

// Probes the typed address without syncing. The result is a failure, a confirmation that the
// address is a task calendar, an offer to take over the one calendar found, or a list to choose
// from.
void TForm1::btnCalDAVTryClick()
{
    if (FCalDavProbe)
        return; // one try at a time
    const TCalDavSettings settings = CalDavSettingsShown();
    // Taken now, so that the result names the address that was tried even if the field is edited
    // meanwhile.
    const QString typed = CalDavUrlForDisplay(settings.Url);
    const QPointer<TForm1> window(this);
    NetView().ShowWaitAnimation();
    btnCalDAVTry->setEnabled(false);
    FCalDavProbe = new TCalDavProbeRun(
        settings,
        [window, typed](const TCalDavProbe &probe) {
            if (!window)
                return;
            // Not a plain delete, because the probe run is still calling this function. The
            // pointer is cleared before the result is handled, since a repeated try returns at
            // once while it is set.
            window->FCalDavProbe->deleteLater();
            window->FCalDavProbe = nullptr;
            window->btnCalDAVTry->setEnabled(true);
            window->NetView().HideWaitAnimation();
            if (probe.Problem.IsSet()) {
                // Passes manual as true because the user pressed the button; accepting a moved
                // address repeats the try, not a sync.
                window->ShowCalDavFailure(probe.Problem, true,
                                          [window] { window->btnCalDAVTryClick(); });
                return;
            }
            if (probe.IsTaskCalendar) {
                window->SetCalDavStatusNote(
                    [typed] { return Cat().sCalDAVIsTaskCalendar.arg(typed); });
                return;
            }
            if (probe.Calendars.size() == 1) {
                const TCalDavCalendar found = probe.Calendars.first();
                const QString question = Cat().sCalDAVFoundOne.arg(typed, found.Name, found.Url);
                // The question also stays in the status line, so the calendar found can still be
                // read there after a No.
                window->SetCalDavStatusNote([question] { return question; });
                AskYesNoLater(window, question, QMessageBox::Question,
                              [window, found](QMessageBox::StandardButton button) {
                                  // The answer comes later than the probe's result, so the window
                                  // is tested once more.
                                  if (!window || button != QMessageBox::Yes)
                                      return;
                                  window->edtCalDAVUrl->setText(found.Url);
                                  window->edtCalDAVUrl->setCursorPosition(0);
                                  window->SetCalDavStatusNote([url = found.Url] {
                                      return Cat().sCalDAVIsTaskCalendar.arg(url);
                                  });
                              });
                return;
            }
            QStringList lines;
            for (const TCalDavCalendar &c : probe.Calendars)
                lines << c.Name + QStringLiteral(" - ") + c.Url;
            // Fills in nothing: the user picks an address from the label, whose text can be
            // selected with the mouse.
            window->SetCalDavStatusNote(
                [typed, lines] { return Cat().sCalDAVFoundSeveral.arg(typed, lines.join(u'\n')); });
        },
        this);
    // Started only after FCalDavProbe is assigned, as the callback uses that pointer.
    FCalDavProbe->Start();
}

// Runs the CalDAV sync first and the FTP load after it, so the two do not overlap. If the sync
// starts, its callback does the load; if it is switched off or does not start, the load runs here
// directly.
void TForm1::StartAutomaticNetwork()
{
    const auto loadFromFtp = [this] {
        if (chkAutoNetLoadSave->isChecked())
            NetLoadFromFTP();
    };
    if (chkCalDAVAutoSync->isChecked() && RunCalDavSync(false, false, loadFromFtp))
        return;
    loadFromFtp();
}

// Returns true only if a sync was started. The done flag is set before the time check, so a first
// call that finds no time left still uses up the single attempt, and later calls return false.
bool TForm1::StartQuitCalDavSync()
{
    if (FirstShow || FQuitCalDavDone || !chkCalDAVAutoSync->isChecked())
        return false;
    FQuitCalDavDone = true;
    if (QuitNetTimeLeftMs() <= 0) {
        WriteLog(QStringLiteral("Main: no time left at quit for the automatic CalDAV sync"),
                 etInfo);
        return false;
    }
    return RunCalDavSync(false, true);
}
