#include "ui/MainWindow.h"

#include "model/TaskDocument.h"
#include "model/TaskWriter.h"
#include "net/CalDavSync.h"
#include "net/NetSync.h"

#include "ui/Anchors.h"
#include "ui/ColourFilterSquare.h"
#include "ui/GlyphButton.h"
#include "ui/LangTable.h"
#include "ui/LayoutTable.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupPanel.h"
#include "ui/PullRefresh.h"
#include "ui/SlideDrawer.h"
#include "ui/TaskListView.h"
#include "ui/formTutorial.h"

#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "system/UserMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace {
const QString kColourFilterHint = QStringLiteral(
    "Click: filtra per colore / Click again to cycle / Long click to reset");
const QString kEyeGlyph = QStringLiteral("👁");
} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tidora..."));
    resize(392, 512);
    BuildMainLayout(this);
    BindMainControls(this, *this);
    FShowTutorial = [](QWidget *owner, bool force) { ShowTutorial(owner, force); };
    FormCreate();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TForm1::OnAboutToQuit);
    // The one place that turns a change of the list into what the window shows.
    connect(&TaskDocument(), &TTaskDocument::Changed, this, &TForm1::OnTasksChanged);

    FSaveFailedNotice = new QLabel(TabItem1);
    FSaveFailedNotice->setObjectName(QStringLiteral("lblSaveFailed"));
    FSaveFailedNotice->setWordWrap(true);
    FSaveFailedNotice->setStyleSheet(
        QStringLiteral("QLabel { background: #b00020; color: white; padding: 3px; }"));
    FSaveFailedNotice->hide();
    connect(&TaskWriter(), &TTaskWriter::Written, this, [this](bool ok) { OnTasksWritten(ok); });
}

void TForm1::OnTasksWritten(bool ok)
{
    if (ok) {
        FSaveFailedNotice->hide();
        return;
    }
    FSaveFailedNotice->setText(Cat().sSaveFailedNotice);
    const QRect list = ListView1->geometry();
    FSaveFailedNotice->setGeometry(list.x(), list.y(), list.width(),
                                   FSaveFailedNotice->heightForWidth(list.width()));
    FSaveFailedNotice->show();
    FSaveFailedNotice->raise();
}

TForm1::~TForm1()
{
    AbortCalDavSyncNow();
    AbortNetTransferNow();
    TaskDocument().SetCalendarHooks(nullptr);
    SetLogMemoSink(nullptr, {});
    SetUserMessagePresenter({});
}

void TForm1::FormCreate()
{
    // The window opens on the tasks tab, the task editor closed.
    TabControl1->setCurrentIndex(0);
    Popup1->hide();

    BindEvents();

    // The show-password button shows an eye, or our picture of one where the font has none.
    SetGlyphText(btnShowPass, kEyeGlyph, QStringLiteral("eye"));

    // The log, mirrored into MemoLog from the first line on.
    QPlainTextEdit *memoLog = MemoLog;
    SetLogMemoSink(this, [memoLog](const QString &msg) { memoLog->appendPlainText(msg); });
    StartLogging();
    SetUserMessagePresenter([this](const QString &text) { ShowMessageBox(this, text); });

    // The help memo starts with the Italian help, the text a switch back to Italian restores.
    Memo1->setPlainText(HelpTextItalian());
    Memo1->setVisible(true);
    MemoLog->setVisible(false);
    sHelpTextItalian = Memo1->toPlainText();

    // Italian on an Italian system, English otherwise; the choice fills the captions and help.
    ChooseLanguage();

    // The automatic update check; the window does not wait for it.
    RunUpdateCheck(false);

    // The colour-filter square near the lower right corner of the tasks tab (8 in from the right
    // and 16 up from the bottom of the tab area at design size); it keeps that distance when the
    // window is resized.
    FColorFilterRect = new TColourFilterSquare(TabItem1);
    FColorFilterRect->setObjectName(QStringLiteral("FColorFilterRect"));
    FColorFilterRect->setToolTip(kColourFilterHint);
    const QSize layMainDesign(392, 466);
    FColorFilterRect->setGeometry(layMainDesign.width() - 22 - 8, layMainDesign.height() - 22 - 16,
                                  22, 22);
    SetAnchors(FColorFilterRect, QStringLiteral("RB"), QSize(396, 456));
    connect(FColorFilterRect, &TColourFilterSquare::clicked, this, &TForm1::CycleColourFilter);
    PaintColourFilter();

    setFocusProxy(nullptr);
    btnHamburger->setFocus();
}

