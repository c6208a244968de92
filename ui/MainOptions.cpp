// The options tab, the log switch, the language switch and the colour-filter square.
#include "ui/MainWindow.h"

#include "ui/Anchors.h"
#include "ui/ColourFilterSquare.h"
#include "ui/GlyphButton.h"
#include "ui/LangTable.h"
#include "ui/PopupPanel.h"
#include "ui/QtTranslation.h"
#include "ui/TaskListView.h"

#include "model/FileHelper.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace {

const QString kColourFilterHint = QStringLiteral(
    "Click: filtra per colore / Click again to cycle / Long click to reset");
const QString kEyeGlyph = QStringLiteral("👁");
const QString kLockGlyph = QStringLiteral("🔒");
} // namespace

void TForm1::cmbLangChange()
{
    if (cmbLang->currentText() == QLatin1String("en")) {
        Memo1->setPlainText(HelpTextEnglish());
        ApplyLang1(this, QStringLiteral("en"));
        LoadEnglishMessages();
        UseQtTranslation(QStringLiteral("en"));
    } else {
        Memo1->setPlainText(sHelpTextItalian);
        ApplyLang1(this, QStringLiteral("it"));
        LoadItalianMessages();
        UseQtTranslation(QStringLiteral("it"));
    }
    emit LanguageChanged(Cat().LanguageCode);
    Memo1->appendPlainText(QStringLiteral("\n") + CalendarFeedHelp());
    // The period names of the recurrence box follow the catalogue.
    const int unit = cmbRecurType->currentIndex();
    cmbRecurType->clear();
    cmbRecurType->addItems(Cat().RecurrenceUnitNames);
    cmbRecurType->setCurrentIndex(qMax(0, unit));
    ApplyCatalogueCaptions();
}

void TForm1::ApplyCatalogueCaptions()
{
    chkCalendarSync->setText(Cat().sSyncCalendar);
    btnCalDAVSyncDrawer->setText(Cat().sCalDAVSync);
    btnCalDAVTry->setText(Cat().sCalDAVTry);
    btnCalDAVTry->setToolTip(Cat().sCalDAVTryHint);
    btnCalDAVSync->setText(Cat().sCalDAVSyncNow);
    btnCalDAVSync->setToolTip(Cat().sCalDAVSyncNowHint);
    ShowCalDavStatus(); // a failure in words, in the language now applied
    btnCheckUpdate->setText(Cat().sUpdates);
    // Texts of controls the window has beyond its design captions.
    Label6->setText(Cat().sCredits);
    edtLocalHolidays->setToolTip(Cat().sLocalHolidaysHint);
    edtCalDAVUser->setPlaceholderText(Cat().sCalDAVUserPrompt);
    edtCalDAVPass->setPlaceholderText(Cat().sCalDAVPassPrompt);
    if (auto *search = ListView1->findChild<QLineEdit *>(QStringLiteral("SearchBox")))
        search->setPlaceholderText(Cat().sSearchPrompt);
}

