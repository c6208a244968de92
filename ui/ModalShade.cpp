/*
 * Keeps mouse and keyboard input within a panel while it is visible, by means of a transparent
 * sibling widget and event filters. The panel's Show and Hide events switch the cover on and off,
 * and the parent's Resize keeps it at full size. The cover itself swallows the mouse events, while
 * the filter on the application judges key and focus events before their widgets get them. Focus
 * that strays is brought back later, from the event loop.
 */
#include "ui/ModalShade.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

bool IsTabKey(const QKeyEvent *event)
{
    // Shift is left out of the mask on purpose: Shift+Tab must still count as a Tab key, whereas
    // Ctrl+Tab and the like must not.
    const bool plain = !(event->modifiers()
                         & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    return plain && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab);
}

} // namespace

// The panel needs a parent: the cover becomes its sibling, and the parent is used here without a
// null check.
TModalShade::TModalShade(QWidget *panel) : QWidget(panel->parentWidget()), m_panel(panel)
{
    setObjectName(panel->objectName() + QStringLiteral("Shade"));
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    panel->installEventFilter(this);
    parentWidget()->installEventFilter(this);
    qApp->installEventFilter(this);
    // A panel that is already visible sends no Show event, so it is covered here.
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
    // m_panel turns null once the panel is destroyed, and the type test must precede the cast
    // because the application filter also sees objects that are not widgets.
    if (m_panel && m_panel->isVisible() && watched->isWidgetType())
        return FilterKeyboard(static_cast<QWidget *>(watched), event);
    return false;
}

bool TModalShade::FilterKeyboard(QWidget *widget, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride
        && type != QEvent::FocusIn)
        return false;
    // Other windows (a dialog the panel opened, a calendar drop-down) keep their own keys.
    if (widget->window() != m_panel->window())
        return false;
    // isAncestorOf is false for the widget itself, hence the separate comparison.
    const bool inside = widget == m_panel || m_panel->isAncestorOf(widget);
    if (type == QEvent::FocusIn) {
        if (!inside)
            BringFocusBack();
        return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    if (inside) {
        if (type == QEvent::KeyPress && IsTabKey(key)) {
            FocusWithinPanel(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            // Consumed, or Qt would move the focus a second time, possibly out of the panel.
            return true;
        }
        return false;
    }
    // A key meant for a control under the cover: nothing under it reacts.
    if (type == QEvent::KeyPress && IsTabKey(key))
        FocusWithinPanel(true);
    else if (type == QEvent::KeyPress)
        BringFocusBack();
    return true;
}

QList<QWidget *> TModalShade::PanelFocusChain() const
{
    QList<QWidget *> chain;
    QWidget *w = m_panel->nextInFocusChain();
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // panel; the guard bounds it in any case.
    for (int guard = 0; w && w != m_panel && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        if (m_panel->isAncestorOf(w) && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain << w;
    }
    return chain;
}

void TModalShade::FocusWithinPanel(bool forward)
{
    const QList<QWidget *> chain = PanelFocusChain();
    if (chain.isEmpty())
        return;
    QWidget *current = QApplication::focusWidget();
    // A control's inner editor (a spin box's line edit) counts as the control.
    while (current && !chain.contains(current))
        current = current->parentWidget();
    int at = current ? int(chain.indexOf(current)) : -1;
    // With three controls and no current one, forward gives (-1 + 1 + 3) % 3 = 0, the first, and
    // backward gives (0 - 1 + 3) % 3 = 2, the last. Adding the size keeps the left side of % from
    // going negative.
    if (at < 0)
        at = forward ? -1 : 0;
    const int next = (at + (forward ? 1 : -1) + int(chain.size())) % int(chain.size());
    chain.at(next)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TModalShade::BringFocusBack()
{
    // Several focus changes in a row lead to a single queued correction.
    if (m_refocusQueued)
        return;
    m_refocusQueued = true;
    // After the focus change that is under way has finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the early returns, or one of them would block every later correction.
            m_refocusQueued = false;
            if (!m_panel || !m_panel->isVisible())
                return;
            QWidget *focus = QApplication::focusWidget();
            if (focus && (focus == m_panel || m_panel->isAncestorOf(focus)))
                return;
            if (focus && focus->window() != m_panel->window())
                return; // a dialog of its own has the keyboard
            // The panel's own record of its last focused child, so the user returns to the same
            // control; the first in the chain is the fallback.
            QWidget *last = m_panel->focusWidget();
            if (last && m_panel->isAncestorOf(last) && last->isVisible() && last->isEnabled()) {
                last->setFocus(Qt::OtherFocusReason);
                return;
            }
            const QList<QWidget *> chain = PanelFocusChain();
            if (!chain.isEmpty())
                chain.first()->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void TModalShade::Cover()
{
    setGeometry(parentWidget()->rect());
    show();
    raise();
    // Must follow the cover's raise(), otherwise the cover would lie over the panel and take its
    // clicks.
    m_panel->raise();
}

// Every click on the cover stops here: nothing under it reacts while the panel is open.
void TModalShade::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}
void TModalShade::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}
void TModalShade::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}
void TModalShade::wheelEvent(QWheelEvent *event)
{
    event->accept();
}
