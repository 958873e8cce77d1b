#pragma once

#include <QMetaObject>

#include <chrono>
#include <functional>
#include <memory>

namespace tolvi {

class ScheduledCall;
class Scheduler;
class SettingsStore;

// Runs the retention sweep soon after a history limit changes, whether in the settings
// window or from outside the program (the preferences file written by another process), so
// the history obeys new limits within seconds instead of at the next periodic sweep. A run
// of changes (count and age written one after the other, or a value stepped through) leads
// to a single sweep once the limits have stayed put for `settleDelay`; the sweep then reads
// the limits as they are.
class LimitChangeSweep
{
public:
    static constexpr std::chrono::milliseconds settleDelay{1500};

    LimitChangeSweep(SettingsStore &settings, Scheduler &scheduler, std::function<void()> sweep);
    ~LimitChangeSweep();
    LimitChangeSweep(const LimitChangeSweep &) = delete;
    LimitChangeSweep &operator=(const LimitChangeSweep &) = delete;

private:
    void limitChanged();

    Scheduler &m_scheduler;
    std::function<void()> m_sweep;
    std::unique_ptr<ScheduledCall> m_pending;
    QMetaObject::Connection m_countConnection;
    QMetaObject::Connection m_ageConnection;
};

} // namespace tolvi
