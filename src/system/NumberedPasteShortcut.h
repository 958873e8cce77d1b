#pragma once

#include "chordkit/HotkeyRegistry.h"

#include <QString>

#include <optional>

// The quick-paste shortcuts as the history rows and the status menu show them.
namespace tolvi::NumberedPasteShortcut {

// The display text of slot 1-9's shortcut ("Super+3"); none outside 1-9 or when it has none.
std::optional<QString> displayString(int slot, HotkeyRegistry &registry = HotkeyRegistry::shared());
// The key of slot 1-9's shortcut without its modifiers ("3"): where rows are narrow each shows
// its key, and the modifiers are shown once (rangeText); none as above.
std::optional<QString> keyText(int slot, HotkeyRegistry &registry = HotkeyRegistry::shared());
// The nine shortcuts as one text, "Super+1–9", when slots 1 and 9 hold their keys with the
// same modifiers (as the program binds them); none otherwise.
std::optional<QString> rangeText(HotkeyRegistry &registry = HotkeyRegistry::shared());
// The modifiers of slot 1-9's shortcut as key-event flags; none as above.
std::optional<quint64> modifierFlags(int slot, HotkeyRegistry &registry = HotkeyRegistry::shared());

} // namespace tolvi::NumberedPasteShortcut
