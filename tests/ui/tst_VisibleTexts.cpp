// Every text a window shows is in the session's language. The walk reads the visible texts of
// each window (captions, buttons, check boxes, tab titles, hints, prompts, window titles) in the
// Italian and in the English session, and checks each against the message catalogue, the caption
// table and Qt's own texts of both languages: a text of the other language fails, and so does a
// text of neither, unless the design gives it one wording for both (the list below).
#include "tests/settings/CatalogueEntries.h"
#include "tests/ui/edit/EditTestSupport.h"

#include "settings/LangHelper.h"
#include "system/UserMessage.h"
#include "ui/DeadlineCalculator.h"
#include "ui/LangTable.h"
#include "ui/LayoutTable.h"
#include "ui/MainWindowTesting.h"
#include "ui/MessageBoxes.h"
#include "ui/NoticeArea.h"
#include "ui/QtTranslation.h"
#include "ui/SlideDrawer.h"
#include "ui/formTutorial.h"

#include "BuildConfig.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>

#include <iterator>

namespace {

// A text as a window shows it, and the control that shows it.
struct TShown {
    QString control;
    QString text;
};

// Texts the design gives one wording in both languages, by the control that shows them ("*":
// any control): the captions, hints and prompts the window was designed with, the tutorial
// window's texts, names, addresses, examples and symbols.
struct TSameInBoth {
    const char *control;
    const char *text;
};
const TSameInBoth kSameInBoth[] = {
    {"TabControl1", "Info"},
    {"TabControl1", "CalDAV"},
    {"Label3", "server"},
    {"Label5", "dir"},
    {"Label1", "user"},
    {"Label2", "pass"},
    {"lblCalDAVUser", "user"},
    {"lblCalDAVPass", "pass"},
    {"edtFTPServr", "ftp server name/IP"},
    {"edtFTPDir", "ftp directory"},
    {"edtFTPUser", "ftp username"},
    {"edtFTPPass", "ftp password"},
    {"chkAutoNetLoadSave", "FTP auto-load/save"},
    {"chkAutoNetLoadSave", "Salva e carica i dati su FTP ad apertura e chiusura dell'app"},
    {"Label13", "Timeout in milliseconds"},
    {"edtTimeout", "Timeout in seconds"},
    {"btnToday", "today"},
    {"btnAdd", "F11 - add"},
    {"btnHideShowCompleted", "F6 - Show/hide completed"},
    {"btnUndo", "CTRL+Z undo"},
    {"FColorFilterRect", "Click: filtra per colore / Click again to cycle / Long click to reset"},
    {"btnHamburger", "."},
    {"btnHamburger", "mnu"},
    {"chkShowLog", "mostra Log"},
    {"Label4", "Tidora..."},
    {"btnCloseDrawer", "X"},
    {"btnHelp", "help"},
    {"btnRefresh", "refresh"},
    {"btnNetLoadDrawer", "Net load"},
    {"btnNetSaveDrawer", "Net save"},
    {"btnShowTutorial", "tutorial"},
    {"btnDeadlineCalculator", "F12"},
    {"edtItem", "title"},
    {"edtDueDate", "due date"},
    {"edtStartDate", "start date"},
    {"btnCancelPopup", "Cancel"},
    {"btnDelete", "delete task"},
    {"btnDuplicate", "duplicate task"},
    {"btnPostpone", "postpone"},
    {"btnSimulateClick", "simula click (cambia fase-colore/prossimo evento se ricorrente)"},
    {"btnOKpopup", "OK"},
    {"frmTutorial", "Tutorial"},
    {"btnPrevious", "Previous"},
    {"btnNext", "Next"},
    {"btnNext", "Start using Tidora..."},
    {"chkDontShowTutorial", "Don't show again"},
    {"edtCalDAVUrl", "https://.../calendars/user/tidora/"},
    {"edtLocalHolidays", "19/09 San Gennaro; 07/12 Sant'Ambrogio"},
    {"btnSiteLink", TIDORA_APPS_HOST},
    {"btnShowPass", "👁"},
    {"btnDismissNotice", "×"},
    {"QMessageBox", "Tidora..."},
    {"*", "OK"},
};

// Texts that vary with the data: the title with the task count, the version.
const QRegularExpression kTaskCount(QStringLiteral("^Tidora\\.\\.\\. \\d+ tasks$"));
const QRegularExpression kVersion(QStringLiteral("^\\d+(\\.\\d+)*$"));

// Boxes whose items are data (wizard lines, language codes), not texts of the program.
const QStringList kDataBoxes = {QStringLiteral("cmbWizard"), QStringLiteral("cmbLang")};

bool SameInBoth(const TShown &shown)
{
    for (const TSameInBoth &s : kSameInBoth)
        if ((QLatin1String(s.control) == QLatin1String("*")
             || shown.control == QLatin1String(s.control))
            && shown.text == QString::fromUtf8(s.text))
            return true;
    return kTaskCount.match(shown.text).hasMatch() || kVersion.match(shown.text).hasMatch();
}

// What one language says: whole texts, and the texts made from a catalogue entry (its
// placeholders filled, or something appended to a prefix).
struct TLanguageTexts {
    QSet<QString> whole;
    QList<QRegularExpression> made;

