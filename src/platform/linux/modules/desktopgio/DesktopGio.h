#pragma once

#include "platform/linux/desktop/DesktopEntryFile.h"
#include "platform/linux/modules/ModuleDescription.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tolvi {

// What the program reads through GIO: installed desktop entries, GNOME's icon-theme setting
// and the default handlers of link schemes. It lives in a module of its own:
// GIO and the libraries it brings (GObject, GModule, libmount, libblkid, SELinux) are loaded
// the first time one of these is asked for, which a program idle in the tray may never do.
class DesktopGio
{
public:
    virtual ~DesktopGio() = default;

    // DesktopEntryFile's reads, through GIO's desktop-file index.
    virtual std::optional<DesktopEntryFile::Fields> findEntry(const QString &fileName) const = 0;
    virtual std::vector<DesktopEntryFile::Fields> allEntries() const = 0;
    // The changes the index has taken in; the first call starts listening, and the changes
    // are announced through the event loop of the thread that made that call.
    virtual quint64 entryChanges() const = 0;

    // True when the default settings backend would ask the session bus for change notices
    // as soon as a settings object exists (dconf).
    virtual bool settingsBackendNeedsABus() const = 0;
    // GNOME's icon-theme key from the installed schemas through the default backend; or from
    // the schemas in `schemaFolder` through the keyfile `keyfilePath` (empty: the default
    // backend) when a folder is given.
    virtual std::optional<QString> gnomeIconTheme(const QString &schemaFolder,
                                                  const QString &keyfilePath) const = 0;

    // The desktop-entry id of a scheme's default handler ("?" for a handler without an id);
    // empty when there is none.
    virtual QString defaultHandler(const QString &scheme) const = 0;
    // Opens `url` with its scheme's default handler; false when there is none or it failed.
    virtual bool openWithDefaultHandler(const QUrl &url) const = 0;

    // The module that implements it. Without it there are no entries, no icon-theme setting
    // and no default handler.
    static constexpr ModuleDescription module{"libtolvi_desktop_gio.so", "tolvi_desktop_gio_v1",
                                              "GIO unavailable, desktop entries, the GNOME icon "
                                              "theme and default link handlers will not be found:"};
};

} // namespace tolvi
