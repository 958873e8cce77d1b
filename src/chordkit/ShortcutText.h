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
    // The chord itself: what a key press is compared with while the menu is open (Qt's own
    // key for Shift with a digit is the shifted character, so the sequence cannot tell).
    Shortcut shortcut;

    bool operator==(const MenuKeyEquivalent &) const = default;
};

namespace ShortcutText {

// The shortcut as Linux desktops write it, the one text every surface shows: the modifiers
// by name in the order Ctrl, Alt, Shift, Super, each followed by "+", then the key:
// "Shift+Super+V", "Super+1", "Ctrl+,", "Alt+F5". A named key shows its name ("Return",
// "Esc", "Tab", "Space", "Left", "F1"…); any other key the character the layout types for it
// without modifiers, in upper case, or U+FFFD when it types none. The Function modifier of
// older stored values is left out: no Linux keyboard reports it, so the chord works without it.
QString displayText(const Shortcut &shortcut, const KeyboardLayout &layout);
// The modifiers alone, each followed by "+" ("Shift+Super+"), as a chord begins: what the
// recorder shows while they are held, and what is shown once before a column of digits.
QString modifierNames(quint64 eventModifierFlags);
// The name of one modifier key ("Super", "Alt", "Ctrl", "Shift"); empty for any other flag.
QString modifierName(quint64 eventModifierFlag);
// None when the key has no menu equivalent (the layout types no single character for it).
std::optional<MenuKeyEquivalent> menuKeyEquivalent(const Shortcut &shortcut,
                                                   const KeyboardLayout &layout);

} // namespace ShortcutText
} // namespace tolvi
