/*
 * Shows the task rows with a search box above them and turns a downward drag past the top into a
 * refresh. Search text goes straight from the box to the model, which filters itself. Changes of
 * size or font pass through LayOutRowObjects(), which has the delegate measure again before the
 * rows are repainted. Mouse drags arrive in viewportEvent() and touch flicks in event(); both feed
 * m_pull, whose changes repaint the viewport so that paintEvent() can draw the band.
 */
#include "ui/TaskListView.h"

#include "ui/ImageLists.h"
#include "ui/PullRefresh.h"
#include "ui/TaskRowDelegate.h"
#include "ui/TaskRowModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScroller>

namespace {
constexpr int kSearchHeight = 30;
}

TTaskListView::TTaskListView(QWidget *parent)
    : QListView(parent), m_model(new TTaskRowModel(this)), m_delegate(new TTaskRowDelegate(this)),
      m_search(new QLineEdit(this)), m_pull(new TPullRefresh(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true); // rows are never measured one by one
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The top margin reserves a strip outside the viewport for the search box, so scrolled rows
    // never run under it; resizeEvent() places the box there.
    setViewportMargins(0, kSearchHeight, 0, 0);
    m_search->setObjectName(QStringLiteral("SearchBox"));
    m_search->setClearButtonEnabled(true);
    m_search->setPlaceholderText(QStringLiteral("search"));
    connect(m_search, &QLineEdit::textChanged, m_model, &TTaskRowModel::SetSearchText);
    connect(m_pull, &TPullRefresh::Changed, viewport(), qOverload<>(&QWidget::update));
    // Touch screens flick the rows; their overshoot past the top is a pull (see event()).
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
}

int TTaskListView::SelectedRow() const
{
    const QModelIndex current = currentIndex();
    // The current index can stay valid after its selection is cleared, so both are checked.
    if (!current.isValid() || !selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

void TTaskListView::SelectRow(int row)
{
    // Rows are counted as shown under the present search text; a number out of range leaves the
    // selection alone.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row);
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void TTaskListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // The box goes inside the border: with a frame 1 wide, a list 300 wide gives it x = 1 and a
    // width of 298.
    const QRect frame = frameRect().adjusted(frameWidth(), frameWidth(), -frameWidth(),
                                             -frameWidth());
    m_search->setGeometry(frame.left(), frame.top(), frame.width(), kSearchHeight);
    LayOutRowObjects();
}

void TTaskListView::LayOutRowObjects()
{
    // The rows are as wide as the viewport, which narrows when the scroll bar appears.
    m_delegate->UpdateObjects(viewport()->width(), font());
    viewport()->update();
    emit UpdateObjects();
}

bool TTaskListView::AtTop() const
{
    // A list too short to scroll has equal minimum and maximum, so it counts as being at the top.
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

bool TTaskListView::event(QEvent *event)
{
    // The object widths were measured in the old font.
    if (event->type() == QEvent::FontChange)
        LayOutRowObjects();
    if (event->type() == QEvent::Scroll) {
        // A touch flick: past the top, the rows overshoot downwards.
        const auto *scroll = static_cast<QScrollEvent *>(event);
        if (scroll->scrollState() == QScrollEvent::ScrollFinished)
            m_pull->Release();
        else if (AtTop())
            m_pull->Pull(-scroll->overshootDistance().y());
    }
    return QListView::event(event);
}

bool TTaskListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize: {
        const bool handled = QListView::viewportEvent(event);
        // The viewport can change width while the list itself does not, so resizeEvent() alone
        // would leave the columns stale.
        LayOutRowObjects();
        return handled;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Whether a drag may pull is settled at the press: one begun further down stays an
        // ordinary drag even if it reaches the top.
        m_dragFromTop = mouse->button() == Qt::LeftButton && AtTop();
        m_pulling = false;
        m_pressY = mouse->position().y();
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_dragFromTop || !(mouse->buttons() & Qt::LeftButton))
            break;
        const qreal dy = mouse->position().y() - m_pressY;
        // Once started, a pull lasts until the release, even if the pointer moves back up. With a
        // start distance of 10 and a press at y = 100, a move to 106 goes to the list, 112 pulls
        // by 12, and 104 then pulls by 4.
        if (!m_pulling && dy >= QApplication::startDragDistance())
            m_pulling = true;
        if (m_pulling) {
            m_pull->Pull(dy);
            return true; // the drag pulls the list; it selects nothing
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // The drag state is cleared before Release(), so whatever that sets off finds the drag
        // already over.
        const bool pulling = m_pulling;
        m_dragFromTop = m_pulling = false;
        if (pulling) {
            m_pull->Release();
            return true;
        }
        break;
    }
    default: break;
    }
    return QListView::viewportEvent(event);
}

void TTaskListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (m_pull->Pulled() <= 0 && !m_pull->Refreshing())
        return;
    // The pull indicator: a band at the top of the rows that grows with the pull; its arrows turn
    // to the highlight colour once a release will refresh, and stay while the refresh runs.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the threshold gives a band 14 high, still without arrows, which need 16; the full
    // threshold gives 28, and pulling further adds nothing. The least pull still shows 2 pixels.
    const int height = m_pull->Refreshing()
        ? 28
        : int(qMin<qreal>(m_pull->Pulled(), TPullRefresh::kThreshold) * 28
              / TPullRefresh::kThreshold);
    const QRect band(0, 0, viewport()->width(), qMax(height, 2));
    QColor fill = palette().color(m_pull->Armed() || m_pull->Refreshing() ? QPalette::Highlight
                                                                          : QPalette::Mid);
    fill.setAlpha(160);
    painter.fillRect(band, fill);
    if (height >= 16) {
        const QIcon arrows = ImageListIcon("imglstMenu:2");
        const QRect iconRect(band.center().x() - 10, band.center().y() - 10, 20, 20);
        arrows.paint(&painter, iconRect, Qt::AlignCenter,
                     m_pull->Armed() || m_pull->Refreshing() ? QIcon::Selected : QIcon::Normal);
    }
}
