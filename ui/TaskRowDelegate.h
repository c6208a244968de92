#pragma once

#include <QStyledItemDelegate>

// Places of a row's named objects, from the row's left edge.
struct TRowObjectsLayout {
    int imageX = 0, imageW = 32;
    int titleX = 33, titleW = 150;
    int dueX = 184, dueW = 89;
    int startX = 275, startW = 81;
    int buttonX = 358, buttonW = 30;
    int recurringX = 390, recurringW = 10;
};

// The layout of the row objects for a list `listWidth` wide: the title takes what the dates and
// the button leave, unless that is 50 or less (then it keeps its width); the others follow it.
TRowObjectsLayout ResizeText2Width(int listWidth, const TRowObjectsLayout &current);

// Paints a task row from the model's roles (no widget per row) and tells which object a point hits.
class TTaskRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTaskRowDelegate)

public:
    explicit TTaskRowDelegate(QObject *parent = nullptr);

    static constexpr int kItemHeight = 36;

    // Lays the objects out for the list's width (the view calls it on every resize).
    void UpdateObjects(int listWidth) { m_layout = ResizeText2Width(listWidth, m_layout); }
    const TRowObjectsLayout &Layout() const { return m_layout; }

    // "Image", "Title", "DueDate", "StartDate", "Button", "Recurring" or empty, for a point of an
    // item whose rectangle is `itemRect`.
    QString ObjectAt(const QRect &itemRect, const QPoint &pos) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TRowObjectsLayout m_layout;
};
