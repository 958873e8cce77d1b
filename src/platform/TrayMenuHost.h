#pragma once

namespace tolvi::TrayMenuHost {

// Whether a StatusNotifierItem host shows the tray icon and its menu: a watcher on the session
// bus with a host registered, which is what the toolkit asks when it chooses how to show the
// icon. Without a session bus (or a host), the icon docks in an XEmbed tray, if any.
bool showsMenus();

} // namespace tolvi::TrayMenuHost
