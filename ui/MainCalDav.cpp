// The CalDAV sync as the window runs it: the drawer's button, start-up and quit.
#include "ui/MainWindow.h"

#include "ui/MessageBoxes.h"
#include "ui/SlideDrawer.h"

#include "dates/StringHelper.h"
#include "model/CalDavBase.h"
#include "model/TaskDocument.h"
#include "net/CalDavSync.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// The drawer's sync button.
void TForm1::BindCalDavEvents()
{
    connect(btnCalDAVSync, &QPushButton::clicked, this, &TForm1::btnCalDAVSyncClick);
    lblCalDAVLastSync->setWordWrap(true); // "Last sync:" and the time, on two lines if need be
}

bool TForm1::RunCalDavSync(bool manual, bool atQuit, std::function<void()> then)
{
    // The fields as they stand now: an edited but unsaved value counts.
    const TCalDavSettings settings{edtCalDAVUrl->text().trimmed(), edtCalDAVUser->text(),
                                   edtCalDAVPass->text()};
    TCalDavRunOptions options;
    options.Manual = manual;
    options.AtQuit = atQuit;
    if (atQuit)
        options.OverallTimeoutMs = QuitNetTimeLeftMs();
    const QPointer<TForm1> window(this);
    NetView().ShowWaitAnimation();
    const bool started = StartCalDavSync(settings, TaskDocument(), options,
                                         [window,
                                          then = std::move(then)](bool ok,
                                                                  const TCalDavCounts &counts) {
                                             if (!window)
                                                 return;
                                             window->NetView().HideWaitAnimation();
                                             // The calendar found from the address typed
                                             // replaces it (the settings' autosave stores it).
                                             if (!counts.ResolvedUrl.isEmpty())
                                                 window->edtCalDAVUrl->setText(counts.ResolvedUrl);
                                             if (ok)
                                                 window->ShowCalDavLastSync();
                                             if (then)
                                                 then();
                                             window->CloseIfQuitWaited();
                                         });
    if (!started)
        NetView().HideWaitAnimation();
    return started;
}

void TForm1::ShowCalDavLastSync()
{
    const QDateTime last = ReadCalDavLastSync(edtCalDAVUrl->text().trimmed(), edtCalDAVUser->text())
                               .toLocalTime();
    lblCalDAVLastSync->setText(last.isValid() ? Cat().sCalDAVLastSync + DateToText(last.date())
                                       + u' ' + last.time().toString(QStringLiteral("HH:mm"))
                                              : QString());
}

void TForm1::btnCalDAVSyncClick()
{
    RunCalDavSync(true, false);
    MultiView1->Close();
}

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
