#include "platform/CompositorStatus.h"

#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tolvi {
namespace {

// Plays the compositing manager: owns _NET_WM_CM_S0 through a window of its own for as long
// as it lives.
class PretendCompositor
{
public:
    explicit PretendCompositor(xcb_connection_t *connection) : m_connection(connection)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        m_window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "_NET_WM_CM_S0";
        auto *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        xcb_set_selection_owner(connection, m_window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        xcb_flush(connection);
    }
    ~PretendCompositor()
    {
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window;
};

TEST(CompositorStatusX11, FollowsTheOwnerOfTheCompositingSelection)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    CompositorStatus &status = CompositorStatus::forApplication();
    EXPECT_FALSE(status.isCompositing()); // the test display runs none

    {
        PretendCompositor compositor(x11->connection());
        QTest::qWait(1100); // the answer is kept for a second
        EXPECT_TRUE(status.isCompositing());
    }
    QTest::qWait(1100);
    EXPECT_FALSE(status.isCompositing());
}

} // namespace
} // namespace tolvi
