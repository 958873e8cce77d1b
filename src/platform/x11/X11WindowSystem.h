#pragma once

#include "platform/ApplicationDirectory.h"
#include "platform/WindowSystem.h"
#include "platform/x11/X11FrontWindow.h"

#include <QHash>

#include <memory>

#include <xcb/xcb.h>

namespace tolvi {

// Applications on an X11 desktop. The frontmost one is the EWMH active window (without a
// window manager: the window with the input focus, walked up to the application's
// top-level window); windows of this program count as none. Its "bundle identifier" is its
// desktop-entry id: from _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE, or the entry whose
// StartupWMClass or file name matches WM_CLASS, else the WM_CLASS class. Its name is the
// entry's Name, else the WM_CLASS class. A terminal emulator is a window whose entry has the
// TerminalEmulator category, or one of the common terminals by WM_CLASS.
class X11WindowSystem final : public WindowSystem
{
public:
    // On Qt's connection to the display, or on the one given (tests of another display).
    explicit X11WindowSystem(const ApplicationDirectory &directory,
                             xcb_connection_t *connection = nullptr);
    ~X11WindowSystem() override;

    std::optional<RunningApp> frontmostApp() const override;
    bool activate(const RunningApp &app) override;
    KeyboardFocus keyboardFocus(const RunningApp &app) const override;
    bool focusDirectly(const RunningApp &app) override;
    QList<RunningApp> runningApps() const override;
    bool activateOwnWindow(quint64 window, quint32 userTime) override;

    // The application of a window whose facts were taken earlier, perhaps on another
    // connection (the clipboard's, when the clipboard changed hands). None for windows of
    // this program.
    std::optional<RunningApp> appFor(const WindowFacts &facts) const;

private:
    xcb_connection_t *connection() const;
    const X11FrontWindow *frontWindow() const;
    // The child of the root window that holds `window` (a window manager's frame, or the
    // window itself); none for none or a window that is gone.
    xcb_window_t topLevelOf(xcb_window_t window) const;
    std::optional<ApplicationDirectory::Entry> entryForWmClass(const QString &instance,
                                                               const QString &className) const;

    const ApplicationDirectory &m_directory;
    xcb_connection_t *m_connection;
    mutable std::unique_ptr<X11FrontWindow> m_frontWindow;
    mutable xcb_atom_t m_activeWindowAtom = XCB_ATOM_NONE;
    // Reading every desktop file on each copy would be slow. A lookup is kept until an
    // application folder changes (an application installed or removed).
    mutable QHash<QString, std::optional<ApplicationDirectory::Entry>> m_wmClassCache;
    mutable QString m_cacheStamp;
};

} // namespace tolvi
