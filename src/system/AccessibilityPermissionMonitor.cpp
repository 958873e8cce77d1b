/*
 * Polls a trust check on one-shot timers from a scheduler and emits the answer after each check.
 * Each check picks the next delay from its answer and from how many granted answers have come in a
 * row. Every new timer replaces the pending one, so only one check waits at a time.
 */
#include "system/AccessibilityPermissionMonitor.h"

#include "platform/Clock.h"
#include "system/AccessibilityPermission.h"

namespace tolvi {

AccessibilityPermissionMonitor &AccessibilityPermissionMonitor::shared()
{
    // Lives for the whole run: its timers must not outlast the event loop's teardown.
    static auto *monitor = new AccessibilityPermissionMonitor(
        [] { return AccessibilityPermission::isTrusted(); }, true);
    return *monitor;
}

AccessibilityPermissionMonitor::AccessibilityPermissionMonitor(std::function<bool()> checkTrust,
                                                               bool startPolling,
                                                               Scheduler &scheduler,
                                                               QObject *parent)
    : QObject(parent), m_checkTrust(std::move(checkTrust)), m_scheduler(scheduler)
{
    // The first answer is taken without emitting and without adding to the granted streak.
    m_isGranted = m_checkTrust();
    if (startPolling)
        schedule(m_isGranted ? grantedInterval : deniedInterval);
}

AccessibilityPermissionMonitor::AccessibilityPermissionMonitor(std::function<bool()> checkTrust,
                                                               bool startPolling, QObject *parent)
    : AccessibilityPermissionMonitor(std::move(checkTrust), startPolling, Scheduler::mainThread(),
                                     parent)
{
}

AccessibilityPermissionMonitor::~AccessibilityPermissionMonitor() = default;

void AccessibilityPermissionMonitor::recheckNow()
{
    // Dropping the timer first cancels the pending call, so it cannot fire alongside the check
    // made here.
    m_timer.reset();
    check();
}

void AccessibilityPermissionMonitor::check()
{
    const bool granted = m_checkTrust();
    // The streak counts granted answers that follow a granted one. After a granted first answer,
    // the fifth granted check reaches 5 and schedules 120 s. After a denied first answer, the
    // first granted check resets the count to 0, so 120 s comes only at the sixth.
    if (granted && m_isGranted)
        ++m_stableGrantedCheckCount;
    else
        m_stableGrantedCheckCount = 0;
    m_isGranted = granted;
    emit isGrantedChanged(granted);

    if (!granted)
        schedule(deniedInterval);
    else if (m_stableGrantedCheckCount >= stableThreshold)
        schedule(stableInterval);
    else
        schedule(grantedInterval);
}

void AccessibilityPermissionMonitor::schedule(double seconds)
{
    m_timer.reset();
    m_lastScheduledInterval = seconds;
    // The call belongs to the monitor: destroying the monitor cancels it, so a timer never
    // checks for a monitor that is gone.
    m_timer = m_scheduler.after(Scheduler::fromSeconds(seconds), [this] { check(); });
}

QMetaObject::Connection
AccessibilityPermissionMonitor::subscribeIsGranted(QObject *context,
                                                   std::function<void(bool)> handler)
{
    handler(m_isGranted);
    return connect(this, &AccessibilityPermissionMonitor::isGrantedChanged, context,
                   std::move(handler));
}

} // namespace tolvi
