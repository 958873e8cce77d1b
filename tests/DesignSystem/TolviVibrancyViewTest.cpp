/*
 * Checks how TolviVibrancyView fills its card for every gallery look when the desktop composites,
 * when it also blurs behind, and when it does neither. It also checks how the theme's translucency
 * is held in range and how shapeRoundedWindow chooses between translucency and a mask. A fake
 * compositor drives each state, the views are grabbed and sampled at the centre, and the grabs are
 * saved to a gallery.
 */
#include "DesignSystem/TolviVibrancyView.h"
#include "DesignSystem/TolviTheme.h"
#include "ThemedWidgetFixture.h"

#include <QJsonArray>

namespace tolvi {
namespace {

using test::galleryLooks;

class Vibrancy : public test::ThemedWidgetTest
{
protected:
    // A translucent top-level view, as a panel window on a compositing desktop would be.
    std::unique_ptr<TolviVibrancyView> makeView()
    {
        // The view reads the manager's theme and the compositor's state.
        auto view = std::make_unique<TolviVibrancyView>(*manager, compositor);
        view->setAttribute(Qt::WA_TranslucentBackground);
        view->resize(120, 60);
        return view;
    }
    // The centre of the 120×60 view.
    QColor centre(QWidget &view) { return view.grab().toImage().pixelColor(60, 30); }
};

// Three states per look: compositing without blur gives alpha 0.9; blur gives 1 − 0.7 = 0.3; no
// compositing gives the opaque card colour exactly.
TEST_F(Vibrancy, CardShowsThroughAtOneMinusTranslucencyOnlyWithACompositor)
{
    for (const auto &look : galleryLooks) {
        SCOPED_TRACE(look.tag().toStdString());
        use(look);
        const QColor card = themed(TolviTheme::Background::card, look.dark);
        auto view = makeView();

        // Nothing blurs what is behind: the default translucency of 0.7 would leave text
        // over a busy background unreadable, so the card keeps at least 0.9.
        compositor.setCompositing(true);
        QColor seen = centre(*view);
        EXPECT_NEAR(seen.alphaF(), 0.9, 0.01);
        test::saveToGallery(view->grab(), QStringLiteral("vibrancy-compositor-") + look.tag());

        // A compositor that blurs behind the window it was asked for: the theme's own value.
        compositor.setBlurBehind(true);
        // The view counts as blurred only once it has asked for blur.
        tolviAskForBlurBehind(view.get(), compositor);
        seen = centre(*view);
        EXPECT_NEAR(seen.alphaF(), 0.3, 0.01);
        test::saveToGallery(view->grab(), QStringLiteral("vibrancy-blurred-") + look.tag());
        // Reset so the next look starts unblurred.
        compositor.setBlurBehind(false);

        compositor.setCompositing(false);
        seen = centre(*view);
        EXPECT_EQ(seen, card);
        test::saveToGallery(view->grab(), QStringLiteral("vibrancy-opaque-") + look.tag());
    }
}

// Without blur, translucency is held at 0.1 at most, so alpha stays at or above 0.9. For example,
// 0.05 → 255 × 0.95 ≈ 242, while 0.7, 1 and 5 all give 230. With blur, 0.7 → 76.5 ≈ 77, 5 is held
// at 1 and gives 0, and −1 is held at 0 and gives 255.
TEST_F(Vibrancy, TranslucencyIsHeldAtTheUnblurredFloorUnlessBlurred)
{
    compositor.setCompositing(true);
    struct Case
    {
        double translucency;
        bool blurred;
        int alpha;
    };
    // A stored value outside 0...1 is held at the nearest end when drawn.
    const Case cases[] = {{0, false, 255}, {0.05, false, 242}, {0.7, false, 230},
                          {1, false, 230}, {5, false, 230},    {0.7, true, 77},
                          {1, true, 0},    {5, true, 0},       {-1, true, 255}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.translucency) + (c.blurred ? " blurred" : ""));
        compositor.setBlurBehind(c.blurred);
        auto view = makeView();
        tolviAskForBlurBehind(view.get(), compositor);
        // Set after the view exists; the view picks up the change when it is next grabbed.
        manager->setVibrancyTranslucency(c.translucency);
        EXPECT_NEAR(centre(*view).alpha(), c.alpha, 1);
    }
}

// With useVibrancy false, the card stays solid even though the desktop composites.
TEST_F(Vibrancy, ThemeWithoutVibrancyDrawsTheSolidCard)
{
    TolviThemeDefinition solid = TolviPresetThemes::gruvbox();
    solid.id = QStringLiteral("custom.solid");
    solid.useVibrancy = false;
    defaults.setString(TolviThemeManager::customThemesKey,
                       QString::fromUtf8(TolviThemeDefinition::encodeList({solid})));
    makeManager();
    manager->select(solid);
    ASSERT_FALSE(manager->useVibrancy());
    compositor.setCompositing(true);
    auto view = makeView();
    EXPECT_EQ(centre(*view), themed(TolviTheme::Background::card, false));
}

// Without WA_TranslucentBackground, the fill is opaque regardless of the compositor.
TEST_F(Vibrancy, AnOpaqueWindowGetsTheSolidCardEvenWithACompositor)
{
    compositor.setCompositing(true);
    TolviVibrancyView view(*manager, compositor);
    view.resize(40, 40);
    EXPECT_EQ(view.fillColor().alpha(), 255);
}

// The three windows share one compositor, so blurRequests counts across them all.
TEST_F(Vibrancy, RoundedWindowIsTranslucentWithACompositorAndMaskedWithout)
{
    QWidget window;
    window.resize(100, 80);
    shapeRoundedWindow(&window, 16, compositor);
    window.show();
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
    // The mask cuts out the rounded corner but keeps the centre, and it follows a resize.
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window.mask().contains(QPoint(50, 40)));
    window.resize(200, 80);
    EXPECT_TRUE(window.mask().contains(QPoint(190, 40)));

    EXPECT_EQ(compositor.blurRequests, 0);

    QWidget translucent;
    compositor.setCompositing(true);
    shapeRoundedWindow(&translucent, 16, compositor);
    EXPECT_TRUE(translucent.testAttribute(Qt::WA_TranslucentBackground));
    // With a compositor the window is made translucent instead of masked, and it asks for blur
    // only where the compositor blurs.
    EXPECT_TRUE(translucent.mask().isEmpty());
    EXPECT_EQ(compositor.blurRequests, 0);
    EXPECT_FALSE(tolviIsBlurredBehind(&translucent, compositor));

    // Where the compositor blurs, the window asks for it.
    QWidget blurred;
    compositor.setBlurBehind(true);
    shapeRoundedWindow(&blurred, 16, compositor);
    EXPECT_EQ(compositor.blurRequests, 1);
    EXPECT_TRUE(tolviIsBlurredBehind(&blurred, compositor));
}

} // namespace
} // namespace tolvi
