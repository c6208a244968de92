#include "ui/KeyReleaseGuard.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

// More keys than anyone holds at once; older entries belong to presses whose release went
// elsewhere.
constexpr size_t kMaxHeld = 32;

} // namespace

TKeyReleaseGuard::TKeyReleaseGuard(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

TKeyReleaseGuard::~TKeyReleaseGuard()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TKeyReleaseGuard::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType())
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == 0 || key == Qt::Key_unknown)
        return false;
    if (type == QEvent::KeyPress) {
        // Each control the press passes through (it goes on to the parents while ignored).
        m_presses.erase(std::remove_if(m_presses.begin(), m_presses.end(),
                                       [](const TPress &p) { return !p.receiver; }),
                        m_presses.end());
        if (m_presses.size() >= kMaxHeld)
            m_presses.erase(m_presses.begin());
        m_presses.push_back({watched, key});
        return false;
    }
    const auto seen = std::find_if(m_presses.begin(), m_presses.end(), [&](const TPress &p) {
        return p.receiver == watched && p.key == key;
    });
    if (seen == m_presses.end())
        return true; // its press went to another control, or to a dialog that has closed
    m_presses.erase(seen);
    return false;
}
