/*
 * Binds each slot name to the digit key code at the same index of the shortcut name tables. It
 * also adds key-down handlers that report the slot's 0-based index.
 */
#include "system/NumberedShortcutsController.h"

#include "system/ShortcutNames.h"

namespace tolvi {

NumberedShortcutsController::NumberedShortcutsController(HotkeyRegistry &registry)
    : m_registry(registry)
{
}

void NumberedShortcutsController::applyMasterKey(MasterKeyModifiers modifiers)
{
    const quint64 flags = modifiers.eventModifierFlags();
    for (size_t i = 0; i < ShortcutNames::numberedPasteSlots.size(); ++i) {
        m_registry.setShortcut(Shortcut::fromEventFlags(ShortcutNames::digitKeyCodes[i], flags),
                               ShortcutNames::numberedPasteSlots[i]);
    }
}

void NumberedShortcutsController::registerHandlers(std::function<void(int)> onPasteSlot)
{
    for (size_t i = 0; i < ShortcutNames::numberedPasteSlots.size(); ++i) {
        // The index is copied into each handler, so every handler reports its own slot and not the
        // loop's last value.
        m_registry.addKeyDownHandler(ShortcutNames::numberedPasteSlots[i],
                                     [onPasteSlot, index = int(i)] { onPasteSlot(index); });
    }
}

} // namespace tolvi
