#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

#include <xcb/xcb.h>

namespace tolvi {

// What the display says about the application window in front, before any desktop entry is
// looked up: enough to name the application later, on another thread if need be.
struct WindowFacts
{
    quint32 window = 0;
    QByteArray wmClass; // instance, NUL, class
    quint32 pid = 0;
    QByteArray gtkApplicationId;
    QByteArray kdeDesktopFile;
    bool operator==(const WindowFacts &) const = default;
};

// Finds the application window in front on one connection: the EWMH active window, or
// without a window manager the window with the input focus walked up to its top-level
// window. Only talks to the X server, so it may run on any thread that owns the connection.
class X11FrontWindow
{
public:
    explicit X11FrontWindow(xcb_connection_t *connection);

    std::optional<WindowFacts> facts() const;
    // An EWMH window manager runs (its check window names itself).
    bool hasWindowManager() const;

private:
    xcb_window_t focusedTopLevelWindow() const;

    xcb_connection_t *m_connection;
    xcb_atom_t m_activeWindow;
    xcb_atom_t m_supportingWmCheck;
    xcb_atom_t m_wmState;
    xcb_atom_t m_gtkApplicationId;
    xcb_atom_t m_kdeDesktopFile;
    xcb_atom_t m_wmPid;
    xcb_atom_t m_utf8String;
};

} // namespace tolvi
