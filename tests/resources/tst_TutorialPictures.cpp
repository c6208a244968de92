// The tutorial's pages are pictures of the real window: the generator draws them in each
// language, and the pictures the program carries are the ones it draws today, so a change of
// the window that leaves them behind fails here.
#include "resources/images/ImageResources.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QtTest>

namespace {

// The share of pixels whose colour differs by more than a rounding. The generator draws the same
// pages pixel for pixel on every run, and a blinking caret stays far below the limit of the
// test, while the smallest real changes are several times over it (one tab fewer: 0.17 % of the
// first page; the list's dates in another form: more).
double ChangedShare(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 changed = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = qMax(qAbs(qRed(p[col]) - qRed(q[col])),
                               qMax(qAbs(qGreen(p[col]) - qGreen(q[col])),
                                    qAbs(qBlue(p[col]) - qBlue(q[col]))));
            changed += d > 8;
        }
    }
    return double(changed) / (double(x.width()) * x.height());
}

} // namespace

class TstTutorialPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void generatorDrawsTheCarriedPictures_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("it") << "it";
        QTest::newRow("en") << "en";
    }

    void generatorDrawsTheCarriedPictures()
    {
        QFETCH(QString, language);
        TempHome home;
        const QString out = home.path() + QStringLiteral("/pages");
        QProcess generator;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        generator.setProcessEnvironment(env);
        generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        generator.start(QStringLiteral(TIDORA_SCREENSHOTS),
                        {QStringLiteral("--tutorial"), out, language});
        QVERIFY(generator.waitForFinished(120000));
        QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
        QCOMPARE(generator.exitCode(), 0);

        const QStringList carried = TutorialPicturePaths(language);
        QCOMPARE(carried.size(), 4);
        QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("1.png"), QStringLiteral("2.png"),
                              QStringLiteral("3.png"), QStringLiteral("4.png")}));
        for (int page = 1; page <= 4; ++page) {
            const QImage drawn(QStringLiteral("%1/%2.png").arg(out).arg(page));
            const QImage shipped(carried.at(page - 1));
            QCOMPARE(drawn.size(), QSize(768, 512));
            QCOMPARE(shipped.size(), drawn.size());
            const double share = ChangedShare(drawn, shipped);
            QVERIFY2(share < 0.0004,
                     qPrintable(QStringLiteral("page %1 of %2: %3% of the picture changed; run "
                                               "scripts/tutorial-pictures.sh")
                                    .arg(page)
                                    .arg(language)
                                    .arg(share * 100, 0, 'f', 2)));
        }
    }
};

QTEST_MAIN(TstTutorialPictures)
#include "tst_TutorialPictures.moc"
