#pragma once

#include <QByteArray>
#include <QColor>

#include <functional>
#include <memory>
#include <optional>

namespace tolvi::TrayColors {

// The foreground colour an XEmbed system tray asks its icons to be drawn in (the first of the
// colours in _NET_SYSTEM_TRAY_COLORS on the window that owns _NET_SYSTEM_TRAY_S<screen>): the
// panel's own text colour, chosen to read on its background. Asked afresh on every call. None
// without an X11 display, without an XEmbed tray, or when the tray names no colours.
std::optional<QColor> foreground();

// Keeps an eye on those colours while it exists.
class Watch
{
public:
    virtual ~Watch() = default;
};

// Calls `changed` on the GUI thread whenever the tray's colours may have changed: the tray
// changed the property, or a new tray took over (a tray restarted, perhaps in other colours).
// On the display given, else on the program's own; none off X11 or when the display cannot
// be reached.
std::unique_ptr<Watch> watch(std::function<void()> changed, const QByteArray &display = {});

} // namespace tolvi::TrayColors
