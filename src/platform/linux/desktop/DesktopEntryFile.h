#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Installed desktop entries, read through GIO (in the GIO module): its
// desktop-file index applies the XDG rules
// (entries in earlier folders mask later ones, Hidden=true removes an entry, a missing TryExec
// program makes it uninstalled) and GKeyFile reads values with their escapes and the locale
// forms with @modifier.
namespace tolvi::DesktopEntryFile {

// The fields of an entry's [Desktop Entry] group that the program reads.
struct Fields
{
    QString desktopId;     // the id without ".desktop", e.g. "org.gnome.TextEditor"
    QString name;          // Name
    QString localizedName; // Name for the user's languages, else Name
    QString startupWmClass;
    QString icon;
    QStringList categories;
    bool noDisplay = false; // installed, but not meant for menus

    bool operator==(const Fields &) const = default;
};

// The installed entry of a desktop-entry id (without ".desktop"); none when no entry has that
// id, the entry is hidden, its TryExec program is missing, or the id is not a plain name.
std::optional<Fields> find(const QString &desktopId);
// Every installed application entry, in no particular order.
std::vector<Fields> all();

// Counts the changes to the installed entries that the index has taken in. The index hears
// of a new or changed file from a file monitor a moment after it is written, and announces
// it through the event loop of the thread that first called this (call it on the GUI
// thread). Counting starts at the first call: whoever compares counts calls it before its
// first look at the entries.
quint64 generation();

} // namespace tolvi::DesktopEntryFile
