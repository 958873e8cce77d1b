#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tolvi::DesktopIconTheme {

// The icon theme a GNOME user chose (org.gnome.desktop.interface icon-theme), read through
// GSettings. Nothing when the schema is not installed, the key is missing or empty, or when
// reading would start a session bus: the dconf backend reads the user's database file
// itself, but it also asks the session bus for change notices as soon as a settings object
// exists, and with no bus that request auto-launches one. So the dconf backend is used only
// when the session has a bus; other backends (keyfile, memory) need none.
std::optional<QString> gnomeSetting();

// The same read from a schema folder of one's own (none when it is empty) and a keyfile of
// settings, for tests. `keyfilePath` empty: the default backend.
std::optional<QString> gnomeSetting(const QString &schemaFolder, const QString &keyfilePath);

// True when XDG_CURRENT_DESKTOP (a colon-separated list) names GNOME or a desktop built on
// its settings ("GNOME", "ubuntu:GNOME", "GNOME-Classic:GNOME", "GNOME-Flashback:GNOME").
bool isGnomeDesktop(const QString &currentDesktop);

// The theme application icons are looked up in: on GNOME its own setting (Qt's platform
// theme reports Adwaita there whatever the user chose), elsewhere the platform theme's name,
// or the GNOME setting when the platform theme names none; hicolor when nothing is known.
// `gnome` is only asked for when it may be used.
QString choose(const QString &platformThemeName, bool gnomeDesktop,
               const std::function<std::optional<QString>()> &gnome);

// Settles the process's icon theme (QIcon::setThemeName) once, from the platform theme, the
// desktop and GNOME's setting as choose() says; hicolor stays the fallback of every theme.
// Later calls do nothing. Returns the theme in use.
QString settle();

} // namespace tolvi::DesktopIconTheme
