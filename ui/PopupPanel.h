#pragma once

#include <QFrame>

// The task editor's panel: a frameless child of the window, hidden until opened. While it is
// open the window treats it as modal (the list ignores its keys).
class TPopupPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPopupPanel)

public:
    explicit TPopupPanel(QWidget *parent = nullptr);

    bool IsOpen() const { return isVisible(); }
    void Open();
    void Close();

signals:
    void Popup(); // each time it opens, before it shows
};
