/*
 * Starts hidden; opening signals listeners first, then shows the panel above its siblings.
 */
#include "ui/PopupPanel.h"

TPopupPanel::TPopupPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    hide();
}

void TPopupPanel::Open()
{
    emit Popup();
    show();
    raise();
}

void TPopupPanel::Close()
{
    hide();
}
