#include "ui/TaskListView.h"

#include "ui/TaskRowDelegate.h"
#include "ui/TaskRowModel.h"

#include <QLineEdit>
#include <QResizeEvent>

namespace {
constexpr int kSearchHeight = 30;
}

TTaskListView::TTaskListView(QWidget *parent)
    : QListView(parent), m_model(new TTaskRowModel(this)), m_delegate(new TTaskRowDelegate(this)),
      m_search(new QLineEdit(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true); // rows are never measured one by one
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, kSearchHeight, 0, 0);
    m_search->setObjectName(QStringLiteral("SearchBox"));
    m_search->setClearButtonEnabled(true);
    m_search->setPlaceholderText(QStringLiteral("search"));
    connect(m_search, &QLineEdit::textChanged, m_model, &TTaskRowModel::SetSearchText);
}

int TTaskListView::SelectedRow() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel()->isSelected(current))
        return -1;
    return current.row();
}

void TTaskListView::SelectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row);
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void TTaskListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    const QRect frame = frameRect().adjusted(frameWidth(), frameWidth(), -frameWidth(), -frameWidth());
    m_search->setGeometry(frame.left(), frame.top(), frame.width(), kSearchHeight);
    m_delegate->UpdateObjects(width());
    viewport()->update();
    emit UpdateObjects();
}
