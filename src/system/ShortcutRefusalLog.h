#pragma once

namespace tolvi {

class HotkeyRegistry;

// Reports each shortcut the desktop refuses to register, named in the desktop's terms
// ("Super+1"), on standard error and in the log.
namespace ShortcutRefusalLog {
void install(HotkeyRegistry &registry);
}

} // namespace tolvi
