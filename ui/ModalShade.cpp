#include "ui/ModalShade.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>

TModalShade::TModalShade(QWidget *panel) : QWidget(panel->parentWidget()), m_panel(panel)
{
    setObjectName(panel->objectName() + QStringLiteral("Shade"));
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    panel->installEventFilter(this);
    parentWidget()->installEventFilter(this);
    if (panel->isVisible())
        Cover();
}

bool TModalShade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel) {
        if (event->type() == QEvent::Show)
            Cover();
        else if (event->type() == QEvent::Hide)
            hide();
    } else if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(parentWidget()->rect());
    }
    return false;
}

void TModalShade::Cover()
{
    setGeometry(parentWidget()->rect());
    show();
    raise();
    m_panel->raise();
}

// Every click on the cover stops here: nothing under it reacts while the panel is open.
void TModalShade::mousePressEvent(QMouseEvent *event) { event->accept(); }
void TModalShade::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void TModalShade::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
void TModalShade::wheelEvent(QWheelEvent *event) { event->accept(); }
