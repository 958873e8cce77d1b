/*
 * Converts modifier sets between three encodings: key-event flags, Qt modifiers and the Carbon
 * masks a Shortcut stores. The Shortcut conversions all walk one five-row table that pairs each
 * event flag with its Carbon mask, so each direction keeps exactly those five modifiers and drops
 * every other bit. The Qt conversions map only four of them: function has no Qt counterpart, so it
 * is lost on the way to Qt and never comes back.
 */
#include "chordkit/Shortcut.h"

#include <array>

namespace tolvi {
namespace {

// One modifier in both encodings; the five rows are the only bits a Shortcut keeps.
struct ModifierRow
{
    quint64 eventFlag;
    int carbonMask;
};

constexpr std::array<ModifierRow, 5> modifierRows{{
    {EventModifierFlag::control, CarbonModifier::control},
    {EventModifierFlag::option, CarbonModifier::option},
    {EventModifierFlag::shift, CarbonModifier::shift},
    {EventModifierFlag::command, CarbonModifier::command},
    {EventModifierFlag::function, CarbonModifier::function},
}};

} // namespace

// Function is not mapped, so flags shift|function give only Qt::ShiftModifier.
Qt::KeyboardModifiers qtModifiersFromEventFlags(quint64 flags)
{
    Qt::KeyboardModifiers result;
    if (flags & EventModifierFlag::shift)
        result |= Qt::ShiftModifier;
    if (flags & EventModifierFlag::control)
        result |= Qt::ControlModifier;
    if (flags & EventModifierFlag::option)
        result |= Qt::AltModifier;
    if (flags & EventModifierFlag::command)
        result |= Qt::MetaModifier;
    return result;
}

quint64 eventFlagsFromQtModifiers(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= EventModifierFlag::shift;
    if (modifiers & Qt::ControlModifier)
        flags |= EventModifierFlag::control;
    if (modifiers & Qt::AltModifier)
        flags |= EventModifierFlag::option;
    if (modifiers & Qt::MetaModifier)
        flags |= EventModifierFlag::command;
    return flags;
}

// Tests each row's event flag: shift plus an unknown bit gives carbon 0x200, with the unknown bit
// dropped.
Shortcut Shortcut::fromEventFlags(int keyCode, quint64 eventModifierFlags)
{
    int carbon = 0;
    for (const ModifierRow &row : modifierRows) {
        if (eventModifierFlags & row.eventFlag)
            carbon |= row.carbonMask;
    }
    return Shortcut{keyCode, carbon};
}

// ANDs the input with each mask, so 0x200|0x1 gives 0x200. The key code is kept unchecked.
Shortcut Shortcut::fromCarbon(int keyCode, int carbonModifiers)
{
    int carbon = 0;
    for (const ModifierRow &row : modifierRows)
        carbon |= carbonModifiers & row.carbonMask;
    return Shortcut{keyCode, carbon};
}

// Inverse of fromEventFlags for the five masks: 0x1100 (control|command) gives the control and
// command flags.
quint64 Shortcut::modifierFlags() const
{
    quint64 flags = 0;
    for (const ModifierRow &row : modifierRows) {
        if (carbonModifiers & row.carbonMask)
            flags |= row.eventFlag;
    }
    return flags;
}

} // namespace tolvi
