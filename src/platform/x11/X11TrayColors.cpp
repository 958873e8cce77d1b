#include "platform/TrayColors.h"

#include "platform/x11/XcbSupport.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <algorithm>
#include <cstring>

namespace tolvi::TrayColors {

namespace {

QByteArray traySelectionName()
{
    return QByteArrayLiteral("_NET_SYSTEM_TRAY_S") +
           QByteArray::number(xcb::screenNumberOfDisplay());
}

// On a connection of its own, so that the events it asks for never change what Qt's
// connection asked for on the same windows (Qt follows the tray's window too).
class X11Watch final : public Watch
{
public:
    X11Watch(std::function<void()> changed, xcb_connection_t *connection)
        : m_changed(std::move(changed)), m_connection(connection)
    {
        m_selection = xcb::atom(m_connection, traySelectionName().constData());
        m_colours = xcb::atom(m_connection, "_NET_SYSTEM_TRAY_COLORS");
        m_manager = xcb::atom(m_connection, "MANAGER");
        // A tray announces that it took over with a MANAGER message to the root window.
        const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, xcb::rootWindow(m_connection), XCB_CW_EVENT_MASK,
                                     &rootEvents);
        watchOwner();
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection),
                                                       QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { readEvents(); });
    }
    ~X11Watch() override
    {
        m_notifier.reset();
        xcb_disconnect(m_connection);
    }
    X11Watch(const X11Watch &) = delete;
    X11Watch &operator=(const X11Watch &) = delete;

private:
    // Asks for the property changes of the window that owns the tray selection now.
    void watchOwner()
    {
        const auto owner = xcb::reply(m_connection, xcb_get_selection_owner_reply,
                                      xcb_get_selection_owner(m_connection, m_selection));
        m_owner = owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
        if (m_owner != XCB_WINDOW_NONE) {
            // Checked, so the server has taken the request before anyone is told of the new
            // tray: a change the tray makes after that is seen. A window that is gone by now
            // only earns an error, which is dropped.
            const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            std::free(xcb_request_check(
                m_connection, xcb_change_window_attributes_checked(m_connection, m_owner,
                                                                   XCB_CW_EVENT_MASK, &events)));
        }
        xcb_flush(m_connection);
    }

    void readEvents()
    {
        bool changed = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (message->type == m_manager && message->format == 32 &&
                    message->data.data32[1] == m_selection) {
                    watchOwner();
                    changed = true;
                }
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
                if (notify->window == m_owner && notify->atom == m_colours)
                    changed = true;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection))
            m_notifier->setEnabled(false); // the display went away
        // Once for a burst of events: the reader asks for the colours afresh anyway.
        if (changed && m_changed)
            m_changed();
    }

    std::function<void()> m_changed;
    xcb_connection_t *m_connection;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_colours = XCB_ATOM_NONE;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    xcb_window_t m_owner = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace

std::optional<QColor> foreground()
{
    xcb_connection_t *connection = xcb::qtConnection();
    if (!connection)
        return std::nullopt;
    const QByteArray selectionName = traySelectionName();
    const xcb_atom_t selection = xcb::atom(connection, selectionName.constData(), true);
    const xcb_atom_t colours = xcb::atom(connection, "_NET_SYSTEM_TRAY_COLORS", true);
    if (selection == XCB_ATOM_NONE || colours == XCB_ATOM_NONE)
        return std::nullopt;
    const auto owner = xcb::reply(connection, xcb_get_selection_owner_reply,
                                  xcb_get_selection_owner(connection, selection));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    // Twelve CARDINALs: red, green and blue (16 bits each) of the normal, error, warning and
    // success colours, in that order.
    const std::optional<QByteArray> value =
        xcb::property(connection, owner->owner, colours, XCB_ATOM_CARDINAL);
    if (!value || value->size() < qsizetype(3 * sizeof(quint32)))
        return std::nullopt;
    quint32 rgb[3];
    std::memcpy(rgb, value->constData(), sizeof rgb);
    const auto channel = [](quint32 v) { return quint16(std::min<quint32>(v, 0xFFFF)); };
    return QColor::fromRgba64(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

std::unique_ptr<Watch> watch(std::function<void()> changed, const QByteArray &display)
{
    if (display.isEmpty() && !xcb::runsOnX11())
        return nullptr;
    xcb_connection_t *connection =
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11Watch>(std::move(changed), connection);
}

} // namespace tolvi::TrayColors
