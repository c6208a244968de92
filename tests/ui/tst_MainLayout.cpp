// The window's controls: every row of the layout table exists as designed.
#include "tests/ui/UiTestSupport.h"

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
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

class TestMainLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
    }

    void everyControlOfTheTable()
    {
        TWindowFixture fx(QByteArrayLiteral(""));
        fx.Start();
        TForm1 &form = fx.form();
        form.findChild<QComboBox *>(QStringLiteral("cmbLang"))
            ->setCurrentText(QStringLiteral("it"));
        // Texts the window replaces at run time rather than keeping the design text.
        const QStringList runTimeTexts = {QStringLiteral("chkCalendarSync"),
                                          QStringLiteral("btnCheckUpdate"),
                                          QStringLiteral("btnShowPass"),
                                          QStringLiteral("lblTitleDrawer"),
                                          QStringLiteral("lblVersionInfo")};
        const auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("TabControl1"));

        for (const TControlDef &def : MainLayoutTable()) {
            const QString name = QString::fromLatin1(def.name);
            QWidget *w = form.findChild<QWidget *>(name);
            QVERIFY2(w, qPrintable(name));
            QVERIFY2(w->inherits(KindClassName(def.kind)), qPrintable(name));

            const QString parent = QString::fromLatin1(def.parent);
            if (def.kind == TControlKind::Tab)
                QVERIFY2(tabs->indexOf(w) >= 0, qPrintable(name));
            else
                QCOMPARE(w->parentWidget()->objectName(), parent);

            const QString text = DesignText(def.text);
            if (def.text && !runTimeTexts.contains(name)) {
                if (def.kind == TControlKind::Tab)
                    QCOMPARE(tabs->tabText(tabs->indexOf(w)), text);
                else if (auto *button = qobject_cast<QAbstractButton *>(w))
                    QCOMPARE(button->text(), text);
                else if (auto *label = qobject_cast<QLabel *>(w))
                    QCOMPARE(label->text(), text);
                else if (auto *edit = qobject_cast<QLineEdit *>(w))
                    QCOMPARE(edit->text(), text);
            }
            if (def.hint)
                QCOMPARE(w->toolTip(), DesignText(def.hint));
            if (def.image) {
                const QIcon icon = ImageListIcon(def.image);
                QVERIFY2(!icon.isNull(), def.image);
                if (auto *button = qobject_cast<QAbstractButton *>(w))
                    QVERIFY2(!button->icon().isNull(), qPrintable(name));
                else if (def.kind == TControlKind::Tab)
                    QVERIFY2(!tabs->tabIcon(tabs->indexOf(w)).isNull(), qPrintable(name));
            }
            if (def.prompt)
                QCOMPARE(qobject_cast<QLineEdit *>(w)->placeholderText(), DesignText(def.prompt));
            // Controls that never move keep their design place at the design window size.
            if (!def.anchors && def.w > 0 && def.kind != TControlKind::Tab
                && parent != QLatin1String("FlowLayout1"))
                QCOMPARE(w->geometry(), QRect(def.x, def.y, def.w, def.h));
        }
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
        BindMainControls(&form, controls);
        QCOMPARE(controls.btnAdd->objectName(), QStringLiteral("btnAdd"));

        QWidget *panel = controls.btnAdd->parentWidget();
        delete controls.btnAdd;
        if (replaced)
            (new QToolButton(panel))->setObjectName(QStringLiteral("btnAdd"));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, BindMainControls(&form, controls));
    }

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

    void timeoutBoxKeepsItsRange()
    {
        TWindowFixture fx(QByteArrayLiteral(""));
        auto *timeout = fx.form().findChild<QSpinBox *>(QStringLiteral("edtTimeout"));
        QCOMPARE(timeout->value(), 1000);
        QCOMPARE(timeout->singleStep(), 100);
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
        QTRY_COMPARE(tab->width() > 600, true);
        QCOMPARE(distances(), before);
        QCOMPARE(tab->width() - list->geometry().right(), listRightGap);
        QCOMPARE(undo->parentWidget()->width() - undo->geometry().right(), undoRightGap);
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
        QTRY_VERIFY(link->isVisible());
        QVERIFY(link->text().contains(QLatin1String("tidora.example")));
        QVERIFY(link->width() >= QFontMetrics(link->font()).horizontalAdvance(link->text()));
        QVERIFY(link->geometry().right() < row->width());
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
        for (const QString &glyph :
             {QStringLiteral("👁"), QStringLiteral("🔒"), QStringLiteral("👁")}) {
            QCOMPARE(button->text(), glyph);
            if (FontHasGlyphs(button, glyph))
                QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
            else
                QVERIFY(!button->icon().isNull()
                        && button->toolButtonStyle() == Qt::ToolButtonIconOnly);
            button->click();
        }
    }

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

QTEST_MAIN(TestMainLayout)
#include "tst_MainLayout.moc"
