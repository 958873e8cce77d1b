#include "platform/TrayColors.h"

#include "platform/x11/XcbSupport.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace tolvi::TrayColors {

std::optional<QColor> foreground()
{
    xcb_connection_t *connection = xcb::qtConnection();
    if (!connection)
        return std::nullopt;
    const QByteArray selectionName =
        QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(xcb::screenNumberOfDisplay());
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

} // namespace tolvi::TrayColors
