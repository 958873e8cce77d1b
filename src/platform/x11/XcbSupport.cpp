/*
 * Helpers over Qt's xcb connection that the X11 classes share: they find the connection and the
 * root window, intern atoms, read window properties and send _NET_ACTIVE_WINDOW requests. Every
 * reply goes through xcb::reply, so a failed request gives an empty result rather than an X error.
 * Property reads are split into requestProperty and takeProperty, so that callers can send many
 * requests before awaiting the first answer; property chains the two for a single read.
 */
#include "platform/x11/XcbSupport.h"

#include <QGuiApplication>

#include <cstring>

namespace tolvi::xcb {

bool runsOnX11()
{
    // qGuiApp is null without a QGuiApplication, and the platform name is then not asked for.
    return qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t *qtConnection()
{
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

int screenNumberOfDisplay()
{
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    // The dot is searched only after the last colon, so dots in a host name are skipped: "x.y:0.1"
    // gives 1, while a missing dot, a non-number or a negative number gives 0.
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

xcb_window_t rootWindow(xcb_connection_t *connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The first screen in the setup's list; none on a setup that lists no screens.
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name, bool onlyIfExists)
{
    const auto answer =
        xcb::reply(connection, xcb_intern_atom_reply,
                   xcb_intern_atom(connection, onlyIfExists, uint16_t(std::strlen(name)), name));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Window-manager and application properties are short; 64 KiB bounds a hostile one.
constexpr uint32_t maxPropertyLongs = 16384;

xcb_get_property_cookie_t requestProperty(xcb_connection_t *connection, xcb_window_t window,
                                          xcb_atom_t property, xcb_atom_t type)
{
    // The length is counted in 32-bit units from offset 0, so a longer value comes back cut short
    // at the cap.
    return xcb_get_property(connection, false, window, property, type, 0, maxPropertyLongs);
}

std::optional<QByteArray> takeProperty(xcb_connection_t *connection,
                                       xcb_get_property_cookie_t cookie, xcb_atom_t type)
{
    const auto reply = xcb::reply(connection, xcb_get_property_reply, cookie);
    // A reply of type none means the property is not set on the window.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    // On a type mismatch the server reports the real type but sends no value, and this gives none.
    if (type != XCB_ATOM_ANY && reply->type != type)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
}

std::optional<QByteArray> property(xcb_connection_t *connection, xcb_window_t window,
                                   xcb_atom_t property, xcb_atom_t type)
{
    if (window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
        return std::nullopt;
    return takeProperty(connection, requestProperty(connection, window, property, type), type);
}

std::optional<quint32> firstCardinal(const std::optional<QByteArray> &value)
{
    // A value shorter than four bytes gives none; the bytes are read in host order, which is the
    // order xcb delivers format-32 values in.
    if (!value || value->size() < int(sizeof(quint32)))
        return std::nullopt;
    quint32 result = 0;
    std::memcpy(&result, value->constData(), sizeof result);
    return result;
}

std::optional<quint32> cardinalProperty(xcb_connection_t *connection, xcb_window_t window,
                                        xcb_atom_t property, xcb_atom_t type)
{
    return firstCardinal(xcb::property(connection, window, property, type));
}

bool isOwnWindow(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // Clearing the mask bits leaves the base that all XIDs of this client share: with base
    // 0x04000000 and mask 0x001fffff, window 0x04000012 is its own and 0x05000012 is not.
    return window != XCB_WINDOW_NONE &&
           (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

void requestActiveWindow(xcb_connection_t *connection, xcb_window_t window,
                         xcb_timestamp_t userTime, xcb_atom_t activeWindowAtom)
{
    // Interned on demand when the caller has no atom at hand.
    if (activeWindowAtom == XCB_ATOM_NONE)
        activeWindowAtom = atom(connection, "_NET_ACTIVE_WINDOW");
    const xcb_window_t root = rootWindow(connection);
    if (activeWindowAtom == XCB_ATOM_NONE || root == XCB_WINDOW_NONE)
        return;
    xcb_client_message_event_t message;
    // Zeroing fills the unused data words and the padding of the event.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = activeWindowAtom;
    message.data.data32[0] = 2;
    message.data.data32[1] = userTime;
    // The third word is the requester's currently active window, sent as none.
    message.data.data32[2] = XCB_WINDOW_NONE;
    // The message is sent to the root window with the substructure masks, which is where window
    // managers receive EWMH client messages.
    xcb_send_event(connection, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

} // namespace tolvi::xcb
