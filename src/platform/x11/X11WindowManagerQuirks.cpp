#include "platform/WindowManagerQuirks.h"

#include "platform/x11/XcbSupport.h"

#include <QString>

namespace tolvi::WindowManagerQuirks {

namespace {

// The name the window manager gives its check window (EWMH _NET_SUPPORTING_WM_CHECK);
// empty without a window manager or off X11.
QString windowManagerName()
{
    xcb_connection_t *connection = xcb::qtConnection();
    if (!connection)
        return {};
    const std::optional<quint32> check =
        xcb::cardinalProperty(connection, xcb::rootWindow(connection),
                              xcb::atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (!check)
        return {};
    const std::optional<QByteArray> name =
        xcb::property(connection, xcb_window_t(*check), xcb::atom(connection, "_NET_WM_NAME"),
                      xcb::atom(connection, "UTF8_STRING"));
    return name ? QString::fromUtf8(*name) : QString();
}

} // namespace

bool activatesOnlyOrdinaryWindows()
{
    return windowManagerName() == QLatin1String("Weston WM");
}

bool undoesFocusGivenByPrograms()
{
    return windowManagerName() == QLatin1String("Weston WM");
}

} // namespace tolvi::WindowManagerQuirks
