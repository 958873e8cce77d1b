#pragma once

#include <QString>

namespace tolvi::DesktopThemeName {

// Whether a theme's name marks its dark variant, as desktops name them: a word "dark"
// ("Adwaita-dark", "Mint-Y-Dark-Aqua", "Materia-dark-compact", "Nordic-darker"), or a
// name ending in "Dark" ("BreezeDark", "OrchisDark"). Letter case does not matter.
bool isDark(const QString &themeName);

} // namespace tolvi::DesktopThemeName
