#pragma once

#include "rowkit/DatabaseError.h"

#include <QObject>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tolvi {

// One live observation inside a pool: the tables it watches and what to do after a
// commit that changed them.
struct ObserverRegistration
{
    std::vector<std::string> tables;
    std::function<void()> onCommit;
    bool active = true;       // false once cancelled or ended by an error
    bool fetchFailed = false; // an error is on its way; fetch no more
};

// The observations of one pool, in subscription order.
class ObserverRegistry
{
public:
    void add(std::shared_ptr<ObserverRegistration> registration);
    void remove(const ObserverRegistration *registration);
    // Runs the observations that watch one of `tables`, in subscription order.
    void notify(const std::set<std::string> &tables);

private:
    std::vector<std::shared_ptr<ObserverRegistration>> m_registrations;
};

// Keeps an observation alive; destroying (or resetting) it stops the observation and
// drops any value still queued for delivery. Empty when the observation never started
// or ended at once (an error, or nothing to watch).
class DatabaseObservation
{
public:
    DatabaseObservation() = default;
    DatabaseObservation(std::weak_ptr<ObserverRegistry> registry,
                        std::shared_ptr<ObserverRegistration> registration);
    ~DatabaseObservation() { cancel(); }
    DatabaseObservation(DatabaseObservation &&other) noexcept = default;
    DatabaseObservation &operator=(DatabaseObservation &&other) noexcept;
    DatabaseObservation(const DatabaseObservation &) = delete;
    DatabaseObservation &operator=(const DatabaseObservation &) = delete;

    // True while values may still arrive.
    bool isActive() const { return m_registration && m_registration->active; }
    void cancel();

private:
    std::weak_ptr<ObserverRegistry> m_registry;
    std::shared_ptr<ObserverRegistration> m_registration;
};

// A value that can be observed: each subscription receives the current value at once,
// during the call, then every new value on `context`'s thread; errors end it.
template <typename Value> class ObservationPublisher
{
public:
    using OnValue = std::function<void(const Value &)>;
    using OnError = std::function<void(const DatabaseError &)>;
    using Start = std::function<DatabaseObservation(QObject *, OnValue, OnError)>;

    explicit ObservationPublisher(Start start) : m_start(std::move(start)) {}

    [[nodiscard]] DatabaseObservation subscribe(QObject *context, OnValue onValue,
                                                OnError onError = {}) const
    {
        return m_start(context, std::move(onValue), std::move(onError));
    }

private:
    Start m_start;
};

} // namespace tolvi
