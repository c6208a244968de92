/*
 * Renders SVG bytes for QIcon, either straight onto a painter or into cached pixmaps. The pixmap
 * calls end in scaledPixmap, which draws through paint on a miss, so both routes share the same
 * tinting and fitting. The source bytes are never changed: the glyph colour is put into a copy at
 * each drawing.
 */
#include "resources/images/SvgIconEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

namespace {
constexpr int kMaxCachedPixmaps = 32;
}

// This renderer only checks the bytes and measures the picture. If they don't parse, m_defaultSize
// stays empty, which is what isNull reports.
TSvgIconEngine::TSvgIconEngine(const QByteArray &svg)
    : m_svg(svg), m_tinted(svg.contains("currentColor"))
{
    QSvgRenderer renderer(m_svg);
    if (renderer.isValid())
        m_defaultSize = renderer.defaultSize();
}

QColor TSvgIconEngine::GlyphColor(QIcon::Mode mode)
{
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
    case QIcon::Disabled: return palette.color(QPalette::Disabled, QPalette::ButtonText);
    case QIcon::Selected: return palette.color(QPalette::Active, QPalette::HighlightedText);
    default: return palette.color(QPalette::Active, QPalette::ButtonText);
    }
}

QByteArray TSvgIconEngine::Tinted(QIcon::Mode mode) const
{
    if (!m_tinted)
        return m_svg;
    QByteArray svg = m_svg;
    return svg.replace("currentColor", GlyphColor(mode).name(QColor::HexRgb).toLatin1());
}

// Keeps the proportions: a 40 x 20 picture in a 16 x 16 box becomes 16 x 8, and paint then centres
// it 4 down.
QSizeF TSvgIconEngine::FittedSize(const QSizeF &box) const
{
    if (m_defaultSize.isEmpty())
        return box;
    return m_defaultSize.scaled(box, Qt::KeepAspectRatio);
}

void TSvgIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                           QIcon::State state)
{
    Q_UNUSED(state)
    QSvgRenderer renderer(Tinted(mode));
    const QSizeF size = FittedSize(rect.size());
    const QRectF target(rect.x() + (rect.width() - size.width()) / 2,
                        rect.y() + (rect.height() - size.height()) / 2, size.width(),
                        size.height());
    renderer.render(painter, target);
}

QPixmap TSvgIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap TSvgIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                                     qreal scale)
{
    // The colour is part of the key, so after a palette change a tinted glyph misses its old
    // pixmap and is drawn anew.
    const QColor color = m_tinted ? GlyphColor(mode) : QColor();
    const QString cacheKey = QStringLiteral("%1x%2@%3/%4/%5")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(scale)
                                 .arg(color.rgba())
                                 .arg(int(mode));
    const auto cached = m_cache.constFind(cacheKey);
    if (cached != m_cache.constEnd())
        return *cached;

    // Size 16 x 16 at scale 1.5 makes 24 x 24 real pixels. The ratio is set only after painting,
    // because paint is given the rectangle in real pixels and a ratio set earlier would enlarge
    // the drawing again.
    QPixmap pm((QSizeF(size) * scale).toSize());
    pm.fill(Qt::transparent);
    {
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), pm.size()), mode, state);
    }
    pm.setDevicePixelRatio(scale);
    // Emptying the whole cache when it is full also drops pixmaps in colours no longer used.
    if (m_cache.size() >= kMaxCachedPixmaps)
        m_cache.clear();
    m_cache.insert(cacheKey, pm);
    return pm;
}

// Reports the fitted size, while pixmap returns the full box with transparent bands around the
// picture.
QSize TSvgIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    Q_UNUSED(mode)
    Q_UNUSED(state)
    return FittedSize(size).toSize();
}

// The copy parses the bytes again and starts with an empty cache.
QIconEngine *TSvgIconEngine::clone() const
{
    return new TSvgIconEngine(m_svg); // QIcon owns what clone returns
}

QString TSvgIconEngine::key() const
{
    return QStringLiteral("tidora-svg");
}

bool TSvgIconEngine::isNull()
{
    return m_defaultSize.isEmpty();
}
