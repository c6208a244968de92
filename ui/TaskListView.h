#pragma once

#include <QListView>

class QLineEdit;
class TPullRefresh;
class TTaskRowModel;
class TTaskRowDelegate;

// The task list: rows painted by a delegate from a row model, with the list's own search box
// above the rows (a child of the list) that narrows them as the user types. Dragging the rows
// down past the top (left button, touchpad click-drag or touch) is the pull to refresh.
class TTaskListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTaskListView)

public:
    explicit TTaskListView(QWidget *parent = nullptr);

    TTaskRowModel *Rows() const { return m_model; }
    TTaskRowDelegate *Delegate() const { return m_delegate; }
    QLineEdit *SearchBox() const { return m_search; }
    TPullRefresh *PullRefresh() const { return m_pull; }

    // The selected row, -1 when none.
    int SelectedRow() const;
    void SelectRow(int row);

signals:
    void UpdateObjects(); // the row objects were laid out again

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void LayOutRowObjects();
    bool AtTop() const;

    TTaskRowModel *m_model;
    TTaskRowDelegate *m_delegate;
    QLineEdit *m_search;
    TPullRefresh *m_pull;
    // A left-button drag that began with the rows at their top.
    bool m_dragFromTop = false;
    bool m_pulling = false;
    qreal m_pressY = 0;
};
