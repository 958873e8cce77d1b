#pragma once

#include "chordkit/HotkeyRegistry.h"
#include "system/MasterKeyModifiers.h"

#include <functional>

namespace tolvi {

// Keeps the nine quick-paste shortcuts bound to the digit keys 1-9 under the user's
// quick-paste modifier set, and routes their presses. Made once at start-up and handed to
// the settings window.
class NumberedShortcutsController final
{
public:
    explicit NumberedShortcutsController(HotkeyRegistry &registry = HotkeyRegistry::shared());

    // Binds slot N to digit N with `modifiers` (an empty set gives the bare digits). Each of
    // the nine is a full registry set: stored, grabbed and announced, even when unchanged.
    void applyMasterKey(MasterKeyModifiers modifiers);
    // Adds, for each slot, a key-down handler that calls `onPasteSlot` with the 0-based index
    // (0 for slot 1). Adds, never replaces: calling it twice makes each press call twice.
    void registerHandlers(std::function<void(int)> onPasteSlot);

private:
    HotkeyRegistry &m_registry;
};

} // namespace tolvi
