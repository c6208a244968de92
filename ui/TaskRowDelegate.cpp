/*
 * Lays out and paints a task row and finds which of its objects a point hits. Measured text widths
 * and the row width go into ResizeText2Width(), and the resulting columns are kept in m_layout.
 * Painting, hit testing and the size hint all read that one layout, so they agree on the columns
 * as long as UpdateObjects() runs after each change of width or font. The contents, colour and
 * font flags of a row come from the model's roles at paint time.
 */
#include "ui/TaskRowDelegate.h"

#include "ui/ImageLists.h"
#include "ui/TaskRowModel.h"

#include "dates/StringHelper.h"

#include <QApplication>
#include <QDate>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace {
// With a 12 point row font the due date is drawn at 11 points, the start date at 10 and the
// recurrence code at 9.
constexpr qreal kDueScale = 11.0 / 12.0;
constexpr qreal kStartScale = 10.0 / 12.0;
constexpr qreal kRecurringScale = 0.75;
} // namespace

QFont RowObjectFont(const QFont &rowFont, qreal scale, bool bold, bool italic, bool strikeOut)
{
    QFont f = rowFont;
    // A QFont has its size either in points or in pixels, and the other getter returns -1, so the
    // unit in use is the one scaled. Pixel sizes are whole numbers: 13 at 0.75 is 9.75 and becomes
    // 10. The floor of 1 keeps a tiny font valid.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * scale);
    else if (f.pixelSize() > 0)
        f.setPixelSize(qMax(1, qRound(f.pixelSize() * scale)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setStrikeOut(strikeOut);
    return f;
}

TRowTextWidths TRowTextWidths::Measure(const QFont &rowFont)
{
    // A date of the widest digits in the user's date form; dates are drawn bold at most.
    const QString sample = DateToText(QDate(2000, 12, 28))
                               .replace(QRegularExpression(QStringLiteral("\\d")),
                                        QStringLiteral("0"));
    TRowTextWidths w;
    // Measuring in bold italic whatever the rows' own flags gives all rows the same columns, and a
    // row that turns bold does not shift them.
    w.due = QFontMetrics(RowObjectFont(rowFont, kDueScale, true, true, false))
                .horizontalAdvance(sample);
    w.start = QFontMetrics(RowObjectFont(rowFont, kStartScale, true, true, false))
                  .horizontalAdvance(sample);
    // The button also holds the recurrence code under it ("12m", "365d").
    const int code = QFontMetrics(RowObjectFont(rowFont, kRecurringScale, false, false, false))
                         .horizontalAdvance(QStringLiteral("365d"));
    // The widest need wins: a code 28 wide asks for 32, dots 9 wide ask for 17, so the button gets
    // 32. It is never narrower than 30.
    w.button = std::max(
        {30, code + 4, QFontMetrics(rowFont).horizontalAdvance(QStringLiteral("...")) + 8});
    return w;
}

// Fixes the widths from the right-hand objects first, gives the title what is left, then places
// everything from left to right. For a row of 387 with widths 89, 81 and 30, the dates take 95 and
// 87 with their gaps, the title gets 387 - 257 = 130, the due date starts at 169, the start date
// at 264 and the button at 357, ending at 387.
TRowObjectsLayout ResizeText2Width(int rowWidth, const TRowTextWidths &widths)
{
    constexpr int gap = TTaskRowDelegate::kGap;
    TRowObjectsLayout l;
    l.buttonW = widths.button;
    l.startW = widths.start + gap;
    l.dueW = widths.due + gap;
    // Reads the layout by reference, so the second call sees a start date that was dropped in
    // between. At a row width of 280 the first call gives 23, below the minimum of 40; without the
    // start date the title gets 110.
    const auto titleRoom = [&] {
        return rowWidth - (l.titleX + gap + l.dueW + l.startW + gap + l.buttonW);
    };
    // Too narrow for every object: the start date gives way first (the popup still shows it).
    if (titleRoom() < TTaskRowDelegate::kMinTitleWidth)
        l.startW = 0;
    // The minimum holds even when the row has no room for it, and the button then passes the right
    // edge: a row of 200 leaves 30 for the title, which still takes 40, so the button ends at 210.
    l.titleW = std::max(TTaskRowDelegate::kMinTitleWidth, titleRoom());
    l.dueX = l.titleX + l.titleW + gap;
    l.startX = l.dueX + l.dueW;
    l.buttonX = l.startX + l.startW + gap;
    l.recurringX = l.buttonX;
    l.recurringW = l.buttonW;
    return l;
}

TTaskRowDelegate::TTaskRowDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    // A provisional width, so that the layout matches the application font until the view passes
    // its own width and font.
    UpdateObjects(387, QApplication::font());
}

void TTaskRowDelegate::UpdateObjects(int rowWidth, const QFont &font)
{
    m_layout = ResizeText2Width(rowWidth, TRowTextWidths::Measure(font));
}

QSize TTaskRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The view uses uniform item sizes, so one hint serves all rows; it depends on the layout and
    // not on the index.
    return {m_layout.buttonX + m_layout.buttonW, kItemHeight};
}

