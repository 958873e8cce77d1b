/*
 * Implements the fake clock and scheduler. Scheduled work sits in a map keyed by a rising id, and
 * advance() runs it in due order while moving now() to each call's due time. Each handle returned
 * by after() or every() removes its call when destroyed, but only while its FakeTime still lives;
 * the handle checks this through a weak pointer to m_self.
 */
#include "support/FakeTime.h"

#include <cmath>

namespace tolvi::test {

namespace {

class FakeCall final : public ScheduledCall
{
public:
    FakeCall(std::weak_ptr<FakeTime *> owner, std::function<void()> cancel)
        : m_owner(std::move(owner)), m_cancel(std::move(cancel))
    {
    }
    // m_owner expires when the FakeTime's m_self is destroyed, so a handle that outlives its
    // FakeTime does not touch the freed map.
    ~FakeCall() override
    {
        if (!m_owner.expired())
            m_cancel();
    }

private:
    std::weak_ptr<FakeTime *> m_owner;
    std::function<void()> m_cancel;
};

} // namespace

FakeTime::FakeTime(QDateTime start)
    : m_now(std::move(start)), m_self(std::make_shared<FakeTime *>(this))
{
}

std::unique_ptr<ScheduledCall> FakeTime::add(qint64 dueMs, qint64 periodMs,
                                             std::function<void()> work)
{
    const quint64 id = m_nextId++;
    m_calls.emplace(id, Call{dueMs, periodMs, std::move(work)});
    // The cancel lambda captures this and the id; FakeCall runs it only while m_self is alive.
    return std::make_unique<FakeCall>(m_self, [this, id] { m_calls.erase(id); });
}

std::unique_ptr<ScheduledCall> FakeTime::after(std::chrono::milliseconds delay,
                                               std::function<void()> work)
{
    // A negative delay is clamped to 0, so the call is due at once and runs on the next advance,
    // even advance(0).
    return add(m_nowMs + std::max<qint64>(delay.count(), 0), 0, std::move(work));
}

std::unique_ptr<ScheduledCall> FakeTime::every(std::chrono::milliseconds period,
                                               std::function<void()> work)
{
    // The period is at least 1 ms, so a zero period cannot make advance() loop forever at one
    // instant. For example, every(0) at time 100 becomes due at 101, then 102, and so on.
    const qint64 periodMs = std::max<qint64>(period.count(), 1);
    return add(m_nowMs + periodMs, periodMs, std::move(work));
}

void FakeTime::advance(std::chrono::milliseconds by)
{
    const qint64 target = m_nowMs + std::max<qint64>(by.count(), 0);
    for (;;) {
        auto next = m_calls.end();
        // A linear scan picks the earliest call due no later than the target. With ties, the
        // strict < keeps the first one found, which is the lower id: calls 3 and 5 both due at 50
        // run 3 first.
        for (auto it = m_calls.begin(); it != m_calls.end(); ++it) {
            if (it->second.dueMs <= target &&
                (next == m_calls.end() || it->second.dueMs < next->second.dueMs))
                next = it;
        }
        if (next == m_calls.end())
            break;
        m_now = m_now.addMSecs(next->second.dueMs - m_nowMs);
        m_nowMs = next->second.dueMs;
        // Copy the work: the call may cancel itself, or schedule others, while it runs.
        const std::function<void()> work = next->second.work;
        // A repeating call is moved forward before it runs, so it runs once for each period inside
        // the target. For example, a period of 100 with advance(350) from 0 runs at 100, 200 and
        // 300.
        if (next->second.periodMs > 0)
            next->second.dueMs += next->second.periodMs;
        else
            m_calls.erase(next);
        work();
    }
    // now() always ends on the target, even when no call was due.
    m_now = m_now.addMSecs(target - m_nowMs);
    m_nowMs = target;
}

void FakeTime::advanceSeconds(double seconds)
{
    // The seconds are rounded to the nearest millisecond: 0.0015 s becomes 2 ms.
    advance(std::chrono::milliseconds(qint64(std::llround(seconds * 1000.0))));
}

void FakeTime::setNow(const QDateTime &now)
{
    // Only the date-time changes; m_nowMs and the due times stay, so scheduled calls keep their
    // distance from the current time.
    m_now = now;
}

} // namespace tolvi::test