void TForm1::LoadSettingsAndShowInForm()
{
    chkShowNotStarted->setChecked(false);
    chkShowCompleted->setChecked(false);
    chkAutoNetLoadSave->setChecked(false);
    chkCalendarSync->setChecked(false);
    chkCalendarUpload->setChecked(false);
    chkCalDAVAutoSync->setChecked(false);
    ShowNotStartedTasks = false;
    ShowCompletedTasks = false;
    SetCalendarSync(false);

    const TSettings settings = LoadSettings();
    if (settings.IsValid) {
        edtFTPServr->setText(settings.FTPServer);
        edtFTPDir->setText(settings.FTPDir);
        edtFTPUser->setText(settings.FTPUser);
        edtFTPPass->setText(settings.FTPPassword);
        chkShowNotStarted->setChecked(settings.ShowNotStarted);
        chkShowCompleted->setChecked(settings.ShowNotCompleted);
        ShowNotStartedTasks = chkShowNotStarted->isChecked();
        ShowCompletedTasks = chkShowCompleted->isChecked();
        chkAutoNetLoadSave->setChecked(settings.FTPAutoLoad);
        edtTimeout->setValue(settings.Timeout); // the box keeps it within 500 to 15000
        chkCalendarSync->setChecked(settings.CalendarSync);
        SetCalendarSync(settings.CalendarSync);
        edtLocalHolidays->setText(settings.LocalHolidays);
        chkCalendarUpload->setChecked(settings.CalendarUpload);
        edtCalDAVUrl->setText(settings.CalDAVUrl);
        edtCalDAVUrl->setCursorPosition(0); // the server's name in view, not the path's end
        edtCalDAVUser->setText(settings.CalDAVUser);
        edtCalDAVPass->setText(settings.CalDAVPassword);
        chkCalDAVAutoSync->setChecked(settings.CalDAVAutoSync);
        // Passwords the credential store keeps come when it answers (ShowStoredPasswords).
        ShowCalDavLastSync();
        ShowCalDavStatus();
        WriteLog(Cat().sSettingsLoaded + GetSettingsFilePath(), etInfo);
    } else {
        WriteLog(Cat().sErrorLoadingSettings + GetSettingsFilePath()
                     + QStringLiteral(" applying defaults"),
                 etError);
    }
    ApplyLocalHolidays(true); // the calendar counts the field's holidays from now on

    FReadingPasswords = true;
    ReadStoredPasswords(settings, [window = QPointer<TForm1>(this)](const TSettings &read) {
        if (window)
            window->ShowStoredPasswords(read);
    });
}

void TForm1::ShowStoredPasswords(const TSettings &settings)
{
    // A field the user has typed into meanwhile keeps what was typed.
    if (settings.IsValid && !edtFTPPass->isModified())
        edtFTPPass->setText(settings.FTPPassword);
    if (settings.IsValid && !edtCalDAVPass->isModified())
        edtCalDAVPass->setText(settings.CalDAVPassword);
    FReadingPasswords = false;
    if (FStartUpAwaitsPasswords)
        FinishStartUp();
}

void TForm1::SaveSettingsShowedInForm()
{
    TSettings settings;
    settings.ShowNotStarted = chkShowNotStarted->isChecked();
    settings.ShowNotCompleted = chkShowCompleted->isChecked();
    settings.FTPServer = edtFTPServr->text();
    settings.FTPDir = edtFTPDir->text();
    settings.FTPUser = edtFTPUser->text();
    settings.FTPPassword = edtFTPPass->text();
    // A field the user left alone holds the password as it was loaded (empty when the store
    // could not be read at start): saving it must not touch the store.
    if (!edtFTPPass->isModified())
        settings.FTPPasswordAsLoaded = settings.FTPPassword;
    settings.FTPAutoLoad = chkAutoNetLoadSave->isChecked();
    settings.Timeout = edtTimeout->value();
    settings.CalendarSync = chkCalendarSync->isChecked();
    settings.LocalHolidays = edtLocalHolidays->text();
    settings.CalendarUpload = chkCalendarUpload->isChecked();
    settings.CalDAVUrl = edtCalDAVUrl->text().trimmed();
    settings.CalDAVUser = edtCalDAVUser->text();
    settings.CalDAVPassword = edtCalDAVPass->text();
    if (!edtCalDAVPass->isModified())
        settings.CalDAVPasswordAsLoaded = settings.CalDAVPassword;
    settings.CalDAVAutoSync = chkCalDAVAutoSync->isChecked();
    if (MoveCalDavUrlCredentials(settings)) {
        // Typed into the address: they go to their own fields (the password to the store).
        edtCalDAVUrl->setText(settings.CalDAVUrl);
        edtCalDAVUrl->setCursorPosition(0);
        edtCalDAVUser->setText(settings.CalDAVUser);
        edtCalDAVPass->setText(settings.CalDAVPassword);
    }
    // The tutorial's choice is written back as the file holds it.
    settings.DontShowTutorial = LoadSettings().DontShowTutorial;
    FSettingsSaveTimer.stop(); // this write holds every change made so far
    // The file is written now; a quit waits for the credential store's answers (FormCloseQuery).
    if (SaveSettings(settings, [window = QPointer<TForm1>(this)] {
            if (!window)
                return;
            --window->FPasswordWritesPending;
            window->CloseIfQuitWaited();
        }))
        ++FPasswordWritesPending;
    // The passwords as written are what the next write keeps: it asks the store only for a new
    // change.
    if (!FReadingPasswords) {
        edtFTPPass->setModified(false);
        edtCalDAVPass->setModified(false);
    }
}

