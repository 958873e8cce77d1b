#pragma once

#include "chordkit/HotkeyRegistry.h"

#include <QString>

#include <optional>

// The quick-paste shortcuts as the history rows and the status menu show them.
namespace tolvi::NumberedPasteShortcut {

// The display text of slot 1-9's shortcut ("⌘3"); none outside 1-9 or when it has none.
std::optional<QString> displayString(int slot, HotkeyRegistry &registry = HotkeyRegistry::shared());
// The modifiers of slot 1-9's shortcut as key-event flags; none as above.
std::optional<quint64> modifierFlags(int slot, HotkeyRegistry &registry = HotkeyRegistry::shared());

} // namespace tolvi::NumberedPasteShortcut
