/*
 * Keeps observers in a map keyed by increasing tokens, so walking the map delivers in registration
 * order; post gathers the matching tokens first and looks each one up again before calling it. A
 * Subscription owns one token and reaches the bus through a weak pointer to the bus's own shared
 * cell (m_self). Once the bus is destroyed that cell is gone, so resetting a late subscription
 * does nothing.
 */
#include "platform/NotificationBus.h"

#include <vector>

namespace tolvi {

NotificationBus::Subscription::Subscription(std::weak_ptr<NotificationBus *> bus, quint64 token)
    : m_bus(std::move(bus)), m_token(token)
{
}

// The moved-from subscription is left with token 0, so its destructor removes nothing.
NotificationBus::Subscription::Subscription(Subscription &&other) noexcept
    : m_bus(std::move(other.m_bus)), m_token(std::exchange(other.m_token, 0))
{
}

NotificationBus::Subscription &
NotificationBus::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        reset();
        m_bus = std::move(other.m_bus);
        m_token = std::exchange(other.m_token, 0);
    }
    return *this;
}

NotificationBus::Subscription::~Subscription()
{
    reset();
}

void NotificationBus::Subscription::reset()
{
    // Token 0 marks an empty subscription: observe hands out tokens from 1 up.
    if (m_token == 0)
        return;
    if (auto bus = m_bus.lock())
        (*bus)->remove(m_token);
    m_token = 0;
}

NotificationBus::NotificationBus() : m_self(std::make_shared<NotificationBus *>(this))
{
}

NotificationBus::~NotificationBus() = default;

NotificationBus::Subscription NotificationBus::observe(const QString &name, Handler handler,
                                                       QObject *context)
{
    const quint64 token = m_nextToken++;
    m_observers.emplace(token, Observer{name, std::move(handler), context, context != nullptr});
    return Subscription(m_self, token);
}

void NotificationBus::remove(quint64 token)
{
    m_observers.erase(token);
}

void NotificationBus::post(const QString &name, QObject *object, const QVariantMap &userInfo)
{
    const Notification notification{name, object, userInfo};
    // Handlers may add or remove observers while we deliver, so walk a copy of the tokens.
    std::vector<quint64> tokens;
    for (const auto &[token, observer] : m_observers) {
        if (observer.name == name)
            tokens.push_back(token);
    }
    for (quint64 token : tokens) {
        const auto it = m_observers.find(token);
        if (it == m_observers.end())
            continue;
        // An observer whose context object has been destroyed is erased here, on the first
        // matching post after it died, not when the context goes.
        if (it->second.hasContext && !it->second.context) {
            m_observers.erase(it);
            continue;
        }
        // Copied before the call: a handler that resets its own subscription erases the map entry,
        // which would otherwise destroy the function while it runs.
        const Handler handler = it->second.handler;
        handler(notification);
    }
}

NotificationBus &NotificationBus::defaultCenter()
{
    static NotificationBus bus;
    return bus;
}

} // namespace tolvi
