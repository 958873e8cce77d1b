#include "settings/WorkAreaPlacement.h"
#include "settings/SettingsView.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// The settings window on the screens it must fit, in each screen's logical pixels: the frame
// window managers draw in device pixels shrinks with the scale.
TEST(WorkAreaPlacement, TheSettingsWindowFitsSmallAndScaledScreens)
{
    struct Case
    {
        const char *screen;
        QRect workArea;
        qreal scale;
        QSize expected;
    };
    const Case cases[] = {
        // A 1080-line screen at 100 % with a panel at the bottom: the usual size.
        {"1920x1080 at 100 %", QRect(0, 0, 1920, 1048), 1.0, QSize(800, 550)},
        // 1366 x 768 at 125 % is 1093 x 614; a 28-pixel panel at the bottom leaves 592.
        {"1366x768 at 125 %", QRect(0, 0, 1093, 592), 1.25, QSize(800, 550)},
        // The same with a panel on the left, and one at the top: the room is where it is.
        {"1366x768 at 125 %, panel left", QRect(40, 0, 1053, 614), 1.25, QSize(800, 550)},
        // 1080 lines at 200 % is 960 x 540; with a panel, the window is made lower.
        {"1920x1080 at 200 %", QRect(0, 0, 960, 520), 2.0, QSize(800, 520 - 16)},
        // A screen lower than the minimum: the minimum height, with the title bar on screen.
        {"800x480 at 100 %", QRect(0, 24, 800, 456), 1.0, QSize(800, 440)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen);
        const QMargins frame = WorkAreaPlacement::estimatedFrame(c.scale);
        const QRect placed = WorkAreaPlacement::fit(SettingsView::usualSize,
                                                    SettingsView::smallestSize, c.workArea, frame);
        EXPECT_EQ(placed.size(), c.expected);
        const QRect framed = placed.marginsAdded(frame);
        if (c.expected.height() + frame.top() + frame.bottom() <= c.workArea.height()) {
            EXPECT_TRUE(c.workArea.contains(framed));
            // Centred in the room that is left.
            EXPECT_LE(std::abs((framed.left() - c.workArea.left()) -
                               (c.workArea.right() - framed.right())),
                      1);
        } else {
            EXPECT_EQ(framed.topLeft(), c.workArea.topLeft());
        }
    }
}

} // namespace
} // namespace tolvi
