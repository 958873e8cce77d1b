/*
 * Checks on a real X11 window manager that tolviFadeIn activates the faded window only when its
 * second argument asks for it. With a fixed motion preference, fake time and a compositor reported
 * as present, an unrequested fade leaves the earlier active window active, and a requested fade
 * makes the new window active.
 */
#include "DesignSystem/WindowAnimations.h"
#include "platform/CompositorStatus.h"
#include "platform/MotionPreference.h"
#include "support/FakeTime.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Activation needs a real window manager: the offscreen platform activates every window.
TEST(WindowFadeX11, FadeInMakesTheWindowActiveOnlyWhenAsked)
{
    FixedMotionPreference motion(false);
    test::FakeTime time;
    FixedCompositorStatus compositor(true); // the fade runs
    const WindowMotionContext context{motion, time, compositor};

    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    QWidget window;
    window.resize(200, 100);
    tolviFadeIn(&window, false, context);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
    EXPECT_EQ(QApplication::activeWindow(), &other);

    window.hide();
    tolviFadeIn(&window, true, context);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

} // namespace
} // namespace tolvi
