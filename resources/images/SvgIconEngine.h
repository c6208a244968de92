#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QIconEngine>
#include <QPixmap>

// Draws one SVG picture at whatever size is asked for, so icons stay sharp at any scale. Glyphs
// drawn in "currentColor" take the application palette's button text colour at paint time, so
// they follow a switch between light and dark palettes.
class TSvgIconEngine final : public QIconEngine
{
public:
    explicit TSvgIconEngine(const QByteArray &svg);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;

    // The colour a glyph is drawn in for this mode under the current application palette.
    static QColor GlyphColor(QIcon::Mode mode);

private:
    QByteArray Tinted(QIcon::Mode mode) const;
    QSizeF FittedSize(const QSizeF &box) const;

    QByteArray m_svg;
    QSizeF m_defaultSize;
    bool m_tinted = false;
    QHash<QString, QPixmap> m_cache; // rows of a list paint the same few pixmaps over and over
};
