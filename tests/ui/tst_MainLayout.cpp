// The window's controls: every row of the layout table exists as designed.
#include "tests/ui/UiTestSupport.h"

#include "model/TaskDocument.h"
#include "settings/LangHelper.h"
#include "ui/ColourFilterSquare.h"
#include "ui/GlyphButton.h"
#include "ui/ImageLists.h"
#include "ui/LayoutTable.h"
#include "ui/MainControls.h"
#include "ui/MainWindow.h"
#include "ui/SlideDrawer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

// Builds the main window through a fixture and checks its controls against the layout table,
// against rows of expected design values, and for resizing, focus order and the drawer's movement.
// The usual path is to make a TWindowFixture, call Start(), then fetch controls by object name, so
// those names tie the window and the tests together. The binding test differs: it lays out a bare
// QWidget and calls the binding itself. The message catalogue is shared by the whole process, so a
// language switched in one data row would reach the next if cleanup() did not reset it.
class TestMainLayout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the clock, the locale and the catalogue
    // are fixed before a window reads them.
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
    }
    // Runs after each data row, also when a failed check has returned early, so the next row still
    // begins in English.
    void cleanup() { LoadEnglishMessages(); } // the design rows switch to Italian

    // Every control the layout table names is made, of the class its kind makes, with its
    // picture.
    void everyControlOfTheTable()
    {
        TWindowFixture fx(QByteArrayLiteral(""));
        fx.Start();
        TForm1 &form = fx.form();
        // A tab's picture belongs to the QTabWidget and not to the page widget, so the tab case
        // below has to ask the container.
        const auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("TabControl1"));
        for (const TControlDef &def : MainLayoutTable()) {
            const QString name = QString::fromLatin1(def.name);
            QWidget *w = form.findChild<QWidget *>(name);
            // A failed QVERIFY2 returns from the test, which keeps the lines below from using a
            // null w. The name in the message tells which row failed.
            QVERIFY2(w, qPrintable(name));
            // inherits() also accepts a subclass, so a kind may be made as a class derived from
            // the one KindClassName() gives.
            QVERIFY2(w->inherits(KindClassName(def.kind)), qPrintable(name));
            if (def.image) {
                // Looking up the picture first tells an image name the list cannot supply from a
                // control that was made without its icon.
                QVERIFY2(!ImageListIcon(def.image).isNull(), def.image);
                if (auto *button = qobject_cast<QAbstractButton *>(w))
                    QVERIFY2(!button->icon().isNull(), qPrintable(name));
                else if (def.kind == TControlKind::Tab)
                    QVERIFY2(!tabs->tabIcon(tabs->indexOf(w)).isNull(), qPrintable(name));
            }
        }
    }

    // The design as drawn, in Italian: parent, place (of controls that never move, at the design
    // window size), text, hint and prompt. A null text, hint or place is not checked.
    // clang-format off
    void designedControls_data()
    {
        // The row tag doubles as the control's object name: designedControls() finds the control
        // by it, so a tag must match the name in the layout letter for letter.
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("prompt");
        // A default-constructed QString is null, which the test reads as unchecked. An empty
        // literal is not null and would be compared.
        const QString none;
        QTest::newRow("btnHamburger") << "QPushButton" << "Form1" << QRect(1, 0, 48, 48) << "." << "mnu" << none;
        // QRect() has zero width and height, so isNull() is true for it and the place is not
        // compared.
        QTest::newRow("TabItem1") << "QWidget" << "TabControl1" << QRect() << "Scadenze" << none << none;
        QTest::newRow("TabItem2") << "QWidget" << "TabControl1" << QRect() << "Opzioni" << none << none;
        QTest::newRow("cmbWizard") << "QComboBox" << "Panel1" << QRect() << none << none << none;
        QTest::newRow("btnToday") << "QPushButton" << "Panel1" << QRect() << none << "today" << none;
        QTest::newRow("btnAdd") << "QPushButton" << "Panel2" << QRect(0, 0, 36, 32) << none << "F11 - add" << none;
        QTest::newRow("btnHideShowCompleted") << "QPushButton" << "Panel2" << QRect(36, 0, 36, 32) << none << "F6 - Show/hide completed" << none;
        QTest::newRow("btnTasks") << "QPushButton" << "Panel2" << QRect() << "Attività" << none << none;
        QTest::newRow("btnUndo") << "QPushButton" << "Panel2" << QRect() << none << "CTRL+Z undo" << none;
        QTest::newRow("ListView1") << "TTaskListView" << "TabItem1" << QRect() << none << none << none;
        QTest::newRow("Label7") << "QLabel" << "TabItem2" << QRect(57, 14, 160, 23) << "lingua" << none << none;
        QTest::newRow("chkShowNotStarted") << "QCheckBox" << "TabItem2" << QRect(28, 56, 314, 19) << "mostra  non iniziati" << none << none;
        QTest::newRow("chkShowCompleted") << "QCheckBox" << "TabItem2" << QRect(28, 91, 321, 19) << "mostra completati" << none << none;
        QTest::newRow("Label3") << "QLabel" << "TabItem2" << QRect(28, 130, 51, 28) << "server" << none << none;
        QTest::newRow("edtFTPServr") << "QLineEdit" << "TabItem2" << QRect() << none << none << "ftp server name/IP";
        QTest::newRow("edtFTPPass") << "QLineEdit" << "TabItem2" << QRect() << none << none << "ftp password";
        // Hints do not follow the language: this one is expected in Italian and the one in the
        // next row in English, both in the same Italian run.
        QTest::newRow("chkAutoNetLoadSave") << "QCheckBox" << "TabItem2" << QRect(28, 295, 290, 19) << "FTP auto-load/save" << "Salva e carica i dati su FTP ad apertura e chiusura dell'app" << none;
        QTest::newRow("Label13") << "QLabel" << "TabItem2" << QRect(28, 325, 220, 23) << "timeout in millisecondi" << "Timeout in milliseconds" << none;
        QTest::newRow("edtTimeout") << "QSpinBox" << "TabItem2" << QRect() << none << "Timeout in seconds" << none;
        QTest::newRow("lblVersionInfo") << "QLabel" << "TabItem3" << QRect(158, 46, 66, 23) << none << none << none;
        QTest::newRow("chkShowLog") << "QCheckBox" << "FlowLayout1" << QRect() << "mostra Log" << none << none;
        QTest::newRow("Label9") << "QLabel" << "Popup1" << QRect(0, 44, 70, 23) << "Evento" << none << none;
        QTest::newRow("btnGray") << "QPushButton" << "Popup1" << QRect(88, 77, 32, 32) << none << none << none;
        QTest::newRow("btnGreen") << "QPushButton" << "Popup1" << QRect(253, 77, 32, 32) << none << none << none;
        QTest::newRow("edtDueDate") << "QLineEdit" << "Popup1" << QRect() << "01/01/2001" << none << "due date";
        QTest::newRow("btnCancelPopup") << "QPushButton" << "Popup1" << QRect(3, 1, 36, 32) << none << "Cancel" << none;
        QTest::newRow("btnDelete") << "QPushButton" << "Popup1" << QRect(43, 1, 36, 32) << none << "delete task" << none;
        QTest::newRow("btnOKpopup") << "QPushButton" << "Popup1" << QRect() << "salva" << "OK" << none;
        QTest::newRow("btnCloseDrawer") << "QPushButton" << "MultiView1" << QRect(158, 10, 32, 28) << "X" << none << none;
        QTest::newRow("btnHelp") << "QPushButton" << "MultiView1" << QRect(0, 48, 190, 28) << "help" << none << none;
        QTest::newRow("btnDeleteCompletedDrawer") << "QPushButton" << "MultiView1" << QRect(2, 264, 190, 28) << "cancella completi" << none << none;
        QTest::newRow("btnQuit") << "QPushButton" << "MultiView1" << QRect(0, 336, 190, 28) << "esci" << none << none;
    }
    // clang-format on
    void designedControls()
    {
        QFETCH(QString, className);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        QFETCH(QString, prompt);
        TWindowFixture fx(QByteArrayLiteral(""));
        fx.Start();
        TForm1 &form = fx.form();
        // The switch goes through the combo box and comes before any text is read, as the rows
        // hold the Italian wording.
        form.findChild<QComboBox *>(QStringLiteral("cmbLang"))
            ->setCurrentText(QStringLiteral("it"));
        QWidget *w = form.findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(w);
        QVERIFY2(w->inherits(qPrintable(className)), w->metaObject()->className());
        const auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("TabControl1"));
        // QTabWidget puts its pages into an inner stacked widget, so a page's parentWidget() is
        // not TabControl1. Membership is asked through indexOf() instead, which gives -1 for a
        // widget that is not a page.
        const bool isTab = parent == QLatin1String("TabControl1");
        if (isTab)
            QVERIFY(tabs->indexOf(w) >= 0);
        else
            QCOMPARE(w->parentWidget()->objectName(), parent);
        // geometry() is relative to the parent, and the expected places hold at the design size,
        // so nothing may resize the window before this check.
        if (!place.isNull())
            QCOMPARE(w->geometry(), place);
        // What is neither a tab, a button nor a label is taken for a QLineEdit. A row that gives a
        // text to another class, say a combo box, needs its own branch first, because the last
        // cast would yield null.
        if (!text.isNull()) {
            if (isTab)
                QCOMPARE(tabs->tabText(tabs->indexOf(w)), text);
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                QCOMPARE(button->text(), text);
            else if (auto *label = qobject_cast<QLabel *>(w))
                QCOMPARE(label->text(), text);
            else
                QCOMPARE(qobject_cast<QLineEdit *>(w)->text(), text);
        }
        if (!hint.isNull())
            QCOMPARE(w->toolTip(), hint);
        // The cast expects a line edit, so a row with a prompt must name a QLineEdit.
        if (!prompt.isNull())
            QCOMPARE(qobject_cast<QLineEdit *>(w)->placeholderText(), prompt);
    }

    // The window is not made without each control its code names, of the class it names: a
    // control missing from the layout, or of another class there, stops the binding in every build.
    void bindingRefusesAMissingOrMistypedControl_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("missing") << false;
        QTest::newRow("another class") << true;
    }
    void bindingRefusesAMissingOrMistypedControl()
    {
        QFETCH(bool, replaced);
        QWidget form;
        form.setObjectName(QStringLiteral("Form1"));
        BuildMainLayout(&form);
        TMainControls controls;
        // This first binding has to succeed: it shows that the exception at the end comes from the
        // changed control and not from the layout itself.
        BindMainControls(&form, controls);
        QCOMPARE(controls.btnAdd->objectName(), QStringLiteral("btnAdd"));

        // Taken before the delete, because the panel is reached through the button.
        QWidget *panel = controls.btnAdd->parentWidget();
        // Deleting a widget takes it out of its parent's children, so a search by name no longer
        // finds it. controls.btnAdd dangles from here on, and the test must not use it again.
        delete controls.btnAdd;
        // QToolButton and QPushButton share the base QAbstractButton, but neither derives from the
        // other, so the name is present again while the class is wrong.
        if (replaced)
            (new QToolButton(panel))->setObjectName(QStringLiteral("btnAdd"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, BindMainControls(&form, controls));
    }

    // Checks what Start() leaves behind before any user action. The size compared first is the one
    // at which the places in designedControls_data() hold.
    void startingState()
    {
        TWindowFixture fx(QByteArrayLiteral(""));
        fx.Start();
        TForm1 &form = fx.form();
        QCOMPARE(form.size(), QSize(392, 512));
        QCOMPARE(form.findChild<QTabWidget *>(QStringLiteral("TabControl1"))->currentIndex(), 0);
        QCOMPARE(form.findChild<QTabWidget *>(QStringLiteral("TabControl1"))->tabPosition(),
                 QTabWidget::South);
        QVERIFY(!form.findChild<QWidget *>(QStringLiteral("Popup1"))->isVisible());
        QVERIFY(!form.findChild<QWidget *>(QStringLiteral("MultiView1"))->isVisible());
        // isHidden() reads the widget's own flag, whereas isVisible() is also false when an
        // ancestor is not shown. Memo1 is on the Info tab while tab 0 is current, so isVisible()
        // would be false for it even when it is the chosen memo.
        QVERIFY(!form.findChild<QWidget *>(QStringLiteral("Memo1"))->isHidden());
        QVERIFY(form.findChild<QWidget *>(QStringLiteral("MemoLog"))->isHidden());
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("edtFTPPass"))->echoMode(),
                 QLineEdit::Password);
        QCOMPARE(form.findChild<QAbstractButton *>(QStringLiteral("btnShowPass"))->text(),
                 QStringLiteral("👁"));
        QVERIFY(!form.findChild<QWidget *>(QStringLiteral("cmbRecurNumber"))->isEnabled());
        QVERIFY(!form.findChild<QWidget *>(QStringLiteral("cmbRecurType"))->isEnabled());
        QVERIFY(form.findChild<QAbstractButton *>(QStringLiteral("btnGreen"))->isCheckable());
    }

    // Start() is not called here: value, step and range must already be in place once the window
    // has been built.
    void timeoutBoxKeepsItsRange()
    {
        TWindowFixture fx(QByteArrayLiteral(""));
        auto *timeout = fx.form().findChild<QSpinBox *>(QStringLiteral("edtTimeout"));
        QCOMPARE(timeout->value(), 1000);
        QCOMPARE(timeout->singleStep(), 100);
        // QSpinBox clamps instead of refusing: 100000 becomes the maximum 15000, and the 0 set
        // further down becomes the minimum 500.
        timeout->setValue(100000);
        QCOMPARE(timeout->value(), 15000);
        timeout->setValue(0);
        QCOMPARE(timeout->value(), 500);
    }

    void resizingKeepsTheAnchors()
    {
        TWindowFixture fx(QByteArrayLiteral(""));
        fx.Start();
        TForm1 &form = fx.form();
        auto *tab = form.findChild<QWidget *>(QStringLiteral("TabItem1"));
        auto *square = form.findChild<TColourFilterSquare *>(QStringLiteral("FColorFilterRect"));
        auto *list = form.findChild<QWidget *>(QStringLiteral("ListView1"));
        auto *undo = form.findChild<QWidget *>(QStringLiteral("btnUndo"));
        QCOMPARE(square->parentWidget(), tab);
        QCOMPARE(square->size(), QSize(22, 22));
        // QRect::right() and bottom() name the last pixel inside, so each distance is one more
        // than the free pixels. With a tab 392 wide and a square at x 360, right() is 381 and the
        // distance 11, with 10 pixels free. The offset is the same before and after the resize, so
        // the comparison holds. The capture is by reference, so each call reads the current
        // geometry.
        const auto distances = [&] {
            return QPoint(tab->width() - square->geometry().right(),
                          tab->height() - square->geometry().bottom());
        };
        const QPoint before = distances();
        QVERIFY(!square->geometry().intersects(
            list->geometry())); // never over the rows or the scroll bar
        const int listRightGap = tab->width() - list->geometry().right();
        const int undoRightGap = undo->parentWidget()->width() - undo->geometry().right();

        form.resize(700, 800);
        // The layout may follow the resize through later events. The window was 392 wide, so a tab
        // wider than 600 proves that the new geometry has arrived and the gaps can be compared.
        QTRY_COMPARE(tab->width() > 600, true);
        QCOMPARE(distances(), before);
        QCOMPARE(tab->width() - list->geometry().right(), listRightGap);
        QCOMPARE(undo->parentWidget()->width() - undo->geometry().right(), undoRightGap);
        // Since right() and bottom() are the last pixels covered, a value equal to the tab's width
        // or height would already lie one pixel outside.
        QVERIFY(square->geometry().bottom() < tab->height()
                && square->geometry().right() < tab->width());
        QVERIFY(!square->geometry().intersects(list->geometry()));
    }

    // The Info tab's row shows the whole web address in either language.
    void infoRowShowsTheWholeAddress_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("Italian") << "it";
        QTest::newRow("English") << "en";
    }
    void infoRowShowsTheWholeAddress()
    {
        QFETCH(QString, language);
        TWindowFixture fx(QByteArrayLiteral(""));
        fx.Start();
        TForm1 &form = fx.form();
        form.findChild<QComboBox *>(QStringLiteral("cmbLang"))->setCurrentText(language);
        form.findChild<QTabWidget *>(QStringLiteral("TabControl1"))->setCurrentIndex(2);
        auto *link = form.findChild<QToolButton *>(QStringLiteral("btnSiteLink"));
        auto *row = form.findChild<QWidget *>(QStringLiteral("FlowLayout1"));
        // The page is laid out when it is shown, so the widths below are read after the link has
        // become visible.
        QTRY_VERIFY(link->isVisible());
        QVERIFY(link->text().contains(QLatin1String("tidora.example")));
        // The advance of the text, without any button margin, is the least width that can show it
        // uncut.
        QVERIFY(link->width() >= QFontMetrics(link->font()).horizontalAdvance(link->text()));
        QVERIFY(link->geometry().right() < row->width());
        // row->width() is one past the row's last pixel, so a row that ends exactly at the
        // window's edge passes with equality.
        QVERIFY(row->mapTo(&form, QPoint(row->width(), 0)).x() <= form.width());
        for (const char *name : {"chkShowLog", "btnCheckUpdate"}) {
            auto *w = form.findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(w->width() >= w->sizeHint().width(), name);
        }
    }

    // The show-password button keeps its glyph as text; where the font cannot draw it, our
    // picture stands in.
    void showPasswordButtonIsNeverAnEmptyBox()
    {
        TWindowFixture fx(QByteArrayLiteral(""));
        fx.Start();
        auto *button = fx.form().findChild<QToolButton *>(QStringLiteral("btnShowPass"));
        // One round for each expected glyph, ending in a click: the eye at the start, the lock
        // after the first click and the eye again after the second.
        for (const QString &glyph :
             {QStringLiteral("👁"), QStringLiteral("🔒"), QStringLiteral("👁")}) {
            QCOMPARE(button->text(), glyph);
            // Whether the glyph can be drawn depends on the fonts of the machine, so either way of
            // drawing passes if it agrees with what the font can do.
            if (FontHasGlyphs(button, glyph))
                QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
            else
                QVERIFY(!button->icon().isNull()
                        && button->toolButtonStyle() == Qt::ToolButtonIconOnly);
            button->click();
        }
    }

    // Tab walks every control of the tab shown in the design's reading order, the tab bar first;
    // btnToday and the drawer's button take no focus.
    void tabOrder_data()
    {
        // An index into TabControl1, not the position in this list: the calendar server's tab is 3
        // and the information tab is 2.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("order");
        // The tab bar's name must come first, since the walk starts there and stops when the first
        // name comes round again.
        QTest::newRow("tasks") << 0 << QStringList{"TabControl1",
                                                   "cmbWizard",
                                                   "DateEdit1",
                                                   "btnAdd",
                                                   "btnHideShowCompleted",
                                                   "btnTasks",
                                                   "btnDue",
                                                   "btnStart",
                                                   "btnUndo",
                                                   "ListView1",
                                                   "SearchBox",
                                                   "FColorFilterRect"};
        QTest::newRow("options")
            << 1 << QStringList{"TabControl1",        "cmbLang",         "chkShowNotStarted",
                                "chkShowCompleted",   "edtFTPServr",     "edtFTPDir",
                                "edtFTPUser",         "edtFTPPass",      "btnShowPass",
                                "chkAutoNetLoadSave", "edtTimeout",      "chkCalendarSync",
                                "chkCalendarUpload",  "edtLocalHolidays"};
        QTest::newRow("calendar server")
            << 3
            << QStringList{"TabControl1",       "edtCalDAVUrl", "edtCalDAVUser", "edtCalDAVPass",
                           "chkCalDAVAutoSync", "btnCalDAVTry", "btnCalDAVSync"};
        QTest::newRow("information")
            << 2
            << QStringList{"TabControl1", "chkShowLog", "btnCheckUpdate", "btnSiteLink", "Memo1"};
    }
    void tabOrder()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, order);
        TWindowFixture fx(QByteArrayLiteral(""));
        fx.Start();
        TForm1 &form = fx.form();
        // Undo takes the focus while it is enabled: with a step to undo.
        TaskDocument().AddTask(
            TTaskItem::Create(1, QStringLiteral("Step"), QString(), QDate(2030, 1, 7), QDate()));
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // walk has to wait for activation.
        form.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &form);
        auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("TabControl1"));
        // The page is changed first and the bar focused afterwards, so a focus change caused by
        // the switch cannot move the start of the walk.
        tabs->setCurrentIndex(tab);
        tabs->tabBar()->setFocus();
        QStringList seen;
        // The limit ends a walk whose Tab chain does not return to its start. The longest expected
        // order has 14 names, so 40 leaves room for the repeated stops in the date box.
        for (int i = 0; i < 40; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QString name = focus->objectName();
            // Qt gives the inner tab bar an object name of its own, so the bar is entered under
            // the name of the tab widget that holds it.
            if (qobject_cast<QTabBar *>(focus))
                name = QStringLiteral("TabControl1");
            // The focus may sit on an unnamed inner widget of a compound control; its nearest
            // named ancestor then counts. A name already found ends this loop before its first
            // step.
            for (QWidget *w = focus; name.isEmpty() && w; w = w->parentWidget())
                name = w->objectName();
            // Back at the first name, the circle is closed. The walk also ends here when Tab
            // cannot move the focus off the bar, and the comparison below then fails.
            if (!seen.isEmpty() && name == seen.first())
                break;
            if (seen.isEmpty() || seen.last() != name) // the date box's Tab walks its fields first
                seen << name;
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        // Joined into one text, a failure prints both complete orders, where comparing the lists
        // would report the first differing entry.
        QCOMPARE(seen.join(u','), order.join(u','));
    }

    // The drawer must be visible straight after the click, but its final position and its hiding
    // are polled, because the slide needs the event loop to run.
    void drawerSlidesInAndOut()
    {
        TWindowFixture fx(QByteArrayLiteral(""));
        fx.Start();
        TForm1 &form = fx.form();
        auto *drawer = form.findChild<TSlideDrawer *>(QStringLiteral("MultiView1"));
        QTest::mouseClick(form.findChild<QAbstractButton *>(QStringLiteral("btnHamburger")),
                          Qt::LeftButton);
        QVERIFY(drawer->isVisible());
        QTRY_COMPARE(drawer->pos().x(), 0);
        QCOMPARE(drawer->width(), 190);
        QCOMPARE(drawer->height(), form.height());
        QTest::mouseClick(form.findChild<QAbstractButton *>(QStringLiteral("btnCloseDrawer")),
                          Qt::LeftButton);
        QTRY_VERIFY(!drawer->isVisible());
    }
};

// QTEST_MAIN creates the QApplication and runs the private slots. The .moc include has to follow
// the class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code that way.
QTEST_MAIN(TestMainLayout)
#include "tst_MainLayout.moc"
