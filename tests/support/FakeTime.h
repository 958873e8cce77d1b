#pragma once

#include "platform/Clock.h"

#include <map>
#include <memory>

namespace tolvi::test {

// A clock and a scheduler that move only when the test says so. advance() runs every call
// that falls due, in time order, with now() set to each call's due time.
class FakeTime final : public Clock, public Scheduler
{
public:
    explicit FakeTime(QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC));

    QDateTime now() const override { return m_now; }
    std::unique_ptr<ScheduledCall> after(std::chrono::milliseconds delay,
                                         std::function<void()> work) override;
    std::unique_ptr<ScheduledCall> every(std::chrono::milliseconds period,
                                         std::function<void()> work) override;

    void advance(std::chrono::milliseconds by);
    void advanceSeconds(double seconds);
    void setNow(const QDateTime &now);
    int pendingCount() const { return int(m_calls.size()); }

private:
    struct Call
    {
        qint64 dueMs = 0;
        qint64 periodMs = 0;
        std::function<void()> work;
    };
    std::unique_ptr<ScheduledCall> add(qint64 dueMs, qint64 periodMs, std::function<void()> work);

    QDateTime m_now;
    qint64 m_nowMs = 0;
    quint64 m_nextId = 1;
    std::map<quint64, Call> m_calls;
    std::shared_ptr<FakeTime *> m_self;
};

} // namespace tolvi::test