void TForm1::BindEvents()
{
    // Tasks tab
    connect(btnDue, &QPushButton::clicked, this, &TForm1::btnDueClick);
    connect(btnStart, &QPushButton::clicked, this, &TForm1::btnStartClick);
    connect(btnTasks, &QPushButton::clicked, this, &TForm1::btnTasksClick);
    connect(ListView1->PullRefresh(), &TPullRefresh::RefreshRequested, this,
            &TForm1::ListView1PullRefresh, Qt::QueuedConnection);
    connect(btnHamburger, &QPushButton::clicked, MultiView1, &TSlideDrawer::Toggle);
    btnHamburger->setFocusPolicy(Qt::NoFocus);
    btnToday->setFocusPolicy(Qt::NoFocus);

    // Options and information tabs
    connect(cmbLang, &QComboBox::currentIndexChanged, this, &TForm1::cmbLangChange);
    connect(chkShowNotStarted, &QCheckBox::toggled, this, &TForm1::chkShowNotStartedChange);
    connect(chkShowCompleted, &QCheckBox::toggled, this, &TForm1::chkShowCompletedChange);
    connect(chkCalendarSync, &QCheckBox::toggled, this, &TForm1::chkCalendarSyncChange);
    connect(chkShowLog, &QCheckBox::toggled, this, &TForm1::chkShowLogChange);
    connect(btnShowPass, &QToolButton::clicked, this, &TForm1::btnShowPassClick);
    connect(btnSiteLink, &QToolButton::clicked, this, &TForm1::btnSiteLinkClick);
    connect(btnCheckUpdate, &QToolButton::clicked, this, &TForm1::btnCheckUpdateClick);

    // Drawer
    connect(btnCloseDrawer, &QPushButton::clicked, this, &TForm1::btnCloseDrawerClick);
    connect(btnHelp, &QPushButton::clicked, this, &TForm1::btnHelpClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TForm1::btnRefreshClick);
    connect(btnSave, &QPushButton::clicked, this, &TForm1::btnSaveClick);
    connect(btnNetLoadDrawer, &QPushButton::clicked, this, &TForm1::btnNetLoadDrawerClick);
    connect(btnNetSaveDrawer, &QPushButton::clicked, this, &TForm1::btnNetSaveDrawerClick);
    connect(btnCalDAVSync, &QPushButton::clicked, this, &TForm1::btnCalDAVSyncClick);
    connect(btnShowTutorial, &QPushButton::clicked, this, &TForm1::btnShowTutorialClick);
    connect(btnQuit, &QPushButton::clicked, this, &TForm1::btnQuitClick);

    // A close that waits for a transfer: once the transfer has ended (an error box it left
    // open is closed by the close itself).
    FQuitWait.setInterval(100);
    connect(&FQuitWait, &QTimer::timeout, this, [this] {
        if (NetTransferRunning() || CalDavSyncRunning())
            return;
        FQuitWait.stop();
        close();
    });

    // Editing: commands, popup, mouse, keys, wizard (MainEditing.cpp).
    BindEditingEvents();
    // The deadline calculator and the local holidays (MainDeadlines.cpp).
    BindDeadlineEvents();
    // The keys that act at their press, from the key table (MainKeyboard.cpp).
    BindShortcuts();

}

void TForm1::ChooseLanguage()
{
    cmbLang->setCurrentIndex(IsItalianLanguageCode(GetSystemLanguage()) ? 0 : 1);
    cmbLangChange();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Run from the event loop, so that a quit during start-up (or during the tutorial it ends
    // with) ends the loop that is running instead of being lost before the loop starts.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &TForm1::FormShow, Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TForm1::OnAboutToQuit()
{
    // A quit that did not pass through the window (a signal, the session ending).
    if (FClosing)
        return;
    FClosing = true;
    AbortCalDavSyncNow();
    AbortNetTransferNow();
    FormSaveState();
}
