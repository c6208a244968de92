#pragma once

#include <QPushButton>

// A push button whose text wraps onto more lines when it is wider than the button: for a command
// whose name is longer than the drawer is wide. The icon stays at the left, the text centred in
// the rest.
class TWrapButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit TWrapButton(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
