#pragma once

#include <QListView>

class QLineEdit;
class TTaskRowModel;
class TTaskRowDelegate;

// The task list: rows painted by a delegate from a row model, with the list's own search box
// above the rows (a child of the list) that narrows them as the user types.
class TTaskListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTaskListView)

public:
    explicit TTaskListView(QWidget *parent = nullptr);

    TTaskRowModel *Rows() const { return m_model; }
    TTaskRowDelegate *Delegate() const { return m_delegate; }
    QLineEdit *SearchBox() const { return m_search; }

    // The selected row, -1 when none.
    int SelectedRow() const;
    void SelectRow(int row);

signals:
    void UpdateObjects(); // the row objects were laid out again

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TTaskRowModel *m_model;
    TTaskRowDelegate *m_delegate;
    QLineEdit *m_search;
};
