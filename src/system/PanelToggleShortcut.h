#pragma once

#include "chordkit/HotkeyRegistry.h"

#include <QString>

#include <functional>
#include <optional>

// The panel's global shortcut as the rest of the program uses it.
namespace tolvi::PanelToggleShortcut {

// Runs `handler` on the GUI thread on every press of the panel shortcut.
void registerHandler(std::function<void()> handler,
                     HotkeyRegistry &registry = HotkeyRegistry::shared());
// The display text of the current shortcut ("Shift+Super+V"); none when it is cleared.
std::optional<QString> currentDisplayString(HotkeyRegistry &registry = HotkeyRegistry::shared());
// The key and modifiers for the status menu's panel item; none when the shortcut is cleared
// or its key has no menu equivalent.
std::optional<MenuKeyEquivalent>
menuKeyEquivalent(HotkeyRegistry &registry = HotkeyRegistry::shared());

} // namespace tolvi::PanelToggleShortcut
