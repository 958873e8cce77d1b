#pragma once

#include <QColor>

#include <optional>

namespace tolvi::TrayColors {

// The foreground colour an XEmbed system tray asks its icons to be drawn in (the first of the
// colours in _NET_SYSTEM_TRAY_COLORS on the window that owns _NET_SYSTEM_TRAY_S<screen>): the
// panel's own text colour, chosen to read on its background. Asked afresh on every call. None
// without an X11 display, without an XEmbed tray, or when the tray names no colours.
std::optional<QColor> foreground();

} // namespace tolvi::TrayColors
