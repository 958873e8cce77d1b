/*
 * Looks up a quick-paste slot's shortcut in the hotkey registry by the slot's name, and turns it
 * into display text or modifier flags. Every function returns none for a slot outside 1-9 or for a
 * slot without a shortcut.
 */
#include "system/NumberedPasteShortcut.h"

#include "system/ShortcutNames.h"

namespace tolvi::NumberedPasteShortcut {
namespace {

std::optional<Shortcut> shortcutForSlot(int slot, HotkeyRegistry &registry)
{
    if (slot < 1 || slot > int(ShortcutNames::numberedPasteSlots.size()))
        return std::nullopt;
    return registry.shortcut(ShortcutNames::numberedPasteSlots[slot - 1]);
}

} // namespace

std::optional<QString> displayString(int slot, HotkeyRegistry &registry)
{
    const auto shortcut = shortcutForSlot(slot, registry);
    if (!shortcut)
        return std::nullopt;
    return registry.displayText(*shortcut);
}

std::optional<QString> keyText(int slot, HotkeyRegistry &registry)
{
    const auto shortcut = shortcutForSlot(slot, registry);
    if (!shortcut)
        return std::nullopt;
    // Rebuilding the shortcut with the same key code and modifiers 0 makes the registry print the
    // key alone.
    return registry.displayText(Shortcut{shortcut->carbonKeyCode, 0});
}

std::optional<QString> rangeText(HotkeyRegistry &registry)
{
    const auto first = shortcutForSlot(1, registry);
    const auto last = shortcutForSlot(9, registry);
    if (!first || !last || first->carbonModifiers != last->carbonModifiers)
        return std::nullopt;
    // Slots 1 and 9 were both found above, so both keyText results are set; the en dash joins
    // them, as in "Super+1–9".
    return ShortcutText::modifierNames(first->modifierFlags()) + *keyText(1, registry) +
           QChar(0x2013) + *keyText(9, registry);
}

std::optional<quint64> modifierFlags(int slot, HotkeyRegistry &registry)
{
    const auto shortcut = shortcutForSlot(slot, registry);
    if (!shortcut)
        return std::nullopt;
    return shortcut->modifierFlags();
}

} // namespace tolvi::NumberedPasteShortcut
