/*
 * Detects a session bus from the environment. When there is none, it parks a failing address in
 * DBUS_SESSION_BUS_ADDRESS until restoreEnvironment() removes it again.
 */
#include "platform/linux/SessionBus.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

namespace tolvi::SessionBus {

namespace {
const char variable[] = "DBUS_SESSION_BUS_ADDRESS";
// Not a transport libdbus knows: every connection attempt fails without starting anything.
const QByteArray noBusAddress = QByteArrayLiteral("disabled:");
} // namespace

bool exists()
{
    const QByteArray address = qgetenv(variable);
    // A set address decides on its own, except the parked one, which counts as no bus.
    if (!address.isEmpty())
        return address != noBusAddress;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool keepFromAutolaunching()
{
    if (exists() || qEnvironmentVariableIsSet(variable))
        return false;
    qputenv(variable, noBusAddress);
    return true;
}

void restoreEnvironment()
{
    // Only the parked value is removed, so an address set by anything else stays.
    if (qgetenv(variable) == noBusAddress)
        qunsetenv(variable);
}

} // namespace tolvi::SessionBus
