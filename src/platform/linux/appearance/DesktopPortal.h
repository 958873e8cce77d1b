#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>

#include <optional>

class QObject;

// The XDG desktop portal's Settings interface, shared by everything that follows a desktop
// setting (colour scheme, reduced motion).
namespace tolvi::DesktopPortal {

// The session bus, only when one is reachable: asking Qt for it otherwise starts a private
// bus of its own, which has no portal on it.
std::optional<QDBusConnection> sessionBus();

// A Settings.Read call for one key.
QDBusMessage readCall(const QString &group, const QString &key);

// The portal wraps a value in one or two variants depending on its version.
QVariant unwrapped(QVariant value);

// Subscribes `slot` (taking QString group, QString key, QDBusVariant value) to
// Settings.SettingChanged.
bool connectSettingChanged(QDBusConnection &bus, QObject *receiver, const char *slot);

} // namespace tolvi::DesktopPortal
