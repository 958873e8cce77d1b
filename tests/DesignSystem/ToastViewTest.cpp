/*
 * Tests the toast bubble view against a toast manager run on fake time, using the fixture's theme
 * manager and fixed compositor status. Each test builds a view with makeView, raises toasts
 * through the manager, and waits in real time for the view's presentation to reach 1.0 (resting)
 * or 0.0 (hidden). Moving the fake clock forward withdraws a toast once its duration has passed.
 * Geometry checks read bubbleRect and restingBubbleRect, and colour checks grab the view, sample
 * pixels and save each rendering to the gallery.
 */
#include "DesignSystem/ToastView.h"
#include "DesignSystem/TolviSystemColors.h"
#include "ThemedWidgetFixture.h"
#include "support/FakeTime.h"
#include "toaster/ToastManager.h"

#include <QTest>

namespace tolvi {
namespace {

using test::galleryLooks;

class ToastViewTest : public test::ThemedWidgetTest
{
protected:
    void SetUp() override
    {
        ThemedWidgetTest::SetUp();
        // The one fake clock is passed for both of the manager's time arguments, so a single
        // advanceSeconds drives both.
        toasts = std::make_unique<ToastManager>(toastDefaults, time, time);
    }
    void TearDown() override
    {
        // The view holds a reference to the toast manager, so the view must be destroyed first.
        view.reset();
        toasts.reset();
        // The base TearDown runs last because it destroys the theme manager that the view was
        // built on.
        ThemedWidgetTest::TearDown();
    }

    ToastView &makeView(bool translucentWindow = false)
    {
        // Any earlier view is replaced, so a loop can call makeView once per case.
        view = std::make_unique<ToastView>(*toasts, *manager, compositor);
        // With a translucent window, pixels the view leaves unpainted grab with alpha 0 instead of
        // the window colour.
        view->setAttribute(Qt::WA_TranslucentBackground, translucentWindow);
        view->resize(600, 140);
        view->show();
        return *view;
    }

    // Until the bubble rests after its spring.
    bool waitForRest()
    {
        // The check is for exactly 1.0. It gives up after 3000 ms and returns false, so callers
        // wrap it in ASSERT_TRUE.
        return QTest::qWaitFor([&] { return view->presentation() == 1.0; }, 3000);
    }

