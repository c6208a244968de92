#include "ui/PopupHelper.h"

#include <QWidget>

void CentrePopup(const QWidget *form, QWidget *popup)
{
    const double x = (form->width() - popup->width()) / 2.0;
    const double y = (form->height() - popup->height()) / 2.0;
    // The popup is a child of the form (or of one of its descendants): form coordinates are
    // mapped into the popup's parent.
    const QPoint topLeft = QPoint(int(x), int(y));
    const QPoint inParent = popup->parentWidget() == form
        ? topLeft
        : popup->parentWidget()->mapFrom(form, topLeft);
    popup->move(inParent);
}
