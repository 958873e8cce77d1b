#pragma once

#include <atomic>
#include <functional>

namespace tolvi {

class Connection;

// Has SQLite ask, every few thousand steps of the statements run on `db` while this lives,
// whether to go on: once `stop` is set the statement fails with SQLITE_INTERRUPT, and
// `giveWay` (which may wait) runs first, so a long read of housekeeping can pause for the
// work of others. Made and destroyed on the connection's thread.
class StepPacing
{
public:
    StepPacing(Connection &db, const std::atomic<bool> &stop, std::function<void()> giveWay = {});
    ~StepPacing();
    StepPacing(const StepPacing &) = delete;
    StepPacing &operator=(const StepPacing &) = delete;

private:
    static int onSteps(void *self);

    Connection &m_db;
    const std::atomic<bool> &m_stop;
    std::function<void()> m_giveWay;
};

} // namespace tolvi
