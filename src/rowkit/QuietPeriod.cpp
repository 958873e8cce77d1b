#include "rowkit/QuietPeriod.h"

#include <QMetaObject>

namespace tolvi {

QuietPeriod::QuietPeriod(std::chrono::milliseconds delay, std::function<void()> action)
    : m_action(std::move(action))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, [this] { elapsed(); });
}

void QuietPeriod::note()
{
    m_activity.fetch_add(1, std::memory_order_relaxed);
    if (m_armed.exchange(true))
        return; // a quiet period is awaited already; it looks at the count when it ends
    QMetaObject::invokeMethod(
        this, [this] { arm(); }, Qt::QueuedConnection);
}

void QuietPeriod::arm()
{
    m_activityWhenArmed = m_activity.load(std::memory_order_relaxed);
    m_timer.start();
}

void QuietPeriod::elapsed()
{
    const quint64 activity = m_activity.load(std::memory_order_relaxed);
    if (activity != m_activityWhenArmed) {
        // Still busy: wait for a whole quiet period after the latest activity.
        m_activityWhenArmed = activity;
        m_timer.start();
        return;
    }
    m_armed.store(false);
    m_action();
    // Activity that came while the action ran found the period still armed.
    if (m_activity.load(std::memory_order_relaxed) != activity)
        note();
}

} // namespace tolvi
