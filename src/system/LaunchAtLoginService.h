#pragma once

#include "platform/LoginItemService.h"

namespace tolvi {

// Starting the program at login. The desktop's record (an autostart entry) is the only
// state; nothing is kept here.
namespace LaunchAtLoginService {

// True exactly when the program's login item is enabled.
bool isEnabled();
bool isEnabled(const LoginItemService &service);

// Registers the program when asked to enable it and it is not enabled, unregisters it when
// asked to disable it and it is enabled, and otherwise does nothing. Throws LoginItemError
// when the record could not be written or removed.
void setEnabled(bool enabled);
void setEnabled(bool enabled, LoginItemService &service);

} // namespace LaunchAtLoginService
} // namespace tolvi
