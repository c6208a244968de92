// The tutorial window: paging, its buttons and the "Don't show again" choice in the settings file.
#include "resources/images/ImageResources.h"
#include "settings/INIHelper.h"
#include "settings/LangHelper.h"
#include "tests/common/TestEnv.h"
#include "ui/formTutorial.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// The search covers all descendants of w by object name, so the names passed in must match the
// ones the window sets; a name that is not found gives null.
QToolButton *Button(QWidget *w, const char *name)
{
    return w->findChild<QToolButton *>(QLatin1String(name));
}

QCheckBox *Box(QWidget *w)
{
    return w->findChild<QCheckBox *>(QStringLiteral("chkDontShowTutorial"));
}

// Runs ShowTutorial; `drive` gets the modal window once it is up and must close it. Returns
// whether a window came up at all.
bool RunShowTutorial(bool force, const std::function<void(TfrmTutorial *)> &drive)
{
    // ShowTutorial blocks while its modal window is open, so the test cannot act after the call.
    // The timer is started first and fires inside the window's own event loop, where the window
    // can be found and driven. If no window comes up, shown stays false and that is the result.
    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *tutorial = qobject_cast<TfrmTutorial *>(QApplication::activeModalWidget());
        if (!tutorial || shown)
            return;
        // Set before drive runs: should drive process events itself, a further tick finds shown
        // true and does not start drive a second time.
        shown = true;
        // A failed QVERIFY or QCOMPARE inside drive returns from drive alone, so control comes
        // back here either way.
        drive(tutorial);
        if (tutorial->isVisible()) // a failed check inside drive must not leave the test hanging
            tutorial->close();
    });
    poll.start();
    ShowTutorial(nullptr, force);
    return shown;
}

QStringList Pictures(int count)
{
    // Takes the first count paths of the English set; a count of 0 gives an empty list, which the
    // window must also cope with.
    return TutorialPicturePaths(QStringLiteral("en")).mid(0, count);
}

} // namespace