    InMemoryDefaultsStore toastDefaults;
    test::FakeTime time;
    std::unique_ptr<ToastManager> toasts;
    std::unique_ptr<ToastView> view;
};

using ToastView_ = ToastViewTest;

TEST_F(ToastViewTest, NothingIsDrawnWithoutAToast)
{
    // The window is translucent so that any painted pixel shows up as non-zero alpha. Every
    // seventh pixel in each direction is sampled.
    makeView(true);
    EXPECT_TRUE(view->bubbleRect().isEmpty());
    const QImage image = view->grab().toImage();
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(image.pixelColor(x, y).alpha(), 0);
}

TEST_F(ToastViewTest, ArrivingToastSlidesDownToRestCentredFortyEightFromTheTop)
{
    makeView();
    toasts->info(QStringLiteral("Copied to clipboard"), 5);
    // Set hidden at once; the slide starts on the next turn of the event loop.
    EXPECT_EQ(view->presentation(), 0.0);
    // Before the slide starts, the bubble sits off screen at -220.
    EXPECT_EQ(view->bubbleRect().top(), -220);
    ASSERT_TRUE(waitForRest());

    const QRect bubble = view->bubbleRect();
    const QFontMetrics metrics(TolviTheme::systemFont(12, QFont::Medium));
    EXPECT_EQ(bubble.top(), 48);
    // The width is the text advance plus 14 for the symbol slot, a 10-px gap and 12-px padding on
    // each side (48 in all). For example, 100 px of text gives a 148-px bubble.
    EXPECT_EQ(bubble.width(),
              metrics.horizontalAdvance(QStringLiteral("Copied to clipboard")) + 14 + 10 + 24);
    // The tolerance of 1 px allows for rounding when the width and the bubble differ in parity.
    EXPECT_LE(std::abs(bubble.center().x() - view->width() / 2), 1);
    EXPECT_EQ(view->bubbleRegion().boundingRect(), bubble);
}

TEST_F(ToastViewTest, ALongMessageStaysOnOneLine)
{
    makeView();
    toasts->success(QStringLiteral("Short"), 5);
    // This is the resting height of a short, single-line message, used as the reference.
    const int oneLine = view->restingBubbleRect().height();
    const QString longMessage(200, QLatin1Char('w'));
    toasts->success(longMessage, 5);
    const QFontMetrics metrics(TolviTheme::systemFont(12, QFont::Medium));
    EXPECT_EQ(view->restingBubbleRect().height(), oneLine);
    // The long message is neither wrapped nor clamped: the bubble is its text plus 48, even though
    // that is wider than the 600-px view.
    EXPECT_EQ(view->restingBubbleRect().width(), metrics.horizontalAdvance(longMessage) + 48);
    EXPECT_GT(view->restingBubbleRect().width(), view->width());
}

TEST_F(ToastViewTest, WithdrawnToastSlidesUpAndIsGoneAfterTheManagerClearsIt)
{
    makeView();
    toasts->success(QStringLiteral("Saved"), 1);
    ASSERT_TRUE(waitForRest());
    time.advanceSeconds(1); // the toast's duration: it is withdrawn
    EXPECT_FALSE(toasts->isPresented());
    // The slide up runs on real event-loop time, not the fake clock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->presentation() == 0.0; }, 3000));
    EXPECT_LT(view->bubbleRect().bottom(), 0);
    // 0.3 s more of fake time after the withdrawal is what the manager needs to clear the toast.
    time.advanceSeconds(0.3);
    EXPECT_FALSE(toasts->current().has_value());
    EXPECT_TRUE(view->bubbleRect().isEmpty());
}

TEST_F(ToastViewTest, AToastRaisedWhileTheLastSlidesOutComesBackDownWithTheNewMessage)
{
    makeView();
    toasts->success(QStringLiteral("First"), 1);
    ASSERT_TRUE(waitForRest());
    time.advanceSeconds(1);
    // After 100 ms of real time the first bubble is only partway through its slide out.
    QTest::qWait(100); // part of the way up
    toasts->error(QStringLiteral("Second"), 5);
    ASSERT_TRUE(waitForRest());
    EXPECT_EQ(view->bubbleRect().top(), 48);
    EXPECT_EQ(toasts->current()->message, QStringLiteral("Second"));
}

TEST_F(ToastViewTest, AReplacementWhilePresentedChangesInPlaceWithoutASlide)
{
    makeView();
    toasts->info(QStringLiteral("One"), 5);
    ASSERT_TRUE(waitForRest());
    toasts->success(QStringLiteral("Two"), 5);
    // One turn of the event loop is enough to start a slide if there were one. Presentation
    // staying at 1.0 shows there is none.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->presentation(), 1.0);
    EXPECT_EQ(view->bubbleRect().top(), 48);
}

TEST_F(ToastViewTest, TheSpringSettlesWithinItsDurationAfterASmallOvershoot)
{
    // The spring is a static shared by every view, so it is tested without building one.
    const Spring &spring = ToastView::spring;
    const double duration = spring.settlingDuration();
    EXPECT_NEAR(duration, 0.59, 0.03);
    EXPECT_NEAR(spring.value(duration), 1.0, 0.001);
    double peak = 0;
    // The spring is sampled every millisecond up to its settling time to find its highest value,
    // which should be an overshoot of about 3%.
    for (double t = 0; t < duration; t += 0.001)
        peak = std::max(peak, spring.value(t));
    EXPECT_NEAR(peak, 1.03, 0.01);
}

struct StyleCase
{
    const char *name;
    // This is a pointer to one of the manager's raising methods, called later as
    // ((*toasts).*raise)(message, duration).
    void (ToastManager::*raise)(const QString &, double);
};

TEST_F(ToastViewTest, EveryStyleIsDrawnInTheThemeOfEachLook)
{
    const StyleCase cases[] = {{"success", &ToastManager::success},
                               {"info", &ToastManager::info},
                               {"error", &ToastManager::error}};
    for (const auto &look : galleryLooks) {
        use(look);
        const QColor card = themed(TolviTheme::Background::card, look.dark);
        const QColor text = themed(TolviTheme::TextColor::primary, look.dark);
        for (const StyleCase &c : cases) {
            SCOPED_TRACE(look.tag().toStdString() + " " + c.name);
            makeView();
            ((*toasts).*(c.raise))(QStringLiteral("Copied to clipboard"), 5);
            ASSERT_TRUE(waitForRest());
            const QImage image = view->grab().toImage();
            test::saveToGallery(
                QPixmap::fromImage(image),
                QStringLiteral("toast-%1-%2").arg(QLatin1String(c.name), look.tag()));
            const QRect bubble = view->bubbleRect();
            // Card: opaque here (no compositor); just inside the padding, right of the text.
            EXPECT_TRUE(
                test::near(image.pixelColor(bubble.right() - 6, bubble.center().y()), card));
            // The message starts after 12 padding, the 14-px slot and the 10-px gap. It is inset 4
            // px vertically and is as wide as the bubble minus the 48 px of padding, slot and gap.
            const QRect messageArea(bubble.left() + 12 + 14 + 10, bubble.top() + 4,
                                    bubble.width() - 48, bubble.height() - 8);
            // The wide tolerance of 40 allows for antialiased glyph pixels; only one pixel near
            // the text colour is needed.
            EXPECT_TRUE(test::anyPixelNear(image, messageArea, text, 40));
            // This is the 14×14 symbol slot at the left padding, centred vertically on the bubble.
            const QRect slot(bubble.left() + 12, bubble.center().y() - 7, 14, 14);
            // Info is tinted with the theme accent, while success and error use the system green
            // and red.
            QColor tint = themed(TolviTheme::TextColor::accent, look.dark);
            if (QLatin1String(c.name) == QLatin1String("success"))
                tint =
                    TolviSystemColors::named(TolviSystemColors::Named::green, look.dark).toQColor();
            else if (QLatin1String(c.name) == QLatin1String("error"))
                tint =
                    TolviSystemColors::named(TolviSystemColors::Named::red, look.dark).toQColor();
            EXPECT_TRUE(test::anyPixelNear(image, slot, tint));
        }
    }
}

TEST_F(ToastViewTest, LoadingShowsASpinnerInTheSecondaryColourAndATranslucentCardWithACompositor)
{
    for (const auto &look : galleryLooks) {
        for (const bool compositing : {false, true}) {
            SCOPED_TRACE(look.tag().toStdString() + (compositing ? " compositing" : " opaque"));
            use(look);
            compositor.setCompositing(compositing);
            // The window is translucent so the card's own alpha can be read back when a compositor
            // is present.
            makeView(true);
            toasts->loading(QStringLiteral("Importing…"));
            // Loading toasts are only presented after 0.5 s of fake time, which is why current()
            // is checked straight after.
            time.advanceSeconds(0.5); // the loading debounce
            ASSERT_TRUE(toasts->current().has_value());
            ASSERT_TRUE(waitForRest());
            const QImage image = view->grab().toImage();
            test::saveToGallery(
                QPixmap::fromImage(image),
                QStringLiteral("toast-loading-%1-%2")
                    .arg(compositing ? QLatin1String("compositor") : QLatin1String("opaque"),
                         look.tag()));
            const QRect bubble = view->bubbleRect();
            // The card is sampled 6 px in from the right edge, clear of the spinner and the text.
            const QColor card = image.pixelColor(bubble.right() - 6, bubble.center().y());
            if (compositing) {
                // Nothing blurs behind it: the card at 0.9 rather than 0.3, with the bubble's
                // own shadow showing through it.
                EXPECT_GT(card.alphaF(), 0.89);
                EXPECT_LT(card.alphaF(), 0.95);
            } else {
                // Without a compositor the card is fully opaque.
                EXPECT_EQ(card.alpha(), 255);
                // The spinner reaches beyond the 14-px slot, ~19 px across.
                const QRect around(bubble.left() + 12 - 3, bubble.center().y() - 10, 20, 20);
                const QColor secondary = themed(TolviTheme::TextColor::secondary, look.dark);
                // The spinner is compared with the secondary colour as it looks painted over the
                // card, at a tolerance of 12 for its antialiased arcs.
                EXPECT_TRUE(test::anyPixelNear(image, around, test::over(secondary, card), 12));
            }
            // Pending work is cancelled, the toast dismissed and a second of fake time allowed to
            // pass, so the next look starts with no toast.
            toasts->cancelAllPendingWork();
            toasts->dismiss();
            time.advanceSeconds(1);
        }
    }
}

} // namespace
} // namespace tolvi
