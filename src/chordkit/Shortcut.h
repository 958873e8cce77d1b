#pragma once

#include <Qt>
#include <QtGlobal>

namespace tolvi {

// Modifier flags of key events, with the values the stored settings and the settings
// window use. Only the five below survive in a shortcut.
namespace EventModifierFlag {
inline constexpr quint64 shift = quint64(1) << 17;
inline constexpr quint64 control = quint64(1) << 18;
inline constexpr quint64 option = quint64(1) << 19;
inline constexpr quint64 command = quint64(1) << 20;
inline constexpr quint64 function = quint64(1) << 23;
} // namespace EventModifierFlag

// Carbon masks: the modifier encoding of stored shortcuts.
namespace CarbonModifier {
inline constexpr int command = 0x100;
inline constexpr int shift = 0x200;
inline constexpr int option = 0x800;
inline constexpr int control = 0x1000;
inline constexpr int function = 0x20000;
} // namespace CarbonModifier

// Event flags as Qt modifiers: command is the Super key (Qt's Meta); function has none.
Qt::KeyboardModifiers qtModifiersFromEventFlags(quint64 flags);
quint64 eventFlagsFromQtModifiers(Qt::KeyboardModifiers modifiers);

// A keyboard shortcut: a virtual key code of the ANSI layout and a set of the five
// modifiers, kept as Carbon masks.
struct Shortcut
{
    int carbonKeyCode = 0;
    int carbonModifiers = 0;

    // Keeps the five modifiers of `eventModifierFlags` and drops every other flag.
    static Shortcut fromEventFlags(int keyCode, quint64 eventModifierFlags);
    // Keeps the five Carbon masks of `carbonModifiers` and drops every other bit.
    static Shortcut fromCarbon(int keyCode, int carbonModifiers);

    // The modifiers as key-event flags.
    quint64 modifierFlags() const;
    Qt::KeyboardModifiers qtModifiers() const { return qtModifiersFromEventFlags(modifierFlags()); }

    bool operator==(const Shortcut &) const = default;
};

} // namespace tolvi
