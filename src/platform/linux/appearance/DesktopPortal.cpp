/*
 * Gives everything that follows a portal setting one place to reach the Settings interface. It
 * offers the bus only when one already exists, builds Read messages addressed to the portal,
 * strips values of their variant layers and makes SettingChanged subscriptions.
 */
#include "platform/linux/appearance/DesktopPortal.h"

#include "platform/linux/SessionBus.h"

#include <QDBusVariant>

namespace tolvi::DesktopPortal {

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
} // namespace

std::optional<QDBusConnection> sessionBus()
{
    if (!SessionBus::exists())
        return std::nullopt;
    return QDBusConnection::sessionBus();
}

QDBusMessage readCall(const QString &group, const QString &key)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    return call;
}

QVariant unwrapped(QVariant value)
{
    // Unwrapping is capped at three layers; a value that is not a QDBusVariant comes back
    // unchanged.
    for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

bool connectSettingChanged(QDBusConnection &bus, QObject *receiver, const char *slot)
{
    // The slot's QDBusVariant parameter must be a known type before QtDBus parses the
    // slot's signature, or the connection is silently refused.
    qRegisterMetaType<QDBusVariant>();
    // Returns false when QtDBus refuses the connection; the caller then has only its first read.
    return bus.connect(service, path, settingsInterface, QStringLiteral("SettingChanged"), receiver,
                       slot);
}

} // namespace tolvi::DesktopPortal
