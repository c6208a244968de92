#include "ui/TaskRowDelegate.h"

#include "ui/ImageLists.h"
#include "ui/TaskRowModel.h"

#include <QApplication>
#include <QPainter>

TRowObjectsLayout ResizeText2Width(int listWidth, const TRowObjectsLayout &current)
{
    TRowObjectsLayout l = current;
    const int x = listWidth - (l.dueW + l.startW + l.buttonW) - 20;
    if (x > 50)
        l.titleW = x;
    l.dueX = l.titleW + 20;
    l.startX = l.titleW + l.dueW;
    l.buttonX = l.titleW + l.dueW + l.startW;
    l.recurringX = l.titleW + l.dueW + l.startW + l.buttonW + 30;
    return l;
}

TTaskRowDelegate::TTaskRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize TTaskRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {m_layout.recurringX + m_layout.recurringW, kItemHeight};
}

QString TTaskRowDelegate::ObjectAt(const QRect &itemRect, const QPoint &pos) const
{
    if (!itemRect.contains(pos))
        return {};
    const int x = pos.x() - itemRect.left();
    const int y = pos.y() - itemRect.top();
    const auto within = [x](int left, int width) { return x >= left && x < left + width; };
    // Later objects lie on top of earlier ones where they overlap.
    if (within(m_layout.recurringX, m_layout.recurringW))
        return QStringLiteral("Recurring");
    if (within(m_layout.buttonX, m_layout.buttonW))
        return QStringLiteral("Button");
    if (within(m_layout.startX, m_layout.startW))
        return QStringLiteral("StartDate");
    if (within(m_layout.dueX, m_layout.dueW))
        return QStringLiteral("DueDate");
    if (within(m_layout.titleX, m_layout.titleW))
        return QStringLiteral("Title");
    if (within(m_layout.imageX, m_layout.imageW) && y < 32)
        return QStringLiteral("Image");
    return {};
}

void TTaskRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const QRect r = option.rect;
    const auto objectRect = [&r](int x, int w, int h) {
        return QRect(r.left() + x, r.top() + (r.height() - h) / 2, w, h);
    };
    painter->save();

    // Image: the coloured square, top-aligned.
    const int imageIndex = index.data(TTaskRowModel::ImageIndexRole).toInt();
    const QRect imageRect(r.left() + m_layout.imageX, r.top() + 2, 32, 32);
    const QIcon square = ImageListIcon(QStringLiteral("imglistSquares:%1").arg(imageIndex));
    if (!square.isNull())
        square.paint(painter, imageRect.adjusted(4, 4, -4, -4));
    else
        painter->fillRect(imageRect.adjusted(6, 6, -6, -6), StatusColour(imageIndex));

    QColor colour = index.data(TTaskRowModel::ColourRole).value<QColor>();
    if ((option.state & QStyle::State_Selected) && colour == option.palette.color(QPalette::Text))
        colour = option.palette.color(QPalette::HighlightedText);
    const bool bold = index.data(TTaskRowModel::BoldRole).toBool();
    const bool italic = index.data(TTaskRowModel::ItalicRole).toBool();
    const bool strike = index.data(TTaskRowModel::StrikeOutRole).toBool();
    // Sizes are relative to a 12-unit base font: the due date at 11, the start date at 10.
    const auto font = [&](qreal scale, bool isItalic) {
        QFont f = option.font;
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * scale);
        f.setBold(bold);
        f.setItalic(isItalic);
        f.setStrikeOut(strike);
        return f;
    };
    const auto drawText = [&](const QRect &rect, const QString &text, const QFont &f, Qt::Alignment align) {
        painter->setFont(f);
        const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, rect.width());
        painter->drawText(rect, int(align | Qt::AlignVCenter), shown);
    };
    painter->setPen(colour);
    drawText(objectRect(m_layout.titleX, m_layout.titleW, 32), index.data(TTaskRowModel::TitleRole).toString(),
             font(1.0, italic), Qt::AlignLeading);
    drawText(objectRect(m_layout.dueX, m_layout.dueW, 32), index.data(TTaskRowModel::DueDateRole).toString(),
             font(11.0 / 12.0, italic), Qt::AlignHCenter);
    drawText(objectRect(m_layout.startX, m_layout.startW, 32), index.data(TTaskRowModel::StartDateRole).toString(),
             font(10.0 / 12.0, true), Qt::AlignHCenter);

    // Button: the "..." text button.
    const QRect buttonRect = objectRect(m_layout.buttonX, m_layout.buttonW, 24);
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->setBrush(option.palette.color(QPalette::Button));
    painter->drawRoundedRect(buttonRect.adjusted(1, 0, -1, -1), 3, 3);
    painter->setPen(option.palette.color(QPalette::ButtonText));
    painter->setFont(option.font);
    painter->drawText(buttonRect, Qt::AlignCenter, QStringLiteral("..."));

    // Recurring: the recurrence code, top-aligned.
    const QString recurring = index.data(TTaskRowModel::RecurringRole).toString();
    if (!recurring.isEmpty()) {
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(QRect(r.left() + m_layout.recurringX, r.top(), m_layout.recurringW, 16),
                          Qt::AlignHCenter | Qt::AlignTop, recurring);
    }
    painter->restore();
}
