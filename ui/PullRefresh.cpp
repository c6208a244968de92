/*
 * Turns the distance of a drag into at most one refresh request per release.
 */
#include "ui/PullRefresh.h"

#include <algorithm>

void TPullRefresh::Pull(qreal distance)
{
    const qreal pulled = std::max<qreal>(0, distance);
    if (pulled == m_pulled)
        return;
    m_pulled = pulled;
    emit Changed();
}

void TPullRefresh::Release()
{
    // Read before the reset, since Armed() depends on m_pulled: 64 is armed, 63 is not.
    const bool armed = Armed();
    m_pulled = 0;
    if (armed && !m_refreshing) {
        m_refreshing = true;
        emit Changed();
        emit RefreshRequested();
        return;
    }
    emit Changed();
}

void TPullRefresh::Cancel()
{
    m_pulled = 0;
    emit Changed();
}

void TPullRefresh::EndRefresh()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    emit Changed();
}
