/*
 * Checks tolviFadeOut and tolviFadeIn against a fake clock, a fixed motion preference and a fixed
 * compositor status. Where no fade would be seen, the completion runs before return and no timer
 * is left. Otherwise the completion runs once, after the exit duration, and opacity is restored to
 * 1 after it runs. A fade-in also finishes a pending fade-out, and a completion still runs when
 * its window is destroyed mid-fade.
 */
#include "DesignSystem/WindowAnimations.h"
#include "platform/CompositorStatus.h"
#include "platform/MotionPreference.h"
#include "support/FakeTime.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

class WindowFade : public ::testing::Test
{
protected:
    // Built on each call from references to the members, so later changes to the motion or
    // compositor settings reach the next fade.
    WindowMotionContext context() { return {motion, time, compositor}; }

    // By default motion is not reduced and the desktop composites, so fades run unless a test
    // changes this.
    FixedMotionPreference motion{false};
    FixedCompositorStatus compositor{true};
    test::FakeTime time;
    QWidget window;
    int completions = 0;
    std::function<void()> complete = [this] { ++completions; };
};

// Where nobody would see a fade (motion reduced, or no compositor to show a window's
// opacity), a window goes at once: no timer is left behind to run the completion later.
struct UnseenFade
{
    const char *name;
    bool reduceMotion;
    bool compositing;
};
// Each case removes at least one of the two conditions a visible fade needs.
constexpr UnseenFade unseenFades[] = {
    {"motion reduced", true, true},
    {"no compositor", false, false},
    {"both", true, false},
};

// The window was never shown.
TEST_F(WindowFade, CompletionRunsBeforeReturningWhenTheWindowIsHidden)
{
    tolviFadeOut(&window, complete, context());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(time.pendingCount(), 0);
}

TEST_F(WindowFade, CompletionRunsBeforeReturningWhereNoFadeWouldBeSeen)
{
    for (const UnseenFade &c : unseenFades) {
        SCOPED_TRACE(c.name);
        motion.setReduceMotion(c.reduceMotion);
        compositor.setCompositing(c.compositing);
        window.show();
        bool visibleInCompletion = false;
        const int before = completions;
        tolviFadeOut(
            &window,
            [&] {
                ++completions;
                // Captured inside the completion, showing the window was still up when it ran.
                visibleInCompletion = window.isVisible();
                window.hide();
            },
            context());
        EXPECT_EQ(completions, before + 1);
        EXPECT_TRUE(visibleInCompletion); // the completion still decides when it goes
        EXPECT_FALSE(window.isVisible());
        EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
        EXPECT_EQ(time.pendingCount(), 0);
    }
}

TEST_F(WindowFade, FadeInShowsWholeAtOnceWhereNoFadeWouldBeSeen)
{
    for (const UnseenFade &c : unseenFades) {
        SCOPED_TRACE(c.name);
        motion.setReduceMotion(c.reduceMotion);
        compositor.setCompositing(c.compositing);
        window.hide();
        window.setWindowOpacity(0.3);
        tolviFadeIn(&window, false, context());
        EXPECT_TRUE(window.isVisible());
        EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
        EXPECT_EQ(time.pendingCount(), 0);
    }
}

TEST_F(WindowFade, AFadeUnderWayEndsAtOnceWhenTheCompositorHasGone)
{
    window.show();
    tolviFadeIn(&window, false, context());
    // The running fade-in holds exactly one timer.
    EXPECT_EQ(time.pendingCount(), 1);
    compositor.setCompositing(false);
    tolviFadeOut(
        &window,
        [&] {
            ++completions;
            window.hide();
        },
        context());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    EXPECT_EQ(time.pendingCount(), 0);
}

// The exit lasts 180 ms: at 179 ms nothing has run, at 180 ms the completion runs once, and it
// never runs again.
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
    tolviFadeOut(
        &window,
        [&] {
            opacitySeen = window.windowOpacity();
            window.hide();
        },
        context());
    // Stands in for the fade's progress.
    window.setWindowOpacity(0.25); // where the fade has got to
    time.advanceSeconds(0.18);
    // The completion saw the opacity the fade had reached; the window returns to 1 only
    // afterwards.
    EXPECT_NEAR(opacitySeen, 0.25, 0.01);
    EXPECT_FALSE(window.isVisible());
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
}

// The fade-in runs the pending completion at once (hiding the window), then shows it, so no later
// timer can hide it again.
TEST_F(WindowFade, FadeInFinishesAPendingFadeOutSoItsCompletionCannotHideTheWindowLater)
{
    window.show();
    tolviFadeOut(
        &window,
        [&] {
            ++completions;
            window.hide();
        },
        context());
    tolviFadeIn(&window, false, context());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(window.isVisible());

    time.advanceSeconds(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
}

// The timer must survive the window's deletion and still run the completion.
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
    // Within 0.25 s the fade-in reaches full opacity and leaves no timer behind.
    time.advanceSeconds(0.25);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    EXPECT_EQ(time.pendingCount(), 0);
}

} // namespace
} // namespace tolvi
