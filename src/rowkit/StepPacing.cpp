#include "rowkit/StepPacing.h"

#include "rowkit/Connection.h"

#include <sqlite3.h>

namespace tolvi {
namespace {
// How often SQLite asks, in virtual machine steps: well under a millisecond of work.
constexpr int progressSteps = 10000;
} // namespace

StepPacing::StepPacing(Connection &db, const std::atomic<bool> &stop, std::function<void()> giveWay)
    : m_db(db), m_stop(stop), m_giveWay(std::move(giveWay))
{
    sqlite3_progress_handler(m_db.handle(), progressSteps, onSteps, this);
}

StepPacing::~StepPacing()
{
    sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
}

int StepPacing::onSteps(void *raw)
{
    auto &self = *static_cast<StepPacing *>(raw);
    if (!self.m_stop.load(std::memory_order_relaxed) && self.m_giveWay)
        self.m_giveWay();
    return self.m_stop.load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace tolvi
