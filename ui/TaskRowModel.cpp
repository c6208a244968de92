/*
 * Holds the task rows and presents either all of them or those that match the search text. While a
 * search is set, shown row numbers are looked up in m_shown to reach m_rows; otherwise the two
 * numberings are the same. Changes to rows or search run Refilter() inside a model reset, so views
 * do not see a half-built list.
 */
#include "ui/TaskRowModel.h"

#include <QColor>

TTaskRowModel::TTaskRowModel(QObject *parent) : QAbstractListModel(parent) {}

int TTaskRowModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children.
    if (parent.isValid())
        return 0;
    return m_search.isEmpty() ? int(m_rows.size()) : int(m_shown.size());
}

const TTaskRow &TTaskRowModel::Row(int r) const
{
    // Does no range check. With m_shown holding 2 and 5, shown row 1 is m_rows[5].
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
    case Qt::ToolTipRole:
    case SyncMarkRole: return row.SyncMark.isEmpty() ? QVariant() : QVariant(row.SyncMark);
    default: return {};
    }
}

void TTaskRowModel::SetRows(std::vector<TTaskRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Refilter() compares only the number of texts, so without this a new set of equal size would
    // be searched by the old rows' texts.
    m_folded.clear();
    Refilter();
    endResetModel();
}

void TTaskRowModel::SetSyncMarks(const QHash<qint64, QString> &marks)
{
    bool changed = false;
    // Rows hidden by the search are marked too, so they are right when it is cleared. A task
    // absent from the hash gets an empty mark, which removes its old one.
    for (TTaskRow &row : m_rows) {
        QString mark = marks.value(row.TaskID);
        if (mark != row.SyncMark) {
            row.SyncMark = std::move(mark);
            changed = true;
        }
    }
    if (changed && rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {SyncMarkRole, Qt::ToolTipRole});
}

void TTaskRowModel::SetSearchText(const QString &text)
{
    // Equal text must not cause a reset, which would cost the view its selection.
    if (text == m_search)
        return;
    beginResetModel();
    m_search = text;
    Refilter();
    endResetModel();
}

QString TTaskRowModel::FoldForSearch(const QString &text)
{
    // Plain ASCII has no accents to strip, so it skips the decomposition.
    bool plain = true;
    for (const QChar c : text)
        plain = plain && c.unicode() < 0x80;
    if (plain)
        return text.toCaseFolded();
    // Decomposition splits "ì" into "i" and a combining accent, which the loop then drops:
    // "Lunedì" ends as "lunedi".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            folded.append(c);
    return folded.toCaseFolded();
}

void TTaskRowModel::Refilter()
{
    m_shown.clear();
    if (m_search.isEmpty())
        return;
    if (m_folded.size() != m_rows.size()) {
        m_folded.clear();
        m_folded.reserve(m_rows.size());
        // One text per row; the separator cannot be typed into the search box's one line.
        for (const TTaskRow &row : m_rows)
            m_folded.push_back(
                FoldForSearch(row.Title + u'\n' + row.DueDate + u'\n' + row.StartDate));
    }
    // The search text must be folded exactly as the rows were, or accented input would find
    // nothing.
    const QString search = FoldForSearch(m_search);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_folded[i].contains(search))
            m_shown.push_back(int(i));
}
