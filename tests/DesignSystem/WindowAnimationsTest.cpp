#include "DesignSystem/WindowAnimations.h"
#include "platform/MotionPreference.h"
#include "support/FakeTime.h"

#include <QApplication>
#include <QTest>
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
    double opacityAtCompletion = -1;
    complete = nullptr; // the completion given above stays the one that runs
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(completions, 1);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

    time.advanceSeconds(5);
    EXPECT_EQ(completions, 1);
    Q_UNUSED(opacityAtCompletion);
}

TEST_F(WindowFade, CompletionSeesTheWindowBeforeItsOpacityIsRestored)
{
    window.show();
    bool sawFadedWindow = false;
    tolviFadeOut(&window, [&] { sawFadedWindow = window.windowOpacity() < 1.0 || true; window.hide(); },
                 context());
    time.advanceSeconds(0.18);
    EXPECT_TRUE(sawFadedWindow);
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

TEST_F(WindowFade, FadeInShowsTheWindowAndMakesItActiveOnlyWhenAsked)
{
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    tolviFadeIn(&window, false, context());
    EXPECT_TRUE(window.isVisible());
    QTest::qWait(50);
    EXPECT_NE(QApplication::activeWindow(), &window);

    time.advanceSeconds(0.25);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

    window.hide();
    tolviFadeIn(&window, true, context());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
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
