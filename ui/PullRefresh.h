#pragma once

#include <QObject>

// Pull to refresh: the list dragged down past its top. The view reports how far it is pulled
// beyond the top while a drag lasts; releasing it at or past kThreshold asks for a refresh once,
// and the refresh indicator stays until EndRefresh. Scrolling (the wheel, the scroll bar) never
// reports a pull.
class TPullRefresh final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPullRefresh)

public:
    static constexpr int kThreshold = 64; // logical pixels past the top

    explicit TPullRefresh(QObject *parent = nullptr) : QObject(parent) {}

    // The drag: how far the list is pulled down past its top (0 or less: not pulled), then its end.
    void Pull(qreal distance);
    void Release();
    void Cancel(); // the drag ended without a release (the gesture was taken away)

    void EndRefresh(); // the refresh ended: the indicator goes

    qreal Pulled() const { return m_pulled; }
    bool Armed() const { return m_pulled >= kThreshold; }
    bool Refreshing() const { return m_refreshing; }

signals:
    void Changed();          // the pull or the indicator changed (repaint)
    void RefreshRequested(); // the list was released past the threshold

private:
    qreal m_pulled = 0;
    bool m_refreshing = false;
};
