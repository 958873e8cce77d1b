// The colours an XEmbed tray names for its icons, read from the tray of the test display.

#include "platform/TrayColors.h"
#include "platform/x11/XcbSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tolvi {
namespace {

// Sets (or with an empty list, deletes) _NET_SYSTEM_TRAY_COLORS on the tray's window, and
// waits until the server has done it.
void setTrayColours(xcb_connection_t *connection, xcb_window_t tray,
                    const std::vector<quint32> &values)
{
    const xcb_atom_t colours = xcb::atom(connection, "_NET_SYSTEM_TRAY_COLORS");
    if (values.empty())
        xcb_delete_property(connection, tray, colours);
    else
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, tray, colours, XCB_ATOM_CARDINAL, 32,
                            uint32_t(values.size()), values.data());
    xcb::reply(connection, xcb_get_input_focus_reply, xcb_get_input_focus(connection));
}

TEST(X11TrayColorsTest, TheTraysForegroundColourIsReadAfresh)
{
    xcb_connection_t *connection = xcb::qtConnection();
    ASSERT_TRUE(connection);
    const QByteArray name =
        QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(xcb::screenNumberOfDisplay());
    const auto owner =
        xcb::reply(connection, xcb_get_selection_owner_reply,
                   xcb_get_selection_owner(connection, xcb::atom(connection, name.constData())));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        GTEST_SKIP() << "no XEmbed tray on the test display";
    const xcb_window_t tray = owner->owner;
    const std::optional<QByteArray> before = xcb::property(
        connection, tray, xcb::atom(connection, "_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL);

    // Normal, error, warning and success, 16 bits a channel.
    setTrayColours(connection, tray,
                   {0xeeee, 0xeeee, 0xeeee, 0xffff, 0, 0, 0xffff, 0x8000, 0, 0, 0xffff, 0});
    EXPECT_EQ(TrayColors::foreground(), QColor::fromRgba64(0xeeee, 0xeeee, 0xeeee));
    setTrayColours(connection, tray, {0x2e2e, 0x3434, 0x3636});
    EXPECT_EQ(TrayColors::foreground(), QColor::fromRgba64(0x2e2e, 0x3434, 0x3636));
    // Too short to name a colour, and gone: none.
    setTrayColours(connection, tray, {0x2e2e});
    EXPECT_FALSE(TrayColors::foreground());
    setTrayColours(connection, tray, {});
    EXPECT_FALSE(TrayColors::foreground());

    if (before) {
        std::vector<quint32> values(size_t(before->size()) / sizeof(quint32));
        std::memcpy(values.data(), before->constData(), values.size() * sizeof(quint32));
        setTrayColours(connection, tray, values);
    }
}

} // namespace
} // namespace tolvi
