#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace tolvi {

// What time it is. Timed behaviour asks this instead of the system clock so tests can
// move time by hand.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    static Clock &system();
};

// A pending call made by a Scheduler; destroying it cancels the call.
class ScheduledCall
{
public:
    virtual ~ScheduledCall() = default;
};

// Runs work later on the GUI thread: once after a delay, or repeatedly.
class Scheduler
{
public:
    virtual ~Scheduler() = default;
    [[nodiscard]] virtual std::unique_ptr<ScheduledCall> after(std::chrono::milliseconds delay,
                                                               std::function<void()> work) = 0;
    [[nodiscard]] virtual std::unique_ptr<ScheduledCall> every(std::chrono::milliseconds period,
                                                               std::function<void()> work) = 0;

    // The Qt event loop of the GUI thread.
    static Scheduler &mainThread();

    // Delays in seconds as the callers think of them; negative or NaN is 0, and a delay
    // beyond what a timer can hold is held at that limit (about 24 days).
    static std::chrono::milliseconds fromSeconds(double seconds);
};

} // namespace tolvi
