#pragma once

#include <QWidget>

// The popup's background: a diagonal blue gradient, also the handle by which the popup is dragged.
class TGradientRect final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGradientRect)

public:
    explicit TGradientRect(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
