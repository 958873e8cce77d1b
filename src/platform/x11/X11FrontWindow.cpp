#include "platform/x11/X11FrontWindow.h"

#include "platform/x11/XcbSupport.h"

#include <array>
#include <cstring>

namespace tolvi {

namespace {

// A window's ancestry is shallow; the bound guards against a tree that changes under us.
constexpr int maxWalkUp = 64;

} // namespace

X11FrontWindow::X11FrontWindow(xcb_connection_t *connection) : m_connection(connection)
{
    // All names are asked for before the first answer is awaited: one round trip.
    constexpr std::array names{"_NET_ACTIVE_WINDOW",  "_NET_SUPPORTING_WM_CHECK", "WM_STATE",
                               "_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE", "_NET_WM_PID",
                               "UTF8_STRING"};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, names.size()> atoms{};
    for (size_t i = 0; i < names.size(); ++i) {
        const auto answer = xcb::reply(connection, xcb_intern_atom_reply, cookies[i]);
        atoms[i] = answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    m_activeWindow = atoms[0];
    m_supportingWmCheck = atoms[1];
    m_wmState = atoms[2];
    m_gtkApplicationId = atoms[3];
    m_kdeDesktopFile = atoms[4];
    m_wmPid = atoms[5];
    m_utf8String = atoms[6];
}

// An EWMH window manager names a child window of its own on the root window, and that
// window names itself too; a stale property left by a window manager that has gone does not.
bool X11FrontWindow::hasWindowManager() const
{
    xcb_connection_t *c = m_connection;
    const xcb_window_t root = xcb::rootWindow(c);
    const std::optional<quint32> check =
        xcb::cardinalProperty(c, root, m_supportingWmCheck, XCB_ATOM_WINDOW);
    if (!check || *check == XCB_WINDOW_NONE)
        return false;
    const std::optional<quint32> self =
        xcb::cardinalProperty(c, *check, m_supportingWmCheck, XCB_ATOM_WINDOW);
    return self && *self == *check;
}

xcb_window_t X11FrontWindow::focusedTopLevelWindow() const
{
    xcb_connection_t *c = m_connection;
    const xcb_window_t root = xcb::rootWindow(c);
    const auto focus = xcb::reply(c, xcb_get_input_focus_reply, xcb_get_input_focus(c));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return XCB_WINDOW_NONE;
    // The focus may be on a child of the application's window; its top-level window is the
    // one with WM_STATE (or, before a window manager ever ran, with WM_CLASS).
    xcb_window_t window = focus->focus;
    for (int depth = 0; depth < maxWalkUp && window != root && window != XCB_WINDOW_NONE; ++depth) {
        if (xcb::property(c, window, m_wmState) ||
            xcb::property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))
            return window;
        const auto tree = xcb::reply(c, xcb_query_tree_reply, xcb_query_tree(c, window));
        if (!tree)
            return XCB_WINDOW_NONE;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

// Every question is asked before the first answer is awaited: this runs on each copy, and
// each round trip to the display counts.
std::optional<WindowFacts> X11FrontWindow::facts() const
{
    xcb_connection_t *c = m_connection;
    const xcb_window_t root = xcb::rootWindow(c);

    const auto checkCookie = xcb::requestProperty(c, root, m_supportingWmCheck, XCB_ATOM_WINDOW);
    const auto activeCookie = xcb::requestProperty(c, root, m_activeWindow, XCB_ATOM_WINDOW);
    const std::optional<quint32> check =
        xcb::firstCardinal(xcb::takeProperty(c, checkCookie, XCB_ATOM_WINDOW));
    xcb_window_t window = xcb::firstCardinal(xcb::takeProperty(c, activeCookie, XCB_ATOM_WINDOW))
                              .value_or(XCB_WINDOW_NONE);

    struct Cookies
    {
        xcb_get_property_cookie_t wmClass, pid, gtkId, kdeFile;
    };
    const auto request = [&](xcb_window_t w) {
        return Cookies{xcb::requestProperty(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                       xcb::requestProperty(c, w, m_wmPid, XCB_ATOM_CARDINAL),
                       xcb::requestProperty(c, w, m_gtkApplicationId, m_utf8String),
                       xcb::requestProperty(c, w, m_kdeDesktopFile, m_utf8String)};
    };
    bool managed = false;
    std::optional<Cookies> cookies;
    if (check && *check != XCB_WINDOW_NONE) {
        const auto selfCookie =
            xcb::requestProperty(c, *check, m_supportingWmCheck, XCB_ATOM_WINDOW);
        if (window != XCB_WINDOW_NONE)
            cookies = request(window);
        managed = xcb::firstCardinal(xcb::takeProperty(c, selfCookie, XCB_ATOM_WINDOW)) == *check;
    }
    if (!managed) {
        if (cookies) // answers about a window that is not the frontmost one after all
            for (const auto &cookie :
                 {cookies->wmClass, cookies->pid, cookies->gtkId, cookies->kdeFile})
                xcb_discard_reply(c, cookie.sequence);
        window = focusedTopLevelWindow();
        cookies.reset();
        if (window != XCB_WINDOW_NONE)
            cookies = request(window);
    }
    if (!cookies)
        return std::nullopt;
    WindowFacts facts;
    facts.window = window;
    facts.wmClass = xcb::takeProperty(c, cookies->wmClass, XCB_ATOM_STRING).value_or(QByteArray());
    facts.pid =
        xcb::firstCardinal(xcb::takeProperty(c, cookies->pid, XCB_ATOM_CARDINAL)).value_or(0);
    facts.gtkApplicationId =
        xcb::takeProperty(c, cookies->gtkId, m_utf8String).value_or(QByteArray());
    facts.kdeDesktopFile =
        xcb::takeProperty(c, cookies->kdeFile, m_utf8String).value_or(QByteArray());
    return facts;
}

} // namespace tolvi
