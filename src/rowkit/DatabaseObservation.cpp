/*
 * Keeps a pool's registrations in order and runs onCommit for each active one whose watched tables
 * meet a commit's table set. DatabaseObservation owns one registration. Cancelling it marks the
 * registration inactive and removes it from the registry if the registry still exists.
 */
#include "rowkit/DatabaseObservation.h"

#include <algorithm>

namespace tolvi {

void ObserverRegistry::add(std::shared_ptr<ObserverRegistration> registration)
{
    m_registrations.push_back(std::move(registration));
}

void ObserverRegistry::remove(const ObserverRegistration *registration)
{
    // Matches by pointer, so a registration that is not present leaves the list unchanged.
    std::erase_if(m_registrations, [&](const auto &entry) { return entry.get() == registration; });
}

void ObserverRegistry::notify(const std::set<std::string> &tables)
{
    // A copy: an observer may be cancelled while the others run.
    const auto registrations = m_registrations;
    for (const auto &registration : registrations) {
        // A registration cancelled by an earlier onCommit stays in the copy but is skipped here.
        if (!registration->active || registration->fetchFailed)
            continue;
        const bool touched =
            std::any_of(registration->tables.begin(), registration->tables.end(),
                        [&](const std::string &table) { return tables.count(table) > 0; });
        if (touched)
            registration->onCommit();
    }
}

DatabaseObservation::DatabaseObservation(std::weak_ptr<ObserverRegistry> registry,
                                         std::shared_ptr<ObserverRegistration> registration)
    : m_registry(std::move(registry)), m_registration(std::move(registration))
{
}

DatabaseObservation &DatabaseObservation::operator=(DatabaseObservation &&other) noexcept
{
    // Without this check a self-move would cancel and drop the registration it keeps.
    if (this != &other) {
        cancel();
        m_registry = std::move(other.m_registry);
        m_registration = std::move(other.m_registration);
    }
    return *this;
}

void DatabaseObservation::cancel()
{
    if (!m_registration)
        return;
    m_registration->active = false;
    // When the pool's registry is already gone, the cleared active flag is enough to stop
    // delivery.
    if (auto registry = m_registry.lock())
        registry->remove(m_registration.get());
    // After the reset, a second cancel() returns at once, so the destructor after cancel() does
    // nothing.
    m_registration.reset();
}

} // namespace tolvi