    bool Says(const QString &text) const
    {
        if (whole.contains(text) || whole.contains(text.trimmed()))
            return true;
        for (const QRegularExpression &re : made)
            if (re.match(text).hasMatch())
                return true;
        return false;
    }
    void Add(const QString &text)
    {
        if (text.trimmed().isEmpty())
            return;
        whole.insert(text);
        whole.insert(text.trimmed());
        static const QRegularExpression placeholder(QStringLiteral("%\\d"));
        QStringList parts = text.split(placeholder);
        const bool prefix = text.endsWith(QLatin1Char(' ')) && text.trimmed().size() >= 4;
        if (parts.size() == 1 && !prefix)
            return;
        for (QString &p : parts)
            p = QRegularExpression::escape(p);
        made << QRegularExpression(QStringLiteral("^") + parts.join(QStringLiteral(".*"))
                                       + (prefix ? QStringLiteral(".*") : QString())
                                       + QStringLiteral("$"),
                                   QRegularExpression::DotMatchesEverythingOption);
    }
};

QString Bare(const QString &text)
{
    QString bare = text;
    return bare.remove(QRegularExpression(QStringLiteral("&(?=\\S)")));
}

// The catalogue of `language` (applied now), the captions of its table and Qt's own button texts.
TLanguageTexts TextsOf(const QString &language)
{
    TLanguageTexts texts;
    if (language == QLatin1String("it"))
        LoadItalianMessages();
    else
        LoadEnglishMessages();
    for (const catalogue_entries::Entry &e : catalogue_entries::kEntries)
        texts.Add(Cat().*(e.field));
    for (const QString &name : Cat().WeekdayNames + Cat().RecurrenceUnitNames)
        texts.Add(name);
    for (const TControlDef &def : MainLayoutTable()) {
        const QString design = DesignText(def.text);
        const QString english = TranslateCaption(design, QStringLiteral("en"));
        if (english != design)
            texts.Add(language == QLatin1String("it") ? design : english);
    }
    // Qt's own button texts: its English, or the Italian of its translation.
    QTranslator qt;
    const bool italian = language == QLatin1String("it");
    if (italian
        && !qt.load(QStringLiteral("qtbase_it"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        qWarning("no qtbase_it: Qt's texts count as English only");
    for (const char *source : {"OK", "Cancel", "&Yes", "&No", "Close", "Retry", "Discard", "Save",
                               "Apply", "Abort", "Ignore"})
        texts.Add(
            Bare(italian ? qt.translate("QPlatformTheme", source) : QString::fromLatin1(source)));
    return texts;
}

QString NameOf(const QObject *o)
{
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                     : o->objectName();
}

// Every text shown by `root` and its visible controls.
QList<TShown> VisibleTexts(QWidget *root)
{
    QList<TShown> shown;
    const auto add = [&shown](const QObject *o, const QString &text) {
        if (!text.trimmed().isEmpty())
            shown << TShown{NameOf(o), text};
    };
    if (root->isWindow())
        add(root, root->windowTitle());
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->isVisible())
            continue;
        add(w, w->toolTip());
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            add(w, Bare(button->text()));
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            add(w, label->text());
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            add(w, edit->placeholderText());
        } else if (auto *box = qobject_cast<QComboBox *>(w)) {
            if (!kDataBoxes.contains(w->objectName()))
                for (int i = 0; i < box->count(); ++i)
                    add(w, box->itemText(i));
        } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(w, tabs->tabText(i));
                add(w, tabs->tabToolTip(i));
            }
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            add(w, group->title());
        } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
            add(w, spin->prefix());
            add(w, spin->suffix());
            add(w, spin->specialValueText());
        }
    }
    return shown;
}

