#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// Places of a row's named objects, from the row's left and top edges.
struct TRowObjectsLayout {
    int imageX = 0, imageW = 32;
    int titleX = 33, titleW = 150;
    int dueX = 184, dueW = 89;
    int startX = 275, startW = 81;
    int buttonX = 358, buttonW = 30, buttonY = 2, buttonH = 20;
    // The recurrence code, small, under the button.
    int recurringX = 358, recurringW = 30, recurringY = 22, recurringH = 13;
};

// The widths a row's objects need in a given font: a date in the due date's and in the start
// date's font (bold and italic, the widest they are drawn), and the "..." button.
struct TRowTextWidths {
    int due = 89;
    int start = 81;
    int button = 30;
    static TRowTextWidths Measure(const QFont &rowFont);
};

// The layout of the row objects for a row `rowWidth` wide: the button at the right edge with the
// recurrence code under it, the start date and the due date before it at their measured widths,
// and the title from after the square up to the due date (at least kMinTitleWidth). A row too
// narrow for all of them drops the start date (width 0).
TRowObjectsLayout ResizeText2Width(int rowWidth, const TRowTextWidths &widths);

// Paints a task row from the model's roles (no widget per row) and tells which object a point hits.
class TTaskRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTaskRowDelegate)

public:
    explicit TTaskRowDelegate(QObject *parent = nullptr);

    static constexpr int kItemHeight = 36;
    static constexpr int kGap = 6;
    static constexpr int kMinTitleWidth = 40;

    // Lays the objects out for rows `rowWidth` wide drawn in `font` (the view calls it whenever
    // its viewport or its font changes).
    void UpdateObjects(int rowWidth, const QFont &font);
    const TRowObjectsLayout &Layout() const { return m_layout; }

    // "Image", "Title", "DueDate", "StartDate", "Button", "Recurring" or empty, for a point of an
    // item whose rectangle is `itemRect`.
    QString ObjectAt(const QRect &itemRect, const QPoint &pos) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TRowObjectsLayout m_layout;
};

// Fonts of the row objects, from the row's font: the due date at 11/12 and the start date at
// 10/12 of its size, the recurrence code at 3/4.
QFont RowObjectFont(const QFont &rowFont, qreal scale, bool bold, bool italic, bool strikeOut);
