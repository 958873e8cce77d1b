#pragma once

#include "chordkit/Shortcut.h"

#include <QKeySequence>
#include <QString>

#include <optional>

namespace tolvi {

class KeyboardLayout;

// A shortcut as a menu shows it: the key, and the modifiers as key-event flags.
struct MenuKeyEquivalent
{
    // A named key's fixed text (control characters for Return, Tab, Escape, Delete and the
    // space bar, Qt's key name for the arrows and F1-F20); otherwise the single character the
    // layout types for the key without modifiers, letters in lower case.
    QString key;
    quint64 modifierFlags = 0;
    // The same key and modifiers for a QAction's shortcut.
    QKeySequence keySequence;

    bool operator==(const MenuKeyEquivalent &) const = default;
};

namespace ShortcutText {

// The symbols of the modifiers in the order ⌃ ⌥ ⇧ ⌘ 🌐︎ (⌘ stands for the Super key), then
// the key: a fixed mark for a named key (↩, ⎋, ⇥, ⌫, arrows, F1-F20, "Space"), else the character
// the layout types for the key without modifiers, in upper case, or U+FFFD when it types none.
QString displayText(const Shortcut &shortcut, const KeyboardLayout &layout);
// The shortcut as this desktop's own messages name it: "Super+1", "Shift+Super+V",
// "Ctrl+Alt+F5" (modifiers in the order Ctrl, Alt, Shift, Super, then the key's name).
QString desktopText(const Shortcut &shortcut, const KeyboardLayout &layout);
// The modifier symbols alone, in the same order.
QString modifierSymbols(quint64 eventModifierFlags);
// None when the key has no menu equivalent (the layout types no single character for it).
std::optional<MenuKeyEquivalent> menuKeyEquivalent(const Shortcut &shortcut,
                                                   const KeyboardLayout &layout);

} // namespace ShortcutText
} // namespace tolvi
