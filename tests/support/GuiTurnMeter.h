#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <functional>

#include <time.h>

namespace tolvi::test {

// A watchdog of the GUI thread: a 1 ms heartbeat timer that keeps the longest time between
// two of its beats, which is the longest turn of the event loop (plus at most the beat)
// while the loop runs. Work to be measured must run inside the loop, posted or driven by
// events, not straight from the test's body, which the heartbeat would count as one turn.
// Tests report the figure; they assert what was built, not how fast. The same is kept in
// the GUI thread's CPU time, the steadier figure on a busy machine (it leaves out the time
// the thread waited for a core).
class GuiTurnMeter : public QObject
{
public:
    GuiTurnMeter()
    {
        m_clock.start();
        m_timer = startTimer(std::chrono::milliseconds(1), Qt::PreciseTimer);
    }

    // Forgets what was measured so far; the next beat starts the measurement.
    void restart()
    {
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
        m_longest = 0;
        m_longestCpu = 0;
    }
    double longestTurnMs() const { return double(m_longest) / 1e6; }
    double longestTurnCpuMs() const { return double(m_longestCpu) / 1e6; }

    // Runs the event loop for `ms` milliseconds, or until `done` answers true.
    static void runLoop(int ms, const std::function<bool()> &done = {})
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms && !(done && done()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer)
            return;
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        if (m_last >= 0) {
            m_longest = std::max(m_longest, now - m_last);
            m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        }
        m_last = now;
        m_lastCpu = cpu;
    }

private:
    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    QElapsedTimer m_clock;
    int m_timer = 0;
    qint64 m_last = -1;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestCpu = 0;
};

} // namespace tolvi::test
