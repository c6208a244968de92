// Start-up, shutdown and the drawer's buttons.
#include "ui/MainWindow.h"

#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"
#include "ui/TaskRowModel.h"

#include "BuildConfig.h"
#include "model/FileHelper.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "net/NetHelper.h"
#include "net/NetSync.h"
#include "net/UpdateHelper.h"
#include "platform/DocumentOpener.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/NotificationHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QStringDecoder>

#include <exception>

namespace {

// The lines of the wizard file as they stand (any line break; a byte-order mark names the
// encoding, UTF-8 otherwise). Throws when the file cannot be read.
QStringList ReadWizardLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QString text = decoder(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a final line break adds no item
    return lines;
}

} // namespace

void TForm1::FormShow()
{
    if (FirstShow)
        StartUpListView();
    else
        UpdateSortNotify();
}

void TForm1::StartUpListView()
{
    WriteLog(Cat().sStartup, etInfo);
    ResetColourFilter();
    try {
        PrepareStorageFiles();
    } catch (const std::exception &e) {
        // A data folder that cannot be written: go on, so the user at least sees the tasks.
        WriteLog(QString::fromUtf8(e.what()), etError);
    }
    lblVersionInfo->setText(GetAppVersion());

    WriteLog(Cat().sStartupSettings, etInfo);
    LoadSettingsAndShowInForm();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    WriteLog(Cat().sStartupTasks, etInfo);
    if (chkAutoNetLoadSave->isChecked())
        NetLoadFromFTP(); // falls back to the local file when the server fails
    else
        LoadTasks(TaskList());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    WriteLog(Cat().sStartupSorting, etInfo);
    SortTasks();
    UpdateSortNotify();
    FirstShow = false;
    SyncCalendarFeed();
    WriteLog(Cat().sStartupEnd, etInfo);

    if (FShowTutorial)
        FShowTutorial(this, false);
}

void TForm1::PrepareStorageFiles()
{
    EnsureWizardFile();
    const QString path = GetWizardFilePath();
    try {
        const QStringList lines = ReadWizardLines(path);
        cmbWizard->clear();
        cmbWizard->addItems(lines);
        cmbWizard->setCurrentIndex(-1); // nothing picked yet: the box shows no procedure
    } catch (const std::exception &) {
        WriteLog(Cat().sErrorWizardLoad + path, etError);
    }
    ExtractManual();
}

void TForm1::FormActivate()
{
    ListView1->setFocus();
    if (ListView1->SelectedRow() < 0 && ListView1->Rows()->rowCount() > 0)
        ListView1->SelectRow(0);
}

bool TForm1::FormCloseQuery()
{
    if (!FClosing && NetTransferRunning()) {
        // The save at quit would be refused while a transfer runs: close once it has ended,
        // which its time-outs keep short.
        FCloseAfterTransfer = true;
        WriteLog(QStringLiteral("Main: quit waits for the running FTP transfer"), etInfo);
        return false;
    }
    if (!FClosing) {
        FClosing = true;
        FormSaveState();
    }
    return true;
}

void TForm1::FormSaveState()
{
    // Before start-up has loaded them, the controls and the list hold nothing of the user's:
    // saving them would replace the files with defaults and an empty list.
    if (FirstShow) {
        ClearNotifications();
        return;
    }
    SaveSettingsShowedInForm();
    SaveTasks(TaskList());
    SyncCalendarFeed();
    if (chkAutoNetLoadSave->isChecked())
        NetSaveToFTP();
    ClearNotifications();
}

void TForm1::btnQuitClick()
{
    close();
}

void TForm1::btnRefreshClick()
{
    UpdateSortNotify();
    MultiView1->Close();
}

void TForm1::btnSaveClick()
{
    SaveTasks(TaskList());
    MultiView1->Close();
}

void TForm1::btnCloseDrawerClick()
{
    MultiView1->Close();
}

void TForm1::btnHelpClick()
{
    if (FDocumentOpener)
        FDocumentOpener->OpenURL(GetManualFilePath(), QStringLiteral("application/pdf"));
}

void TForm1::btnSiteLinkClick()
{
    if (FDocumentOpener)
        FDocumentOpener->LaunchFile(QStringLiteral("https://" TIDORA_APPS_HOST));
}

void TForm1::btnShowTutorialClick()
{
    MultiView1->Close();
    if (FShowTutorial)
        FShowTutorial(this, true);
}
