#pragma once

#include "rowkit/DatabaseError.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tolvi {

class Connection;

// When a subscription receives its first value.
enum class FirstValue {
    duringSubscribe, // read on the calling thread, delivered before subscribe() returns
    later,           // read in the background like every re-fetch, delivered through the event loop
};

// One live observation inside a pool: the tables it watches and what to do after a
// commit that changed them.
//
// The re-fetches run on a background reader. Commits only count up `requested`; one fetch
// at a time runs for an observation and fetches again as long as commits came in while it
// ran, so a burst of commits costs one or two fetches, and only the newest value reaches
// the observer.
struct ObserverRegistration
{
    std::vector<std::string> tables;
    std::function<void()> onCommit;       // on the pool's thread, right after the commit
    std::atomic<bool> active{true};       // false once cancelled or ended by an error
    std::atomic<bool> fetchFailed{false}; // an error is on its way; fetch no more

    // Set by the pool: one fetch on a background connection, whose value (or error) is
    // posted to the observer's thread tagged with `generation`.
    std::function<void(Connection &, std::uint64_t generation)> refetch;
    std::function<void(const DatabaseError &)> fail;

    std::mutex mutex;                           // guards the two fields below
    std::uint64_t requested = 0;                // commits (and the first fetch) asked for so far
    bool fetching = false;                      // a background job is running for this observation
    std::atomic<std::uint64_t> latestPosted{0}; // generation of the newest value posted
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

// A value that can be observed: each subscription receives the current value (at once,
// during the call, unless asked for later), then the newest value after changes on
// `context`'s thread; errors end it.
template <typename Value> class ObservationPublisher
{
public:
    using OnValue = std::function<void(const Value &)>;
    using OnError = std::function<void(const DatabaseError &)>;
    using Start = std::function<DatabaseObservation(QObject *, OnValue, OnError, FirstValue)>;

    explicit ObservationPublisher(Start start) : m_start(std::move(start)) {}

    [[nodiscard]] DatabaseObservation
    subscribe(QObject *context, OnValue onValue, OnError onError = {},
              FirstValue first = FirstValue::duringSubscribe) const
    {
        return m_start(context, std::move(onValue), std::move(onError), first);
    }

private:
    Start m_start;
};

} // namespace tolvi
