#include "ui/TaskRowModel.h"

#include <QColor>

TTaskRowModel::TTaskRowModel(QObject *parent) : QAbstractListModel(parent) {}

int TTaskRowModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_search.isEmpty() ? int(m_rows.size()) : int(m_shown.size());
}

const TTaskRow &TTaskRowModel::Row(int r) const
{
    return m_search.isEmpty() ? m_rows[size_t(r)] : m_rows[size_t(m_shown[size_t(r)])];
}

int TTaskRowModel::Tag(int r) const
{
    return r >= 0 && r < rowCount() ? Row(r).Tag : 0;
}

QVariant TTaskRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TTaskRow &row = Row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return row.Title;
    case TagRole: return row.Tag;
    case ImageIndexRole: return row.ImageIndex;
    case DueDateRole: return row.DueDate;
    case StartDateRole: return row.StartDate;
    case RecurringRole: return row.Recurring;
    case ColourRole: return QColor::fromRgba(row.Colour);
    case BoldRole: return row.Bold;
    case ItalicRole: return row.Italic;
    case StrikeOutRole: return row.StrikeOut;
    default: return {};
    }
}

void TTaskRowModel::SetRows(std::vector<TTaskRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    Refilter();
    endResetModel();
}

void TTaskRowModel::SetSearchText(const QString &text)
{
    if (text == m_search)
        return;
    beginResetModel();
    m_search = text;
    Refilter();
    endResetModel();
}

void TTaskRowModel::Refilter()
{
    m_shown.clear();
    if (m_search.isEmpty())
        return;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const TTaskRow &row = m_rows[i];
        if (row.Title.contains(m_search, Qt::CaseInsensitive)
            || row.DueDate.contains(m_search, Qt::CaseInsensitive)
            || row.StartDate.contains(m_search, Qt::CaseInsensitive))
            m_shown.push_back(int(i));
    }
}
