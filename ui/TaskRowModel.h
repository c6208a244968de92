#pragma once

#include "ui/TaskRow.h"

#include <QAbstractListModel>
#include <QHash>

#include <vector>

// The rows of the task list, as the last rebuild made them, narrowed by the search text.
class TTaskRowModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTaskRowModel)

public:
    enum Role {
        TagRole = Qt::UserRole + 1,
        ImageIndexRole,
        TitleRole,
        DueDateRole,
        StartDateRole,
        RecurringRole,
        ColourRole, // QColor
        BoldRole,
        ItalicRole,
        StrikeOutRole,
        SyncMarkRole, // also the row's tooltip
    };

    explicit TTaskRowModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces every row (one model reset).
    void SetRows(std::vector<TTaskRow> rows);
    // Gives each row the sync mark of its task (by TaskID; none when not named), in place.
    void SetSyncMarks(const QHash<qint64, QString> &marks);
    // Shows only rows whose title or dates contain the text, ignoring case and accents ("lunedi"
    // finds "Lunedì", "perché" finds "perche"); empty shows all.
    void SetSearchText(const QString &text);
    QString SearchText() const { return m_search; }

    // Row r as shown; r must be below rowCount().
    const TTaskRow &Row(int r) const;
    // The tag of shown row r, 0 when r is out of range.
    int Tag(int r) const;
    // Every row of the last rebuild, search or not.
    int UnfilteredCount() const { return int(m_rows.size()); }

    // The text as the search compares it: case-folded, accents and other combining marks dropped.
    static QString FoldForSearch(const QString &text);

private:
    void Refilter();

    std::vector<TTaskRow> m_rows;
    std::vector<QString> m_folded; // each row's title and dates, folded; made at the first search
    std::vector<int> m_shown;      // indexes into m_rows while a search text is set
    QString m_search;
};
