// The colours an XEmbed tray names for its icons, read from the tray of the test display.

#include "platform/TrayColors.h"
#include "platform/x11/XcbSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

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

// A stand-in XEmbed tray on a display of the test's own: it takes the tray selection, says
// so as trays do (a MANAGER message to the root window), and names its colours.
struct FakeTray
{
    FakeTray(xcb_connection_t *connection, xcb_window_t root) : connection(connection)
    {
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t selection = xcb::atom(connection, "_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = root;
        message.type = xcb::atom(connection, "MANAGER");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = selection;
        message.data.data32[2] = window;
        xcb_send_event(connection, false, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(connection);
    }
    void setForeground(quint32 grey) { setTrayColours(connection, window, {grey, grey, grey}); }

    xcb_connection_t *connection;
    xcb_window_t window;
};

// The colours are followed live: a change of the property on the tray's window, and a new
// tray taking over, each call back; the tray that was replaced no longer counts.
TEST(X11TrayColorsTest, ChangesAndANewTrayAreFollowed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "needs Xvfb";
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return xvfb.canReadLine(); }, 20000));
    const QByteArray display = ':' + xvfb.readLine().trimmed();
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    const xcb_window_t root = xcb::rootWindow(connection);

    FakeTray first(connection, root);
    int calls = 0;
    const std::unique_ptr<TrayColors::Watch> watch = TrayColors::watch([&] { ++calls; }, display);
    ASSERT_TRUE(watch);
    const auto calledBack = [&](int expected) {
        return QTest::qWaitFor([&] { return calls >= expected; }, 3000) && calls == expected;
    };

    first.setForeground(0xeeee);
    EXPECT_TRUE(calledBack(1)) << calls;
    FakeTray second(connection, root); // a tray restarted in other colours
    EXPECT_TRUE(calledBack(2)) << calls;
    second.setForeground(0x2e2e);
    EXPECT_TRUE(calledBack(3)) << calls;
    first.setForeground(0x1111); // no longer the tray
    QTest::qWait(300);
    EXPECT_EQ(calls, 3);

    xcb_disconnect(connection);
    xvfb.kill();
    xvfb.waitForFinished(3000);
}

} // namespace
} // namespace tolvi
