#pragma once

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <xcb/xcb.h>

namespace tolvi::xcb {

// Replies and errors of xcb are malloc'ed; this owns one.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The reply to a request, or none. An error (a window that has gone, say) is an expected
// answer here and is dropped, instead of reaching Qt's event queue as an X error.
template <typename ReplyFunction, typename Cookie>
auto reply(xcb_connection_t *connection, ReplyFunction function, Cookie cookie)
{
    xcb_generic_error_t *error = nullptr;
    auto *answer = function(connection, cookie, &error);
    std::free(error);
    return Reply<std::remove_pointer_t<decltype(answer)>>(answer);
}

// Whether the program runs on Qt's xcb platform, that is on an X server: the one place that
// decides it.
bool runsOnX11();
// Qt's own connection to the display, or null when the program does not run on xcb. (Qt's
// offscreen platform may hold an X connection of its own: callers that must not talk to the
// display there ask runsOnX11() first.)
xcb_connection_t *qtConnection();
xcb_window_t rootWindow(xcb_connection_t *connection);
// The screen number of the display name in DISPLAY (":0.1" is screen 1); 0 when none is given.
// The desktop's per-screen selections (_NET_WM_CM_S<n>, _NET_SYSTEM_TRAY_S<n>) carry it.
int screenNumberOfDisplay();

xcb_atom_t atom(xcb_connection_t *connection, const char *name, bool onlyIfExists = false);

// A window property's raw value; none when the window or the property is missing, or the
// property has another type than asked (XCB_ATOM_ANY accepts every type).
std::optional<QByteArray> property(xcb_connection_t *connection, xcb_window_t window,
                                   xcb_atom_t property, xcb_atom_t type = XCB_ATOM_ANY);
// The same in two steps, so that several requests travel in one round trip.
xcb_get_property_cookie_t requestProperty(xcb_connection_t *connection, xcb_window_t window,
                                          xcb_atom_t property, xcb_atom_t type = XCB_ATOM_ANY);
std::optional<QByteArray> takeProperty(xcb_connection_t *connection,
                                       xcb_get_property_cookie_t cookie,
                                       xcb_atom_t type = XCB_ATOM_ANY);
std::optional<quint32> firstCardinal(const std::optional<QByteArray> &value);
std::optional<quint32> cardinalProperty(xcb_connection_t *connection, xcb_window_t window,
                                        xcb_atom_t property, xcb_atom_t type);

// Asks the window manager to make `window` the active window (_NET_ACTIVE_WINDOW), speaking
// as a pager (source 2): window managers grant such a request on the user's behalf without
// their focus-stealing checks. `userTime` is the time of the user input the request answers,
// XCB_CURRENT_TIME when none is at hand (EWMH allows it). `activeWindowAtom` saves a round
// trip for a caller that has interned _NET_ACTIVE_WINDOW already. Does not flush.
void requestActiveWindow(xcb_connection_t *connection, xcb_window_t window,
                         xcb_timestamp_t userTime = XCB_CURRENT_TIME,
                         xcb_atom_t activeWindowAtom = XCB_ATOM_NONE);

// Whether the window was created by this connection (XIDs carry the client's id base).
bool isOwnWindow(xcb_connection_t *connection, xcb_window_t window);

} // namespace tolvi::xcb
