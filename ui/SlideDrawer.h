#pragma once

#include <QFrame>
#include <QPointer>

class QPropertyAnimation;

// The drawer: a panel of full window height that slides in from the left over the window.
class TSlideDrawer final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSlideDrawer)

public:
    explicit TSlideDrawer(QWidget *parent = nullptr);

    bool IsOpen() const { return m_open; }
    void Open();
    void Close();
    void Toggle() { m_open ? Close() : Open(); }

private:
    void Slide(bool open);

    bool m_open = false;
    QPropertyAnimation *m_animation;
};
