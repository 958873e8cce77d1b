/*
 * Wraps the hotkey registry's entry for the panel shortcut: it registers the key-down handler and
 * reads the current binding as display text or as a menu key equivalent. Both readers give none
 * while the binding is cleared.
 */
#include "system/PanelToggleShortcut.h"

#include "system/ShortcutNames.h"

namespace tolvi::PanelToggleShortcut {

void registerHandler(std::function<void()> handler, HotkeyRegistry &registry)
{
    registry.addKeyDownHandler(ShortcutNames::togglePanel, std::move(handler));
}

std::optional<QString> currentDisplayString(HotkeyRegistry &registry)
{
    const auto shortcut = registry.shortcut(ShortcutNames::togglePanel);
    if (!shortcut)
        return std::nullopt;
    return registry.displayText(*shortcut);
}

std::optional<MenuKeyEquivalent> menuKeyEquivalent(HotkeyRegistry &registry)
{
    const auto shortcut = registry.shortcut(ShortcutNames::togglePanel);
    if (!shortcut)
        return std::nullopt;
    return registry.menuKeyEquivalent(*shortcut);
}

} // namespace tolvi::PanelToggleShortcut
