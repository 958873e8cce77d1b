#pragma once

#include "platform/ApplicationDirectory.h"
#include "platform/WindowSystem.h"

#include <QHash>

#include <xcb/xcb.h>

namespace tolvi {

// Applications on an X11 desktop. The frontmost one is the EWMH active window (without a
// window manager: the window with the input focus, walked up to the application's
// top-level window); windows of this program count as none. Its "bundle identifier" is its
// desktop-entry id: from _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE, or the entry whose
// StartupWMClass or file name matches WM_CLASS, else the WM_CLASS class. Its name is the
// entry's Name, else the WM_CLASS class.
class X11WindowSystem final : public WindowSystem
{
public:
    // On Qt's connection to the display, or on the one given (tests of another display).
    explicit X11WindowSystem(const ApplicationDirectory &directory,
                             xcb_connection_t *connection = nullptr);

    std::optional<RunningApp> frontmostApp() const override;
    bool activate(const RunningApp &app) override;

private:
    struct Atoms
    {
        xcb_atom_t activeWindow = XCB_ATOM_NONE;
        xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;
        xcb_atom_t wmState = XCB_ATOM_NONE;
        xcb_atom_t gtkApplicationId = XCB_ATOM_NONE;
        xcb_atom_t kdeDesktopFile = XCB_ATOM_NONE;
        xcb_atom_t wmPid = XCB_ATOM_NONE;
        xcb_atom_t utf8String = XCB_ATOM_NONE;
    };

    xcb_connection_t *connection() const;
    const Atoms &atoms() const;
    bool hasWindowManager(xcb_connection_t *connection) const;
    xcb_window_t focusedTopLevelWindow(xcb_connection_t *connection) const;
    std::optional<ApplicationDirectory::Entry> entryForWmClass(const QString &instance,
                                                               const QString &className) const;

    const ApplicationDirectory &m_directory;
    xcb_connection_t *m_connection;
    mutable std::optional<Atoms> m_atoms;
    // Reading every desktop file on each copy would be slow. A lookup is kept until an
    // application folder changes (an application installed or removed).
    mutable QHash<QString, std::optional<ApplicationDirectory::Entry>> m_wmClassCache;
    mutable QString m_cacheStamp;
};

} // namespace tolvi