// Each test declares its TempHome before any window. Locals are destroyed in reverse order, so the
// temporary home is still there when the window goes away.
class TstTutorial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // English is the state every test starts from. A test that loads other messages has to put
    // English back.
    void initTestCase() { LoadEnglishMessages(); }

    void windowAsDesigned()
    {
        TempHome home;
        TfrmTutorial tutorial;
        tutorial.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tutorial));
        QCOMPARE(tutorial.objectName(), QStringLiteral("frmTutorial"));
        QCOMPARE(tutorial.windowTitle(), QStringLiteral("Tutorial"));
        QCOMPARE(tutorial.size(), QSize(600, 430));
        QCOMPARE(tutorial.LastPageIndex(), 3);
        QCOMPARE(Button(&tutorial, "btnPrevious")->text(), QStringLiteral("Previous"));
        QCOMPARE(Box(&tutorial)->text(), QStringLiteral("Don't show again"));
        auto *picture = tutorial.findChild<QWidget *>(QStringLiteral("Glyph1"));
        QVERIFY(picture);
        QCOMPARE(picture->height(), 400);
        tutorial.close();
    }

    // The pages are those of the interface's language, 768 x 512 each, and the window shows them;
    // the window's own texts stay the same.
    void picturesOfTheSessionsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("other");
        QTest::newRow("Italian session") << "it"
                                         << "en";
        QTest::newRow("English session") << "en"
                                         << "it";
    }

    void picturesOfTheSessionsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, other);
        TempHome home;
        // Only the Italian row loads messages; the English row relies on initTestCase and on the
        // guard below, which also runs when a failed check leaves the test early.
        if (language == QLatin1String("it"))
            LoadItalianMessages();
        auto restore = qScopeGuard([] { LoadEnglishMessages(); });
        TfrmTutorial tutorial;
        QCOMPARE(tutorial.Pictures(), TutorialPicturePaths(language));
        QCOMPARE(tutorial.Pictures().size(), 4);
        for (int page = 0; page < 4; ++page) {
            const QImage mine(tutorial.Pictures().at(page));
            // The size is checked before the contents because a picture that fails to load is a
            // null image of size 0 x 0, which would differ from the other language's page and pass
            // the next check.
            QCOMPARE(mine.size(), QSize(768, 512));
            QVERIFY2(mine != QImage(TutorialPicturePaths(other).at(page)),
                     qPrintable(QStringLiteral("page %1 is the same in both languages").arg(page)));
        }
        tutorial.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tutorial));
        QCOMPARE(Button(&tutorial, "btnNext")->text(), QStringLiteral("Next"));
        // The first page fills the picture area: its blue title bar across the top.
        const QImage
            shown = tutorial.findChild<QWidget *>(QStringLiteral("Glyph1"))->grab().toImage();
        const QImage first(tutorial.Pictures().first());
        // The two points need not match exactly, since the picture may be scaled: both only have
        // to fall in the title bar, at mid-width and ten pixels down, where the colour is even.
        QCOMPARE(shown.pixelColor(shown.width() / 2, 10), first.pixelColor(first.width() / 2, 10));
        tutorial.close();
    }

    // Walks forward to the last page and back, checking both buttons on every page.
    void paging_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::newRow("four pages") << 4;
        // With one picture or none the first page is also the last, so the next button carries the
        // closing text from the start.
        QTest::newRow("one page") << 1;
        QTest::newRow("no pictures") << 0;
    }

    void paging()
    {
        QFETCH(int, pictures);
        TempHome home;
        TfrmTutorial tutorial(nullptr, Pictures(pictures));
        tutorial.show();
        QToolButton *previous = Button(&tutorial, "btnPrevious");
        QToolButton *next = Button(&tutorial, "btnNext");
        // Four pictures give 3 and one gives 0; without qMax an empty list would give -1, while
        // the window is expected to report 0.
        const int last = qMax(0, pictures - 1);
        QCOMPARE(tutorial.LastPageIndex(), last);

        // The comparisons return from this lambda only, so a failure is recorded but the walk goes
        // on. Of four pages, page 0 expects Previous disabled and "Next", page 3 expects Previous
        // enabled and the closing text.
        auto check = [&](int page) {
            QCOMPARE(tutorial.CurrentPage(), page);
            QCOMPARE(previous->isEnabled(), page > 0);
            QCOMPARE(next->text(),
                     page < last ? QStringLiteral("Next")
                                 : QStringLiteral("Start using Tidora..."));
        };
        check(0);
        // Clicks exactly last times, because one more click on the last page would close the
        // window. With last at 0 neither this loop nor the one going back runs.
        for (int page = 1; page <= last; ++page) {
            QTest::mouseClick(next, Qt::LeftButton);
            check(page);
        }
        QVERIFY(tutorial.isVisible());
        for (int page = last - 1; page >= 0; --page) {
            QTest::mouseClick(previous, Qt::LeftButton);
            check(page);
        }
        // Page numbers out of range are clamped rather than refused: 99 lands on the last page and
        // -5 on the first.
        tutorial.ShowPage(99);
        check(last);
        tutorial.ShowPage(-5);
        check(0);
        tutorial.close();
    }

    void firstStartShowsItAndClosingWritesTheChoice()
    {
        TempHome home;
        // The missing file is what makes this a first start, so it is checked before anything can
        // write it.
        QVERIFY(!QFile::exists(home.dataFolder() + QStringLiteral("/tidora.ini")));

        const bool shown = RunShowTutorial(false, [](TfrmTutorial *tutorial) {
            QVERIFY(tutorial->isModal());
            QVERIFY(!Box(tutorial)->isChecked());
            tutorial->close(); // the window's close button, box left unticked
        });

        QVERIFY(shown);
        // The raw file is read because the key must be written out as 0; a false from
        // ReadDontShowTutorial would not prove that by itself.
        const QByteArray ini = ReadAll(home.dataFolder() + QStringLiteral("/tidora.ini"));
        QVERIFY2(ini.contains("DontShowTutorial=0"), ini.constData());
        QVERIFY(!ReadDontShowTutorial());
    }

    void lastPageTickedStopsTheNextStart()
    {
        TempHome home;
        const bool shown = RunShowTutorial(false, [](TfrmTutorial *tutorial) {
            QTest::mouseClick(Box(tutorial), Qt::LeftButton);
            QVERIFY(ReadDontShowTutorial()); // written at the click already
            QToolButton *next = Button(tutorial, "btnNext");
            // Three clicks lead from page 0 to page 3, the last of four; the text check below
            // confirms it before the fourth click, which closes the window.
            for (int i = 0; i < 3; ++i)
                QTest::mouseClick(next, Qt::LeftButton);
            QCOMPARE(next->text(), QStringLiteral("Start using Tidora..."));
            QTest::mouseClick(next, Qt::LeftButton); // closes the window
        });
        QVERIFY(shown);
        QVERIFY(ReadDontShowTutorial());

        // At the next start it stays away.
        QVERIFY(!RunShowTutorial(false, [](TfrmTutorial *tutorial) { tutorial->close(); }));
    }

    void forcedShowOffersUntickingTheChoice()
    {
        TempHome home;
        // Timeout and FTPServer are given recognisable values so that the checks at the end can
        // tell whether the window's write to the same settings left them alone.
        TSettings settings = LoadSettings();
        settings.DontShowTutorial = true;
        settings.Timeout = 2500;
        settings.FTPServer = QStringLiteral("ftp.studio.example");
        SaveSettings(settings);

        // Forcing brings the window up although the choice is already stored as true; the click
        // then unticks the box.
        const bool shown = RunShowTutorial(true, [](TfrmTutorial *tutorial) {
            QVERIFY(Box(tutorial)->isChecked());
            QTest::mouseClick(Box(tutorial), Qt::LeftButton);
            QTest::keyClick(tutorial,
                            Qt::Key_Escape); // closing by Escape writes the final state too
        });

        QVERIFY(shown);
        const TSettings after = LoadSettings();
        QVERIFY(!after.DontShowTutorial);
        QCOMPARE(after.Timeout, 2500); // the other settings kept
        QCOMPARE(after.FTPServer, QStringLiteral("ftp.studio.example"));
        // With the choice withdrawn, an unforced start must show the window again.
        QVERIFY(RunShowTutorial(false, [](TfrmTutorial *tutorial) { tutorial->close(); }));
    }
};

QTEST_MAIN(TstTutorial)
#include "tst_Tutorial.moc"
