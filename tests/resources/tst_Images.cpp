// The image lists: every picture present and sized as the window expects, squares in the status
// colours, glyphs in the palette's colours.
#include "resources/images/ImageResources.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QtTest>

// Lets a TImageList travel in a QVariant, which the "list" column and its QFETCH need. The macro
// belongs at global scope, ahead of the first template that uses the type.
Q_DECLARE_METATYPE(TImageList)

namespace {

// The colour of the most opaque pixel: the glyph's own stroke colour.
QColor StrokeColour(const QImage &image)
{
    // Starts at alpha 0, so a wholly transparent image comes back as transparent. Its rgb() is
    // then black, which matches none of the colours the tests expect, and a blank picture fails.
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Strictly greater, so among equally opaque pixels the first in row order wins, and
            // the half-transparent pixels of smoothed edges lose to the body of the stroke.
            if (c.alpha() > best.alpha())
                best = c;
        }
    return best;
}

} // namespace

class TstImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsHoldTheirPictures_data()
    {
        // The counts are exact, not minimums: a picture added to a list needs its row changed here
        // as well.
        QTest::addColumn<TImageList>("list");
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        QTest::newRow("imglistSquares") << TImageList::Squares << 6 << QSize(64, 64);
        QTest::newRow("imglstTab") << TImageList::Tab << 3 << QSize(512, 512);
        QTest::newRow("imglstMenu") << TImageList::Menu << 12 << QSize(512, 512);
        QTest::newRow("imglistNetIcons") << TImageList::NetIcons << 7 << QSize(512, 512);
        QTest::newRow("imglstPopup") << TImageList::Popup << 6 << QSize(512, 512);
    }

    void listsHoldTheirPictures()
    {
        QFETCH(TImageList, list);
        QFETCH(int, count);
        QFETCH(QSize, size);
        QCOMPARE(ImageCount(list), count);
        for (int i = 0; i < count; ++i) {
            const QString path = ImagePath(list, i);
            QSvgRenderer svg(path);
            QVERIFY2(svg.isValid(), qPrintable(path));
            // The two net pictures are twice as wide as high.
            const bool wide = list == TImageList::NetIcons && i < 2;
            QCOMPARE(svg.defaultSize(), wide ? QSize(1024, 512) : size);
            QVERIFY(!ImageIcon(list, i).isNull());
            // Squares carry their own status colours instead of the slate;
            // squaresShowTheStatusColours checks those.
            if (list == TImageList::Squares)
                continue;
            // Drawn without our icon engine (a plain QIcon of the file), a glyph still reads on
            // light and dark backgrounds: mid slate, not black.
            QImage plain(64, 64, QImage::Format_ARGB32);
            // A new QImage holds undefined pixels, and leftovers of high alpha would mislead
            // StrokeColour.
            plain.fill(Qt::transparent);
            QPainter painter(&plain);
            svg.render(&painter);
            painter.end();
            // rgb() drops the alpha, so just the hue is compared and a slightly translucent stroke
            // still passes.
            QCOMPARE(StrokeColour(plain).rgb(), QColor(0x7A, 0x87, 0x94).rgb());
        }
        // Valid indexes run from 0 to count - 1. One past the end and -1 must give an empty path,
        // and the index past the end a null icon.
        QVERIFY(ImagePath(list, count).isEmpty());
        QVERIFY(ImagePath(list, -1).isEmpty());
        QVERIFY(ImageIcon(list, count).isNull());
    }

    void logoAndTutorialPictures()
    {
        QVERIFY(QSvgRenderer(LogoPath()).isValid());
        QVERIFY(!LogoIcon().isNull());
        for (const char *language : {"it", "en"}) {
            const QStringList pages = TutorialPicturePaths(QLatin1String(language));
            QCOMPARE(pages.size(), 4);
            for (const QString &page : pages)
                QVERIFY2(QImage(page).size() == QSize(768, 512), qPrintable(page));
        }
    }

    void squaresShowTheStatusColours()
    {
        // Listed by picture index as alpha, red, green, blue: 0xFF1E90FF is opaque with red 1E,
        // green 90 and blue FF. The comparison uses rgba(), so the sampled pixel must be fully
        // opaque too.
        const QRgb colours[] = {0xFF808080, 0xFF1E90FF, 0xFFFFFF00,
                                0xFFFFA500, 0xFFFF0000, 0xFF32CD32};
        for (int i = 0; i < 6; ++i) {
            const QImage image = ImageIcon(TImageList::Squares, i).pixmap(QSize(64, 64)).toImage();
            QCOMPARE(image.pixelColor(32, 40).rgba(), colours[i]);
        }
    }

    void glyphsFollowThePalette_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("disabled");
        QTest::newRow("light") << QColor(0x20, 0x20, 0x20) << QColor(0x90, 0x90, 0x90);
        QTest::newRow("dark") << QColor(0xEE, 0xEE, 0xEE) << QColor(0x60, 0x60, 0x60);
    }

    void glyphsFollowThePalette()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, disabled);
        const QPalette saved = QGuiApplication::palette();
        QPalette palette = saved;
        palette.setColor(QPalette::Active, QPalette::ButtonText, text);
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
        QGuiApplication::setPalette(palette);
        // A failed QCOMPARE returns from the function at once; the guard still puts the
        // application's palette back for the tests that follow.
        auto restore = qScopeGuard([&] { QGuiApplication::setPalette(saved); });

        const QIcon plus = ImageIcon(TImageList::Menu, 0);
        QCOMPARE(StrokeColour(plus.pixmap(QSize(48, 48)).toImage()).rgb(), text.rgb());
        // Same icon object and same size as the line before, so the mode alone has to change the
        // colour; a pixmap reused from the normal mode would fail.
        QCOMPARE(StrokeColour(plus.pixmap(QSize(48, 48), QIcon::Disabled).toImage()).rgb(),
                 disabled.rgb());
        // Sharp at any size: drawn at the size asked for, not scaled from a small bitmap.
        QCOMPARE(plus.pixmap(QSize(256, 256)).size(), QSize(256, 256));
    }
};

// Pixmaps, icons and the palette need a GUI application, which the guiless main would not create.
QTEST_MAIN(TstImages)
#include "tst_Images.moc"
