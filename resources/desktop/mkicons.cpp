// Build-time tool: renders the program's SVG icon into the PNG sizes of the hicolor icon theme,
// one file per size: <out-dir>/<size>x<size>/<name>.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Exits with 2 for bad arguments and 1 for an SVG that can't be read or an icon that can't be
// written. The first failure ends the run, and icons already written stay on disk.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: mkicons SVG OUT-DIR NAME SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "mkicons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        // toInt gives 0 for text that is not a number, so the check below catches that as well as
        // zero and negative sizes.
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0)
            return 2;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image it draws on is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString folder = QStringLiteral("%1x%1").arg(size);
        // mkpath also succeeds when the folder exists, so repeated runs overwrite the icons.
        if (!out.mkpath(folder)
            || !image.save(
                out.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png")))) {
            std::fprintf(stderr, "mkicons: cannot write the %d pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}