void TForm1::chkShowLogChange()
{
    Memo1->setVisible(!chkShowLog->isChecked());
    MemoLog->setVisible(chkShowLog->isChecked());
}

void TForm1::btnShowPassClick()
{
    const bool masked = edtFTPPass->echoMode() == QLineEdit::Password;
    edtFTPPass->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
    if (masked)
        SetGlyphText(btnShowPass, kLockGlyph, QStringLiteral("lock"));
    else
        SetGlyphText(btnShowPass, kEyeGlyph, QStringLiteral("eye"));
}

void TForm1::chkCalendarSyncChange()
{
    // Ticking writes the feed of the whole list; unticking leaves the last one in place.
    SetCalendarSync(chkCalendarSync->isChecked());
}

void TForm1::chkShowNotStartedChange()
{
    ShowNotStartedTasks = chkShowNotStarted->isChecked();
    RebuildListViewFromData();
}

void TForm1::chkShowCompletedChange()
{
    ShowCompletedTasks = chkShowCompleted->isChecked();
    RebuildListViewFromData();
}

void TForm1::ResetColourFilter()
{
    ColourFilter = -1;
    PaintColourFilter();
}

void TForm1::CycleColourFilter()
{
    ColourFilter = ColourFilter + 1;
    if (ColourFilter > 5)
        ColourFilter = -1;
    PaintColourFilter();
    RebuildListViewFromData();
}

void TForm1::PaintColourFilter()
{
    if (FColorFilterRect)
        FColorFilterRect->SetFilter(ColourFilter);
}

// The options tab.
void TForm1::BindOptionsEvents()
{
    connect(cmbLang, &QComboBox::currentIndexChanged, this, &TForm1::cmbLangChange);
    connect(chkShowNotStarted, &QCheckBox::toggled, this, &TForm1::chkShowNotStartedChange);
    connect(chkShowCompleted, &QCheckBox::toggled, this, &TForm1::chkShowCompletedChange);
    connect(chkCalendarSync, &QCheckBox::toggled, this, &TForm1::chkCalendarSyncChange);
    connect(chkShowLog, &QCheckBox::toggled, this, &TForm1::chkShowLogChange);
    connect(btnShowPass, &QToolButton::clicked, this, &TForm1::btnShowPassClick);
    BindSettingsAutoSave();
}

// Every control that shows a stored setting writes the settings file within about a second of a
// change; a password once its field's editing has finished, not at each key.
void TForm1::BindSettingsAutoSave()
{
    FSettingsSaveTimer.setSingleShot(true);
    FSettingsSaveTimer.setInterval(SettingsSaveDelayMs);
    connect(&FSettingsSaveTimer, &QTimer::timeout, this, [this] {
        if (!FirstShow && !FClosing && !FReadingPasswords)
            SaveSettingsShowedInForm();
    });
    for (QCheckBox *box : {chkShowNotStarted, chkShowCompleted, chkAutoNetLoadSave, chkCalendarSync,
                           chkCalendarUpload, chkCalDAVAutoSync})
        connect(box, &QCheckBox::toggled, this, &TForm1::ScheduleSettingsSave);
    for (QLineEdit *edit :
         {edtFTPServr, edtFTPDir, edtFTPUser, edtLocalHolidays, edtCalDAVUrl, edtCalDAVUser})
        connect(edit, &QLineEdit::textChanged, this, &TForm1::ScheduleSettingsSave);
    for (QLineEdit *edit : {edtFTPPass, edtCalDAVPass})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            if (edit->isModified())
                ScheduleSettingsSave();
        });
    connect(edtTimeout, &QSpinBox::valueChanged, this, &TForm1::ScheduleSettingsSave);
}

void TForm1::ScheduleSettingsSave()
{
    // While start-up fills the controls they show nothing the user changed: a settings file
    // that could not be read must not be replaced by the defaults.
    if (FirstShow || FClosing || FReadingPasswords)
        return;
    FSettingsSaveTimer.start();
}

// The colour-filter square, which cycles the filter the options keep.
void TForm1::CreateColourFilterSquare()
{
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
}