// Goes by position alone: the recurrence area is reported even for a row without a code. Points in
// the gaps between columns give an empty name.
QString TTaskRowDelegate::ObjectAt(const QRect &itemRect, const QPoint &pos) const
{
    if (!itemRect.contains(pos))
        return {};
    const int x = pos.x() - itemRect.left();
    const int y = pos.y() - itemRect.top();
    // The right edge is excluded, so a start date dropped to width 0 can never be hit.
    const auto within = [x](int left, int width) { return x >= left && x < left + width; };
    // Button and recurrence code share a column and are told apart by height: with recurringY at
    // 22, y = 21 is the button and y = 22 the code.
    if (within(m_layout.buttonX, m_layout.buttonW))
        return y < m_layout.recurringY ? QStringLiteral("Button") : QStringLiteral("Recurring");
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

void TTaskRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The style draws only the background with its selection and hover look; the row's texts
    // follow in their own columns.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const QRect r = option.rect;
    // Centres an object vertically: one 32 high in a row of 36 starts 2 below the top.
    const auto objectRect = [&r](int x, int w, int h) {
        return QRect(r.left() + x, r.top() + (r.height() - h) / 2, w, h);
    };
    const bool selected = option.state & QStyle::State_Selected;
    // The view's painter goes on to other rows, so the pens, brushes and fonts set below must be
    // undone by the restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // Image: the coloured square, top-aligned. A colour index outside the six has no square of
    // its own: a dashed outline shows it, never the gray of a completed task.
    const int imageIndex = index.data(TTaskRowModel::ImageIndexRole).toInt();
    const QRect imageRect(r.left() + m_layout.imageX, r.top() + 2, 32, 32);
    const QIcon square = ImageListIcon(QStringLiteral("imglistSquares:%1").arg(imageIndex));
    if (imageIndex >= 0 && imageIndex <= 5 && !square.isNull()) {
        square.paint(painter, imageRect.adjusted(4, 4, -4, -4));
    } else if (imageIndex >= 0 && imageIndex <= 5) {
        painter->fillRect(imageRect.adjusted(6, 6, -6, -6), StatusColour(imageIndex));
    } else {
        QPen dashed(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 2,
                    Qt::DashLine);
        painter->setPen(dashed);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(imageRect.adjusted(7, 7, -7, -7)), 3, 3);
    }

    // A task the last calendar sync left out of step: a red "!" badge on the square's corner
    // (the reason is the row's tooltip).
    if (!index.data(TTaskRowModel::SyncMarkRole).toString().isEmpty()) {
        // QRect's right() and bottom() are the last pixels inside, so starting 13 before them
        // makes the badge of 14 end flush with the corner.
        const QRect badge(imageRect.right() - 13, imageRect.bottom() - 13, 14, 14);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xC6, 0x28, 0x28));
        painter->drawEllipse(badge);
        QFont f = option.font;
        f.setBold(true);
        f.setPixelSize(11);
        painter->setFont(f);
        painter->setPen(Qt::white);
        painter->drawText(badge, Qt::AlignCenter, QStringLiteral("!"));
    }

    // On the selected row every text takes the highlighted-text colour; bold, italic and
    // strike-out still mark the row's state.
    const QColor colour = selected ? option.palette.color(QPalette::HighlightedText)
                                   : index.data(TTaskRowModel::ColourRole).value<QColor>();
    const bool bold = index.data(TTaskRowModel::BoldRole).toBool();
    const bool italic = index.data(TTaskRowModel::ItalicRole).toBool();
    const bool strike = index.data(TTaskRowModel::StrikeOutRole).toBool();
    const auto drawText = [&](const QRect &rect, const QString &text, const QFont &f,
                              Qt::Alignment align) {
        painter->setFont(f);
        // Text too long for its column is cut with an ellipsis, so it does not run into the next
        // object.
        const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, rect.width());
        painter->drawText(rect, int(align | Qt::AlignVCenter), shown);
    };
    // The dashed outline or the badge may have left another pen, so the colour is set again before
    // the three texts.
    painter->setPen(colour);
    drawText(objectRect(m_layout.titleX, m_layout.titleW, 32),
             index.data(TTaskRowModel::TitleRole).toString(),
             RowObjectFont(option.font, 1.0, bold, italic, strike), Qt::AlignLeading);
    drawText(objectRect(m_layout.dueX, m_layout.dueW, 32),
             index.data(TTaskRowModel::DueDateRole).toString(),
             RowObjectFont(option.font, kDueScale, bold, italic, strike), Qt::AlignHCenter);
    drawText(objectRect(m_layout.startX, m_layout.startW, 32),
             index.data(TTaskRowModel::StartDateRole).toString(),
             RowObjectFont(option.font, kStartScale, bold, true, strike), Qt::AlignHCenter);

    // Button: the "..." text button, at the top of its column.
    const QRect buttonRect(r.left() + m_layout.buttonX, r.top() + m_layout.buttonY,
                           m_layout.buttonW, m_layout.buttonH);
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->setBrush(option.palette.color(QPalette::Button));
    // The half-pixel offsets put the one-pixel outline on pixel centres, which keeps it sharp
    // under antialiasing.
    painter->drawRoundedRect(QRectF(buttonRect).adjusted(1.5, 0.5, -1.5, -0.5), 3, 3);
    painter->setPen(option.palette.color(QPalette::ButtonText));
    painter->setFont(option.font);
    painter->drawText(buttonRect, Qt::AlignCenter, QStringLiteral("..."));

    // Recurring: the recurrence code, small, under the button.
    const QString recurring = index.data(TTaskRowModel::RecurringRole).toString();
    if (!recurring.isEmpty()) {
        // The code ignores the row's own colour, so an overdue or dimmed row keeps it in the
        // normal text colour.
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        drawText(QRect(r.left() + m_layout.recurringX, r.top() + m_layout.recurringY,
                       m_layout.recurringW, m_layout.recurringH),
                 recurring, RowObjectFont(option.font, kRecurringScale, false, false, false),
                 Qt::AlignHCenter);
    }
    painter->restore();
}
