#pragma once

#include "chordkit/ShortcutName.h"

#include <array>

namespace tolvi::ShortcutNames {

// Virtual key code of V.
inline constexpr int keyCodeV = 9;

// Opens and closes the history panel; Shift+Command+V until the user changes it.
inline const ShortcutName togglePanel{
    QStringLiteral("togglePanel"),
    Shortcut::fromCarbon(keyCodeV, CarbonModifier::shift | CarbonModifier::command)};

// Quick paste of history items 1 to 9; index 0 is slot 1. They have no default: the
// program binds them from the quick-paste modifier set at every start.
inline const std::array<ShortcutName, 9> numberedPasteSlots{{
    {QStringLiteral("pasteItem1"), std::nullopt},
    {QStringLiteral("pasteItem2"), std::nullopt},
    {QStringLiteral("pasteItem3"), std::nullopt},
    {QStringLiteral("pasteItem4"), std::nullopt},
    {QStringLiteral("pasteItem5"), std::nullopt},
    {QStringLiteral("pasteItem6"), std::nullopt},
    {QStringLiteral("pasteItem7"), std::nullopt},
    {QStringLiteral("pasteItem8"), std::nullopt},
    {QStringLiteral("pasteItem9"), std::nullopt},
}};

// The digit keys 1 to 9 of the quick-paste slots, as virtual key codes (not in order: they
// follow the keyboard's hardware codes).
inline constexpr std::array<int, 9> digitKeyCodes{18, 19, 20, 21, 23, 22, 26, 28, 25};

} // namespace tolvi::ShortcutNames
