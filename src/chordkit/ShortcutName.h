#pragma once

#include "chordkit/Shortcut.h"

#include <QString>

#include <optional>

namespace tolvi {

// The name of a global shortcut, with the shortcut it starts with. Two names are the same
// name when their text is equal.
struct ShortcutName
{
    QString rawValue;
    std::optional<Shortcut> defaultShortcut;

    bool operator==(const ShortcutName &other) const { return rawValue == other.rawValue; }
};

} // namespace tolvi
