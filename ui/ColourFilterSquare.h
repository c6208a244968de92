#pragma once

#include <QWidget>

// The colour-filter square: empty with a gray outline while every colour is shown, filled with
// the filtered colour and outlined in white otherwise. A click asks for the next filter; so does
// Space or Return once Tab has brought the focus here (shown by a dotted frame around it).
class TColourFilterSquare final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TColourFilterSquare)

public:
    explicit TColourFilterSquare(QWidget *parent = nullptr);

    void SetFilter(int filter); // -1 all, 0..5 one colour
    int Filter() const { return m_filter; }
    // The fill (transparent at -1) and the outline as painted.
    QColor FillColour() const;
    QColor OutlineColour() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override; // Space or Return: as a click

private:
    int m_filter = -1;
};