// Runs `step` on the modal dialog `open` brings up, which `step` then closes.
void OnModal(const std::function<void()> &open, const std::function<void(QWidget *)> &step)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            step(modal);
            timer->deleteLater();
        }
    });
    timer->start(20);
    open();
}

QByteArray OneTask()
{
    return TaskLine(2, QStringLiteral("Memoria di replica"), Day(10), Day(-3));
}

} // namespace

class TestVisibleTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        m_italian = TextsOf(QStringLiteral("it"));
        m_english = TextsOf(QStringLiteral("en"));
        LoadEnglishMessages();
    }
    // The next window starts in English: Qt's texts too, since they belong to the application.
    void cleanup()
    {
        LoadEnglishMessages();
        UseQtTranslation(QStringLiteral("en"));
    }

    // Each window in each session: every text it shows is of that session's language.
    void everyTextInTheSessionLanguage_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("language");
        for (const char *window :
             {"tasks tab", "options tab", "info tab", "CalDAV tab", "drawer",
              "popup and its notice", "tutorial", "calculator", "input dialog", "message boxes"})
            for (const char *language : {"it", "en"})
                QTest::addRow("%s, %s", window, language)
                    << QString::fromLatin1(window) << QString::fromLatin1(language);
    }
    void everyTextInTheSessionLanguage()
    {
        QFETCH(QString, window);
        QFETCH(QString, language);
        TWindowFixture fx(OneTask());
        StartActive(fx);
        TForm1 &form = fx.form();
        W<QComboBox>(form, "cmbLang")->setCurrentText(language);
        auto *tabs = W<QTabWidget>(form, "TabControl1");

        QList<TShown> shown;
        const QStringList tabRows = {QStringLiteral("tasks tab"), QStringLiteral("options tab"),
                                     QStringLiteral("info tab"), QStringLiteral("CalDAV tab")};
        if (tabRows.contains(window)) {
            // In the tab control's order: tasks, options, information, calendar server.
            tabs->setCurrentIndex(tabRows.indexOf(window));
            QTRY_VERIFY(tabs->currentWidget()->isVisible());
            shown = VisibleTexts(&form);
        } else if (window == QLatin1String("drawer")) {
            W<QAbstractButton>(form, "btnHamburger")->click();
            QTRY_VERIFY(W<TSlideDrawer>(form, "MultiView1")->isVisible());
            shown = VisibleTexts(W(form, "MultiView1"));
        } else if (window == QLatin1String("popup and its notice")) {
            Key(Qt::Key_F2);
            QTRY_VERIFY(W(form, "Popup1")->isVisible());
            shown = VisibleTexts(W(form, "Popup1"));
            // Saved with a due date that is no date: the notice over the list says so.
            W<QLineEdit>(form, "edtDueDate")->setText(QStringLiteral("xx/yy"));
            TMainWindowTesting(form).Click(QStringLiteral("btnOKpopup"));
            auto *notices = form.findChild<TNoticeArea *>();
            QTRY_VERIFY(notices && notices->isVisible());
            shown += VisibleTexts(notices);
        } else if (window == QLatin1String("tutorial")) {
            TfrmTutorial tutorial(&form);
            tutorial.show();
            QVERIFY(QTest::qWaitForWindowExposed(&tutorial));
            shown = VisibleTexts(&tutorial);
            auto *next = tutorial.findChild<QAbstractButton *>(QStringLiteral("btnNext"));
            for (int page = 0; page < 10 && tutorial.isVisible(); ++page) {
                next->click();
                shown += VisibleTexts(&tutorial); // the last page's button
            }
        } else if (window == QLatin1String("calculator")) {
            TDeadlineCalculator calculator(TestToday(), &form);
            calculator.show();
            calculator.findChild<QSpinBox *>(QStringLiteral("edtCalcDays"))->setValue(30);
            QVERIFY(QTest::qWaitForWindowExposed(&calculator));
            shown = VisibleTexts(&calculator);
        } else if (window == QLatin1String("input dialog")) {
            // The postponement's question, as F8 asks it.
            bool seen = false;
            OnModal([] { Key(Qt::Key_F8); },
                    [&](QWidget *dialog) {
                        seen = true;
                        shown = VisibleTexts(dialog);
                        static_cast<QDialog *>(dialog)->reject();
                    });
            QVERIFY(seen);
        } else if (window == QLatin1String("message boxes")) {
            // A question of a sync, the quit's Retry or Quit anyway, a message: each with its
            // buttons.
            const auto none = [](QMessageBox::StandardButton) {};
            AskYesNoCancelLater(&form, Cat().sSyncDeleteLocal.arg(1).arg(2), none);
            AskRetryOrQuitAnywayLater(&form,
                                      Cat().sQuitSaveFailed.arg(fx.dataFile("tasks.tsv"),
                                                                QStringLiteral("ENOSPC")),
                                      none);
            ShowMessageLater(&form, Cat().sEmergencyCopyWritten.arg(QStringLiteral("/tmp/x.tsv")),
                             QMessageBox::Information, [] {});
            const auto boxes = form.findChildren<QMessageBox *>();
            QCOMPARE(boxes.size(), 3);
            for (QMessageBox *box : boxes) {
                QTRY_VERIFY(box->isVisible());
                shown += VisibleTexts(box);
                box->reject();
            }
        }
        QVERIFY(!shown.isEmpty());

        const TLanguageTexts &own = language == QLatin1String("it") ? m_italian : m_english;
        const TLanguageTexts &other = language == QLatin1String("it") ? m_english : m_italian;
        QStringList wrong;
        for (const TShown &s : shown) {
            if (SameInBoth(s) || own.Says(s.text))
                continue;
            wrong << s.control + QStringLiteral(": \"") + s.text
                    + (other.Says(s.text) ? QStringLiteral("\" (the other language)")
                                          : QStringLiteral("\" (in no catalogue)"));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // Errors come with the error icon, questions with the question icon.
    void boxIcons()
    {
        TWindowFixture fx(OneTask());
        fx.Start();
        TForm1 &form = fx.form();
        for (int i = 0; i < 5; ++i)
            QueueMessageBoxAnswerForTesting(QMessageBox::Ok);
        ShowUserMessage(Cat().sErrorSavingFile + fx.dataFile("tasks.tsv"));
        ShowUserMessage(Cat().sSyncTwoVersions + QStringLiteral("2"));
        AskYesNoCancel(&form, Cat().sAskDownloadNewVersion);
        AskYesNoCancelLater(&form, Cat().sSyncDeleteLocal, [](QMessageBox::StandardButton) {});
        AskRetryOrQuitAnywayLater(&form, Cat().sQuitSaveFailed, [](QMessageBox::StandardButton) {});
        QCOMPARE(TakeAnsweredMessageBoxIconsForTesting(),
                 (QList<QMessageBox::Icon>{QMessageBox::Critical, QMessageBox::Warning,
                                           QMessageBox::Question, QMessageBox::Question,
                                           QMessageBox::Critical}));
        TakeAnsweredMessageBoxTextsForTesting();
    }

private:
    TLanguageTexts m_italian;
    TLanguageTexts m_english;
};

QTEST_MAIN(TestVisibleTexts)
#include "tst_VisibleTexts.moc"
