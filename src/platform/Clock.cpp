/*
 * Supplies the process-wide Clock and Scheduler. The clock reads the current UTC time, and each
 * scheduled call becomes a QTimer owned by a TimerCall, so dropping the returned handle stops and
 * disposes of the timer. fromSeconds turns callers' delays in seconds into timer milliseconds.
 */
#include "platform/Clock.h"

#include <QTimer>

#include <climits>
#include <cmath>

namespace tolvi {

namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

class TimerCall final : public ScheduledCall
{
public:
    TimerCall(std::chrono::milliseconds interval, bool repeating, std::function<void()> work)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(!repeating);
        // PreciseTimer asks Qt to keep millisecond accuracy instead of letting it round the
        // interval coarsely.
        m_timer->setTimerType(Qt::PreciseTimer);
        // The timer is the connection's context object, so disconnecting or deleting the timer
        // also drops the work.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(work));
        m_timer->start(interval);
    }
    ~TimerCall() override
    {
        // The call may be cancelled from inside its own timeout; let Qt delete the timer
        // once that emission has returned.
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};

class QtScheduler final : public Scheduler
{
public:
    std::unique_ptr<ScheduledCall> after(std::chrono::milliseconds delay,
                                         std::function<void()> work) override
    {
        return std::make_unique<TimerCall>(delay, false, std::move(work));
    }
    std::unique_ptr<ScheduledCall> every(std::chrono::milliseconds period,
                                         std::function<void()> work) override
    {
        return std::make_unique<TimerCall>(period, true, std::move(work));
    }
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

Scheduler &Scheduler::mainThread()
{
    static QtScheduler scheduler;
    return scheduler;
}

std::chrono::milliseconds Scheduler::fromSeconds(double seconds)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // yields 0 along with zero and negative delays.
    if (!(seconds > 0))
        return std::chrono::milliseconds(0);
    // Rounds up so a delay never fires early: 0.0012 s gives 1.2, then 2 ms.
    const double ms = std::ceil(seconds * 1000.0);
    // INT_MAX milliseconds is the longest interval a QTimer takes; anything at or beyond it is
    // held there.
    if (ms >= double(INT_MAX))
        return std::chrono::milliseconds(INT_MAX);
    return std::chrono::milliseconds(qint64(ms));
}

} // namespace tolvi
