/*
 * Tests NotificationBus. observe registers a callback for a notification name, optionally tied to
 * a context QObject, and returns a subscription. post calls the observers of that name with its
 * user info. Delivery to an observer stops once its subscription is reset or its context is
 * destroyed, and a callback may reset its own subscription while it runs.
 */
#include "platform/NotificationBus.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

TEST(NotificationBusTest, DeliversByNameUntilTheSubscriptionOrContextEnds)
{
    NotificationBus bus;
    QStringList seen;
    auto named = bus.observe(QStringLiteral("a"), [&](const Notification &n) {
        seen << n.name + QLatin1Char(':') + n.userInfo.value(QStringLiteral("name")).toString();
    });
    auto context = std::make_unique<QObject>();
    auto withContext = bus.observe(
        QStringLiteral("a"), [&](const Notification &) { seen << QStringLiteral("context"); },
        context.get());

    // Only the observers of "a" are called, in the order they registered; "b" has no observers, so
    // it adds nothing.
    bus.post(QStringLiteral("a"), nullptr, {{QStringLiteral("name"), QStringLiteral("x")}});
    bus.post(QStringLiteral("b"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a:x"), QStringLiteral("context")}));

    context.reset();
    named.reset();
    // With the context destroyed and the named subscription reset, this post reaches no one, so
    // seen keeps its two entries.
    bus.post(QStringLiteral("a"));
    EXPECT_EQ(seen.size(), 2);
}

TEST(NotificationBusTest, ObserverMayUnsubscribeItselfWhileBeingCalled)
{
    NotificationBus bus;
    int calls = 0;
    NotificationBus::Subscription self;
    self = bus.observe(QStringLiteral("n"), [&](const Notification &) {
        ++calls;
        // The callback resets its own subscription while the bus is calling it, so the second post
        // must not reach it.
        self.reset();
    });
    bus.post(QStringLiteral("n"));
    bus.post(QStringLiteral("n"));
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace tolvi
