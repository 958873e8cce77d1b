/*
 * Asks the session bus whether a StatusNotifier host is registered. A missing bus, a missing
 * watcher or a failed reply all answer false.
 */
#include "platform/TrayMenuHost.h"

#include "platform/linux/appearance/DesktopPortal.h"

#include <QDBusConnectionInterface>
#include <QDBusVariant>

namespace tolvi::TrayMenuHost {

bool showsMenus()
{
    const std::optional<QDBusConnection> bus = DesktopPortal::sessionBus();
    if (!bus || !bus->isConnected() || !bus->interface())
        return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    // Without a watcher no host can be registered, so the property call, which may block up to two
    // seconds, is skipped.
    if (!bus->interface()->isServiceRegistered(watcher))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus->call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Get returns the flag wrapped in a D-Bus variant, which unwrapped() removes before it is
    // read.
    return DesktopPortal::unwrapped(reply.arguments().constFirst()).toBool();
}

} // namespace tolvi::TrayMenuHost
