#include "clipboard/LimitChangeSweep.h"

#include "platform/Clock.h"
#include "system/SettingsStore.h"

#include <QObject>

namespace tolvi {

LimitChangeSweep::LimitChangeSweep(SettingsStore &settings, Scheduler &scheduler,
                                   std::function<void()> sweep)
    : m_scheduler(scheduler), m_sweep(std::move(sweep))
{
    // The signals come before the store holds the new value; the sweep runs later and reads
    // the limits then.
    m_countConnection = QObject::connect(&settings, &SettingsStore::maxHistoryCountChanged,
                                         [this](qint64) { limitChanged(); });
    m_ageConnection = QObject::connect(&settings, &SettingsStore::maxHistoryAgeDaysChanged,
                                       [this](qint64) { limitChanged(); });
}

LimitChangeSweep::~LimitChangeSweep()
{
    QObject::disconnect(m_countConnection);
    QObject::disconnect(m_ageConnection);
}

void LimitChangeSweep::limitChanged()
{
    // Each change starts the wait again; the call replaced here never runs.
    m_pending = m_scheduler.after(settleDelay, [this] {
        if (m_sweep)
            m_sweep();
    });
}

} // namespace tolvi
