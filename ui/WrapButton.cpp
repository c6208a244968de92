/*
 * Paints a push button with a wrapping label: the style draws the frame without text or icon, then
 * both are placed by hand in the contents area.
 */
#include "ui/WrapButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

TWrapButton::TWrapButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

void TWrapButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Both are saved before the option is emptied, since they are drawn later.
    const QString text = option.text;
    const QIcon icon = option.icon;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option); // the frame alone

    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (!icon.isNull()) {
        const QSize size = iconSize();
        const QRect iconRect(area.left() + margin / 2, area.center().y() - size.height() / 2,
                             size.width(), size.height());
        icon.paint(&painter, iconRect, Qt::AlignCenter,
                   isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // The text gets what the icon leaves: with the area at 10, a margin of 6 and an icon 16
        // wide, the icon covers 13 to 28 and the text starts at 31.
        area.setLeft(iconRect.right() + margin / 2);
    }
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, option.palette, isEnabled(),
                         text, QPalette::ButtonText);
}
