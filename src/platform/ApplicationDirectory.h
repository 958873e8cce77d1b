#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tolvi {

// The installed desktop applications, known by their desktop-entry ids
// ("org.gnome.TextEditor"), which stand where other systems use bundle identifiers.
class ApplicationDirectory
{
public:
    struct Entry
    {
        QString desktopId;
        QString localizedName;
        // The entry has the TerminalEmulator category.
        bool isTerminalEmulator = false;
    };

    virtual ~ApplicationDirectory() = default;
    virtual bool isInstalled(const QString &desktopId) const = 0;
    // The installed entry with this id, for its display name.
    virtual std::optional<Entry> entry(const QString &desktopId) const
    {
        Q_UNUSED(desktopId);
        return std::nullopt;
    }
    // A number that changes whenever the installed entries may have changed: what was looked
    // up under one generation may be stale under another.
    virtual quint64 generation() const { return 0; }
    // The installed applications meant to be listed to the user, in no particular order:
    // entries marked not for menus (helpers, handlers of a file type or a link) are left
    // out. Reads every entry: not on the GUI thread.
    virtual std::vector<Entry> listedApplications() const { return {}; }
    // The entry whose StartupWMClass or file name matches a window's WM_CLASS.
    virtual std::optional<Entry> lookupByWmClass(const QString &instanceName,
                                                 const QString &className) const = 0;
};

} // namespace tolvi
