/*
 * Slides a panel in from its parent's left edge and out again by animating its position; m_open
 * tells where it is heading, not whether it has arrived.
 */
#include "ui/SlideDrawer.h"

#include <QPropertyAnimation>

namespace {
constexpr int kSlideMs = 180;
}

TSlideDrawer::TSlideDrawer(QWidget *parent)
    : QFrame(parent), m_animation(new QPropertyAnimation(this, "pos", this))
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_animation->setDuration(kSlideMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        // Hides only after a closing slide; an opening one ends here too.
        if (!m_open)
            hide();
    });
    hide();
}

void TSlideDrawer::Open()
{
    if (m_open)
        return;
    Slide(true);
}

void TSlideDrawer::Close()
{
    if (!m_open)
        return;
    Slide(false);
}

void TSlideDrawer::Slide(bool open)
{
    m_open = open;
    const QPoint shown(0, y());
    const QPoint hidden(-width(), y());
    m_animation->stop();
    // A slide reversed midway continues from the current position instead of jumping.
    m_animation->setStartValue(isVisible() ? pos() : hidden);
    m_animation->setEndValue(open ? shown : hidden);
    if (open) {
        move(hidden);
        show();
        raise();
    }
    m_animation->start();
}
