/*
 * Forwards to overloads over a login item service, with the application's XDG autostart entry by
 * default, so callers can pass their own service.
 */
#include "system/LaunchAtLoginService.h"

#include "platform/linux/desktop/XdgAutostartEntry.h"

namespace tolvi::LaunchAtLoginService {

bool isEnabled()
{
    return isEnabled(XdgAutostartEntry::forApplication());
}

bool isEnabled(const LoginItemService &service)
{
    return service.status() == LoginItemService::Status::enabled;
}

void setEnabled(bool enabled)
{
    XdgAutostartEntry entry = XdgAutostartEntry::forApplication();
    setEnabled(enabled, entry);
}

void setEnabled(bool enabled, LoginItemService &service)
{
    // The current status is read first, so a request that matches it writes nothing.
    const bool isOn = isEnabled(service);
    if (enabled && !isOn)
        service.registerSelf();
    else if (!enabled && isOn)
        service.unregisterSelf();
}

} // namespace tolvi::LaunchAtLoginService
