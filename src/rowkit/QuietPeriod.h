#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>

namespace tolvi {

// Runs an action once `delay` has passed without activity, after activity was noted: the
// moment a burst of work is over. The action runs on the thread that made the object (its
// event loop); `note()` may be called from any thread and costs an atomic increment while a
// quiet period is already awaited.
class QuietPeriod : public QObject
{
public:
    QuietPeriod(std::chrono::milliseconds delay, std::function<void()> action);

    void note();

private:
    void arm();
    void elapsed();

    std::function<void()> m_action;
    QTimer m_timer;
    std::atomic<quint64> m_activity{0};
    std::atomic<bool> m_armed{false};
    quint64 m_activityWhenArmed = 0;
};

} // namespace tolvi
