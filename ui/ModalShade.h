#pragma once

#include <QPointer>
#include <QWidget>

// Makes a child panel modal within its window: while the panel is shown, a clear cover lies
// over the rest of the window, just below the panel, and takes the clicks meant for the
// controls under it; the keyboard stays inside the panel too: Tab and Shift+Tab cycle through
// the panel's controls, keys meant for controls outside it are dropped, and a focus that moves
// out of it is brought back.
class TModalShade final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TModalShade)

public:
    explicit TModalShade(QWidget *panel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void Cover();
    bool FilterKeyboard(QWidget *widget, QEvent *event);
    QList<QWidget *> PanelFocusChain() const;
    void FocusWithinPanel(bool forward);
    void BringFocusBack();

    QPointer<QWidget> m_panel;
    bool m_refocusQueued = false;
};
