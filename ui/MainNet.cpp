// FTP synchronisation and the update check, as the window runs them.
#include "ui/MainWindow.h"

#include "ui/MessageBoxes.h"
#include "ui/SlideDrawer.h"

#include "model/SyncCoordinator.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "net/CalDavSync.h"
#include "net/NetSync.h"
#include "net/UpdateHelper.h"
#include "platform/DocumentOpener.h"
#include "system/LogHelper.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include <functional>

namespace {

// How long a quit waits in all for the network: a transfer still running, then the automatic
// save. Past it the transfer is cancelled and the program ends.
constexpr int kQuitNetBudgetMs = 15000;
int g_quitNetBudgetMs = kQuitNetBudgetMs;

// The window's side of a transfer: the busy indicator, painted at once.
class TWindowNetView final : public INetSyncView
{
public:
    TWindowNetView(TForm1 &form, QProgressBar *indicator) : m_form(form), m_indicator(indicator) {}

    void ShowWaitAnimation() override { SetIndicator(true); }
    void HideWaitAnimation() override { SetIndicator(false); }

private:
    void SetIndicator(bool on)
    {
        m_indicator->setEnabled(on);
        m_indicator->setVisible(on);
        if (on)
            m_indicator->raise();
        m_indicator->repaint();
    }

    TForm1 &m_form;
    QProgressBar *m_indicator;
};

// The coordinator's questions as boxes over the window that do not block: the run waits for the
// answer. Closing a box without an answer leaves the decision for the next sync.
class TWindowSyncQuestions final : public ISyncQuestions
{
public:
    explicit TWindowSyncQuestions(QWidget &window) : m_window(window) {}

    void Ask(const TSyncQuestion &question, std::function<void(TSyncAnswer)> answer) override
    {
        if (question.Kind == TSyncQuestionKind::ChooseCalendar) {
            Choose(question, std::move(answer));
            return;
        }
        AskYesNoCancelLater(&m_window, question.Text,
                            [answer = std::move(answer)](QMessageBox::StandardButton button) {
                                answer(button == QMessageBox::Yes      ? TSyncAnswer::Yes
                                           : button == QMessageBox::No ? TSyncAnswer::No
                                                                       : TSyncAnswer::Later);
                            });
    }

private:
    // A list of the calendars to choose from, over the window; Cancel or closing chooses none.
    void Choose(const TSyncQuestion &question, std::function<void(TSyncAnswer)> answer)
    {
        auto *dialog = new QDialog(&m_window); // owned by the window until it closes
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("CalDAV"));
        auto *layout = new QVBoxLayout(dialog);
        auto *text = new QLabel(question.Text, dialog);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto *list = new QListWidget(dialog);
        for (const TSyncChoice &choice : question.Choices)
            list->addItem(choice.Name + QStringLiteral("\n") + choice.Address);
        list->setCurrentRow(0);
        layout->addWidget(list);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                             dialog);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        QObject::connect(list, &QListWidget::itemDoubleClicked, dialog, &QDialog::accept);
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [list, choose = question.Choose, answer = std::move(answer)](int result) {
                             const int row = list->currentRow();
                             if (result == QDialog::Accepted && row >= 0 && choose) {
                                 choose(row);
                                 answer(TSyncAnswer::Yes);
                             } else {
                                 answer(TSyncAnswer::Later);
                             }
                         });
        dialog->open();
    }

    QWidget &m_window;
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

INetSyncView &TForm1::NetView()
{
    if (!FNetView)
        FNetView = std::make_unique<TWindowNetView>(*this, AniIndicator1);
    return *FNetView;
}

TNetDone TForm1::AfterTransfer(bool load)
{
    // The window may be gone by the time a transfer ends. A load that brought the server's list
    // shows every colour again.
    return [window = QPointer<TForm1>(this), load](bool ok) {
        if (!window)
            return;
        if (load && ok) {
            window->ResetColourFilter();
            window->RebuildListViewFromData();
        }
        window->CloseIfQuitWaited();
    };
}

bool TForm1::RunNetSave(const TNetRunOptions &options)
{
    return StartNetSaveToFTP(FtpSettingsShown(), TaskDocument(), NetView(), options,
                             AfterTransfer());
}

void TForm1::NetSaveToFTP()
{
    RunNetSave(TNetRunOptions());
}

void TForm1::NetLoadFromFTP()
{
    StartNetLoadFromFTP(FtpSettingsShown(), TaskDocument(), NetView(), TNetRunOptions(),
                        AfterTransfer(true));
}

void TForm1::btnNetSaveDrawerClick()
{
    NetSaveToFTP();
    MultiView1->Close();
}

void TForm1::btnNetLoadDrawerClick()
{
    NetLoadFromFTP();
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
    if (!FQuitRequested || FClosing || SyncCoordinator().Busy())
        return;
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

void TForm1::btnCheckUpdateClick()
{
    // The log mirror shows what the check finds.
    chkShowLog->setChecked(true);
    chkShowLogChange();
    RunUpdateCheck(true);
}

// The drawer's transfer buttons and the information tab's update check.
void TForm1::BindNetEvents()
{
    FSyncQuestions = std::make_unique<TWindowSyncQuestions>(*this);
    SyncCoordinator().SetQuestions(FSyncQuestions.get());
    connect(btnNetLoadDrawer, &QPushButton::clicked, this, &TForm1::btnNetLoadDrawerClick);
    connect(btnNetSaveDrawer, &QPushButton::clicked, this, &TForm1::btnNetSaveDrawerClick);
    connect(btnCheckUpdate, &QToolButton::clicked, this, &TForm1::btnCheckUpdateClick);
}
