// FTP synchronisation and the update check, as the window runs them.
#include "ui/MainWindow.h"

#include "ui/MessageBoxes.h"
#include "ui/SlideDrawer.h"

#include "model/TaskList.h"
#include "net/NetSync.h"
#include "net/UpdateHelper.h"
#include "platform/DocumentOpener.h"
#include "system/LogHelper.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>

namespace {

// How long a quit waits in all for the network: a transfer still running, then the automatic
// save. Past it the transfer is cancelled and the program ends.
constexpr int kQuitNetBudgetMs = 15000;
int g_quitNetBudgetMs = kQuitNetBudgetMs;

// The window's side of a transfer: the busy indicator, and the event processing that keeps the
// window painting and answering while the transfer runs.
class TWindowNetView final : public INetSyncView
{
public:
    TWindowNetView(TForm1 &form, QProgressBar *indicator) : m_form(form), m_indicator(indicator) {}

    void ShowWaitAnimation() override { SetIndicator(true); }
    void HideWaitAnimation() override { SetIndicator(false); }
    void ProcessPendingEvents() override { QCoreApplication::processEvents(); }
    void ResetColourFilter() override { m_form.ResetColourFilter(); }
    void UpdateSortNotify() override { m_form.UpdateSortNotify(); }

private:
    void SetIndicator(bool on)
    {
        m_indicator->setEnabled(on);
        m_indicator->setVisible(on);
        if (on)
            m_indicator->raise();
        // Painted at once, not when the transfer is over.
        QCoreApplication::processEvents();
    }

    TForm1 &m_form;
    QProgressBar *m_indicator;
};

} // namespace

void TForm1::SetQuitNetBudgetForTesting(int ms)
{
    g_quitNetBudgetMs = ms > 0 ? ms : kQuitNetBudgetMs;
}

int TForm1::QuitNetTimeLeftMs() const
{
    if (!FQuitClock.isValid())
        return g_quitNetBudgetMs;
    return int(std::max<qint64>(0, g_quitNetBudgetMs - FQuitClock.elapsed()));
}

TFtpSettings TForm1::FtpSettingsShown() const
{
    // The fields as they stand now: an edited but unsaved value counts. A save also uploads the
    // calendar feed when the user asked for it.
    return TFtpSettings{edtFTPServr->text(), edtFTPDir->text(), edtFTPUser->text(),
                        edtFTPPass->text(), CalendarFeedUploads()};
}

void TForm1::RunNetSave(const TNetRunOptions &options)
{
    TWindowNetView view(*this, AniIndicator1);
    ::NetSaveToFTP(FtpSettingsShown(), TaskList(), view, options);
    CloseIfQuitWaited();
}

void TForm1::NetSaveToFTP()
{
    RunNetSave(TNetRunOptions());
}

void TForm1::NetLoadFromFTP()
{
    TWindowNetView view(*this, AniIndicator1);
    ::NetLoadFromFTP(FtpSettingsShown(), TaskList(), view);
    CloseIfQuitWaited();
}

void TForm1::btnNetSaveDrawerClick()
{
    NetSaveToFTP();
    UpdateSortNotify();
    MultiView1->Close();
}

void TForm1::btnNetLoadDrawerClick()
{
    NetLoadFromFTP();
    UpdateSortNotify();
    MultiView1->Close();
}

void TForm1::btnNetSaveClick()
{
    NetSaveToFTP();
}

void TForm1::btnNetLoadClick()
{
    NetLoadFromFTP();
}

void TForm1::CloseIfQuitWaited()
{
    // Only once the outermost transfer has ended: a refused nested one ends first.
    if (!FCloseAfterTransfer || NetTransferRunning())
        return;
    FCloseAfterTransfer = false;
    close();
}

void TForm1::RunUpdateCheck(bool aForceCheck)
{
    if (!FUpdateChecker) {
        TUpdateUi ui;
        ui.ask = [this](const QString &question) {
            switch (AskYesNoCancel(this, question)) {
            case QMessageBox::Yes: return TUpdateAnswer::Yes;
            case QMessageBox::Cancel: return TUpdateAnswer::Cancel;
            default: return TUpdateAnswer::No;
            }
        };
        ui.launch = [this](const QString &target) {
            if (FDocumentOpener)
                FDocumentOpener->LaunchFile(target);
        };
        FUpdateChecker = std::make_shared<TUpdateChecker>(std::move(ui));
    }
    FUpdateChecker->RunUpdateCheck(aForceCheck);
}

void TForm1::WaitForUpdateChecks()
{
    if (FUpdateChecker)
        FUpdateChecker->WaitForChecks();
}

void TForm1::btnCheckUpdateClick()
{
    // The log mirror shows what the check finds.
    chkShowLog->setChecked(true);
    chkShowLogChange();
    RunUpdateCheck(true);
}
