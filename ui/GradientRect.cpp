/*
 * Paints the whole widget with a two-colour gradient.
 */
#include "ui/GradientRect.h"

#include <QLinearGradient>
#include <QPainter>

TGradientRect::TGradientRect(QWidget *parent) : QWidget(parent) {}

void TGradientRect::paintEvent(QPaintEvent *)
{
    QLinearGradient gradient(QPointF(1, 0.543744), QPointF(0, 0.456256));
    // Gradient points are fractions of the filled rectangle, so the blend stretches with the
    // widget.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor(0x28, 0x42, 0x5C));
    gradient.setColorAt(1, QColor(0x37, 0x64, 0x82));
    QPainter painter(this);
    painter.fillRect(rect(), gradient);
}
