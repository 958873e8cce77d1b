#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tolvi {

class ScheduledCall;
class Scheduler;

// Watches whether the program may post synthetic input. The desktop announces no change of
// that, so the monitor asks again on one-shot timers: every 3 s while denied, every 30 s
// while granted, and every 120 s once access has stayed granted for five checks in a row.
class AccessibilityPermissionMonitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isGranted READ isGranted NOTIFY isGrantedChanged)

public:
    static constexpr double deniedInterval = 3.0;
    static constexpr double grantedInterval = 30.0;
    static constexpr double stableInterval = 120.0;
    static constexpr int stableThreshold = 5;

    // The monitor of the program, over the real trust check, polling from its creation.
    static AccessibilityPermissionMonitor &shared();

    // Takes `isGranted` from one call of `checkTrust`. With `startPolling` the first re-check
    // comes after 30 s when granted and after 3 s when not; without it, checks happen only
    // through recheckNow().
    AccessibilityPermissionMonitor(std::function<bool()> checkTrust, bool startPolling,
                                   Scheduler &scheduler, QObject *parent = nullptr);
    AccessibilityPermissionMonitor(std::function<bool()> checkTrust, bool startPolling,
                                   QObject *parent = nullptr);
    ~AccessibilityPermissionMonitor() override;

    bool isGranted() const { return m_isGranted; }
    int stableGrantedCheckCount() const { return m_stableGrantedCheckCount; }
    // The delay of the pending check; none until the first one is scheduled.
    std::optional<double> lastScheduledInterval() const { return m_lastScheduledInterval; }

    // Cancels the pending check, checks at once and schedules the next one.
    void recheckNow();

    // Calls `handler` at once with the current value and then after every check, for as long
    // as `context` lives.
    QMetaObject::Connection subscribeIsGranted(QObject *context, std::function<void(bool)> handler);

signals:
    // Emitted after every check, whether or not the answer changed.
    void isGrantedChanged(bool isGranted);

private:
    void check();
    void schedule(double seconds);

    bool m_isGranted = false;
    std::function<bool()> m_checkTrust;
    Scheduler &m_scheduler;
    std::unique_ptr<ScheduledCall> m_timer;
    int m_stableGrantedCheckCount = 0;
    std::optional<double> m_lastScheduledInterval;
};

} // namespace tolvi
