#include "ui/MainWindow.h"
#include "ui/NoticeArea.h"

#include "model/CalendarFeedFollower.h"
#include "model/SyncCoordinator.h"
#include "model/TaskDocument.h"
#include "model/TaskWriter.h"
#include "net/CalDavSync.h"
#include "net/NetSync.h"

#include "ui/Anchors.h"
#include "ui/ColourFilterSquare.h"
#include "ui/GlyphButton.h"
#include "ui/KeyReleaseGuard.h"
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
    // Before FormCreate: the language it chooses is the feed's too.
    FCalendarFeed = new TCalendarFeedFollower(TaskDocument(), QString(), this);
    connect(this, &TForm1::LanguageChanged, FCalendarFeed,
            &TCalendarFeedFollower::OnLanguageChanged);
    connect(this, &TForm1::LocalHolidaysChanged, FCalendarFeed,
            &TCalendarFeedFollower::OnHolidaysChanged);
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
    FNotices = new TNoticeArea(TabItem1);
    FNotices->Follow(ListView1);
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
    // From here on no control reaches this window's handlers: the base class's destructor still
    // closes the window, and a field that loses the focus then would call into a window that is
    // no longer one.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    SyncCoordinator().AbortAll();
    SyncCoordinator().SetQuestions(nullptr);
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
    // Core code's messages are errors, but for the note on tasks in two versions after a sync.
    SetUserMessagePresenter([this](const QString &text) {
        ShowMessageBox(this, text,
                       text.startsWith(Cat().sSyncTwoVersions) ? QMessageBox::Warning
                                                               : QMessageBox::Critical);
    });

    // The help memo starts with the Italian help, the text a switch back to Italian restores.
    Memo1->setPlainText(HelpTextItalian());
    Memo1->setVisible(true);
    MemoLog->setVisible(false);
    sHelpTextItalian = Memo1->toPlainText();

    // Italian on an Italian system, English otherwise; the choice fills the captions and help.
    ChooseLanguage();

    // The automatic update check; the window does not wait for it.
    RunUpdateCheck(false);

    CreateColourFilterSquare(); // MainOptions.cpp

    setFocusProxy(nullptr);
    btnHamburger->setFocus();
}

void TForm1::BindEvents()
{
    // Each area connects the controls it handles, in this order: the event hooks of the later
    // ones see an event after those of the earlier ones.
    BindListEvents();         // MainList.cpp
    BindOptionsEvents();      // MainOptions.cpp
    BindDrawerEvents();       // MainStartup.cpp
    BindNetEvents();          // MainNet.cpp
    BindCalDavEvents();       // MainCalDav.cpp
    BindTaskCommandButtons(); // MainCommands.cpp
    BindColourButtons();      // MainColours.cpp
    BindTaskPopup();          // MainPopup.cpp
    BindListMouse();          // MainMouse.cpp
    BindKeyHandlers();        // MainKeyboard.cpp
    // The picker's calendar: what browsing it re-dates, and what Escape takes back
    // (MainCommands.cpp).
    BindCalendarVisit();
    // Last of the key handlers, so that it sees every key before those above: a release whose
    // press went to another control (a dialog closed by that press) does nothing.
    new TKeyReleaseGuard(this);
    BindWizardCombo();    // MainWizard.cpp
    BindDeadlineEvents(); // MainDeadlines.cpp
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
    SyncCoordinator().AbortAll();
    FormSaveState();
}

void TForm1::ShowErrorMessage(const std::exception &error)
{
    ShowMessageBox(this, QString::fromUtf8(error.what()));
}
