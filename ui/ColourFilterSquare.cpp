/*
 * Paints a small square showing the current colour filter and emits clicked() for a mouse click or
 * key press; it never changes the filter itself, which the owner does through SetFilter.
 */
#include "ui/ColourFilterSquare.h"

#include "ui/ImageLists.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kOutline = 2;
}

TColourFilterSquare::TColourFilterSquare(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab alone, so a mouse click does not bring up the dotted frame.
    setFocusPolicy(Qt::TabFocus);
}

void TColourFilterSquare::SetFilter(int filter)
{
    m_filter = filter;
    update();
}

QColor TColourFilterSquare::FillColour() const
{
    return m_filter < 0 ? QColor(Qt::transparent) : StatusColour(m_filter);
}

QColor TColourFilterSquare::OutlineColour() const
{
    return m_filter < 0 ? QColor::fromRgba(0xFF808080) : QColor(Qt::white);
}

void TColourFilterSquare::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A pen is centred on its path, so the rectangle is inset by half the outline: in a 20 pixel
    // square it runs from 1 to 19 and the 2 pixel stroke stays inside.
    const QRectF r = QRectF(rect()).adjusted(kOutline / 2.0, kOutline / 2.0, -kOutline / 2.0,
                                             -kOutline / 2.0);
    painter.setPen(QPen(OutlineColour(), kOutline));
    painter.setBrush(m_filter < 0 ? QBrush(Qt::NoBrush) : QBrush(FillColour()));
    painter.drawRect(r);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void TColourFilterSquare::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: emit clicked(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void TColourFilterSquare::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the square cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
