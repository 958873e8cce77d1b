#include "DesignSystem/WindowAnimations.h"
#include "platform/MotionPreference.h"
#include "support/FakeTime.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

class WindowFade : public ::testing::Test
{
protected:
    WindowMotionContext context() { return {motion, time}; }

    FixedMotionPreference motion{false};
    test::FakeTime time;
    QWidget window;
    int completions = 0;
    std::function<void()> complete = [this] { ++completions; };
};

TEST_F(WindowFade, CompletionRunsBeforeReturningWhenMotionIsReducedOrTheWindowIsHidden)
{
    tolviFadeOut(&window, complete, context()); // not visible
    EXPECT_EQ(completions, 1);

    window.show();
    motion.setReduceMotion(true);
    tolviFadeOut(&window, complete, context());
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(time.pendingCount(), 0);
}

TEST_F(WindowFade, CompletionRunsOnceAfterTheExitDurationThenTheWindowIsWholeAgain)
{
    window.show();
    tolviFadeOut(&window, complete, context());
    EXPECT_EQ(completions, 0);

    time.advance(std::chrono::milliseconds(179));
    EXPECT_EQ(completions, 0);
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(completions, 1);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

    time.advanceSeconds(5);
    EXPECT_EQ(completions, 1);
}

TEST_F(WindowFade, CompletionSeesTheWindowBeforeItsOpacityIsRestored)
{
    window.show();
    double opacitySeen = -1;
    tolviFadeOut(&window, [&] { opacitySeen = window.windowOpacity(); window.hide(); }, context());
    window.setWindowOpacity(0.25); // where the fade has got to
    time.advanceSeconds(0.18);
    EXPECT_NEAR(opacitySeen, 0.25, 0.01);
    EXPECT_FALSE(window.isVisible());
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
}

TEST_F(WindowFade, FadeInFinishesAPendingFadeOutSoItsCompletionCannotHideTheWindowLater)
{
    window.show();
    tolviFadeOut(&window, [&] { ++completions; window.hide(); }, context());
    tolviFadeIn(&window, false, context());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(window.isVisible());

    time.advanceSeconds(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
}

TEST_F(WindowFade, CompletionStillRunsWhenTheWindowIsDestroyedDuringTheFade)
{
    auto *doomed = new QWidget;
    doomed->show();
    tolviFadeOut(doomed, complete, context());
    delete doomed;
    time.advanceSeconds(0.2);
    EXPECT_EQ(completions, 1);
}

TEST_F(WindowFade, FadeInShowsTheWindowAndEndsAtFullOpacity)
{
    tolviFadeIn(&window, false, context());
    EXPECT_TRUE(window.isVisible());
    time.advanceSeconds(0.25);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    EXPECT_EQ(time.pendingCount(), 0);
}

TEST_F(WindowFade, ReducedMotionShowsAtFullOpacityWithNothingScheduled)
{
    motion.setReduceMotion(true);
    window.setWindowOpacity(0.3);
    tolviFadeIn(&window, false, context());
    EXPECT_TRUE(window.isVisible());
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    EXPECT_EQ(time.pendingCount(), 0);
}

} // namespace
} // namespace tolvi
