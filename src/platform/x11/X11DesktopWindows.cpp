#include "platform/DesktopWindows.h"
#include "platform/x11/XcbSupport.h"

#include <QWidget>

#include <cstring>

namespace tolvi::desktopWindows {

void requestActivation(QWidget &window)
{
    xcb_connection_t *c = xcb::runsOnX11() ? xcb::qtConnection() : nullptr;
    if (!c || !window.windowHandle())
        return;
    xcb::requestActiveWindow(c, xcb_window_t(window.winId()));
    xcb_flush(c);
}

namespace {

// The name the running window manager gives itself (EWMH's supporting check window).
QByteArray windowManagerName(xcb_connection_t *c)
{
    const std::optional<quint32> check = xcb::cardinalProperty(
        c, xcb::rootWindow(c), xcb::atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (!check)
        return {};
    return xcb::property(c, *check, xcb::atom(c, "_NET_WM_NAME"), xcb::atom(c, "UTF8_STRING"))
        .value_or(QByteArray());
}

// Openbox keeps its minimise action (and draws its minimise and maximise buttons) for dialogs
// and normal windows whatever _MOTIF_WM_HINTS ask, and drops them for toolbar windows.
bool keepsMinimiseForDialogs(xcb_connection_t *c)
{
    return windowManagerName(c) == QByteArrayLiteral("Openbox");
}

} // namespace

void offerOnlyMoveAndClose(QWidget &window, bool closable)
{
    xcb_connection_t *c = xcb::runsOnX11() ? xcb::qtConnection() : nullptr;
    if (!c)
        return;
    // Written as _MOTIF_WM_HINTS because Qt leaves every function to the manager for a window
    // without a close button, which brings the minimise and maximise buttons back.
    const xcb_atom_t hints = xcb::atom(c, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    enum : uint32_t {
        hintsFunctions = 1 << 0,
        hintsDecorations = 1 << 1,
        functionMove = 1 << 2,
        functionClose = 1 << 5,
        decorationBorder = 1 << 1,
        decorationTitle = 1 << 3,
    };
    const uint32_t value[5] = {hintsFunctions | hintsDecorations,
                               functionMove | (closable ? uint32_t(functionClose) : 0u),
                               decorationBorder | decorationTitle, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), hints, hints, 32, 5,
                        value);
    if (keepsMinimiseForDialogs(c)) {
        // This manager offers minimise and maximise to every dialog whatever its hints say,
        // and leaves them out only for a toolbar window (title bar and close button kept).
        const xcb_atom_t type = xcb::atom(c, "_NET_WM_WINDOW_TYPE");
        const xcb_atom_t toolbar = xcb::atom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), type,
                            XCB_ATOM_ATOM, 32, 1, &toolbar);
    }
    xcb_flush(c);
}

void showOnAllWorkspaces(QWidget &window)
{
    xcb_connection_t *c = xcb::runsOnX11() ? xcb::qtConnection() : nullptr;
    if (!c)
        return;
    const xcb_atom_t desktop = xcb::atom(c, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE)
        return;
    // EWMH: the desktop number 0xFFFFFFFF means all desktops.
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), desktop,
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(c);
}

bool isDockOrDesktop(quint32 window)
{
    xcb_connection_t *c = xcb::runsOnX11() ? xcb::qtConnection() : nullptr;
    if (window == 0 || !c)
        return false;
    static const xcb_atom_t type = xcb::atom(c, "_NET_WM_WINDOW_TYPE");
    static const xcb_atom_t dock = xcb::atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    static const xcb_atom_t desktop = xcb::atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    const std::optional<QByteArray> types = xcb::property(c, window, type, XCB_ATOM_ATOM);
    if (!types)
        return false;
    for (qsizetype at = 0; at + qsizetype(sizeof(xcb_atom_t)) <= types->size();
         at += qsizetype(sizeof(xcb_atom_t))) {
        xcb_atom_t atom;
        std::memcpy(&atom, types->constData() + at, sizeof atom);
        if (atom == dock || atom == desktop)
            return true;
    }
    return false;
}

} // namespace tolvi::desktopWindows
