/*
 * Resolves themed colour tokens through a TolviThemeManager backed by an in-memory defaults store
 * and a fake desktop appearance. It covers the default theme's colours, fallbacks to desktop
 * colours, category colours turned from the system accent's hue, text contrast correction against
 * the card, and the colour cache that is cleared when a theme is applied. It also checks the font
 * and motion tokens. Stored themes must be written to the defaults before the manager is
 * constructed, as every test here does.
 */
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviPresetThemes.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FakeAppearanceSource.h"
#include "platform/InMemoryDefaultsStore.h"

#include <gtest/gtest.h>

using namespace tolvi;
using tolvi::test::FakeAppearanceSource;
namespace T = tolvi::TolviTheme;

namespace {

// A manager whose only imported theme is stored as given (as a hand-edited file may hold
// it) and selected.
class ThemedColours : public ::testing::Test
{
protected:
    // The set texts are spliced into the JSON raw, so a test can store what import would refuse,
    // such as a word for a colour.
    void useStoredTheme(const QString &lightJson, const QString &darkJson)
    {
        defaults.setString(
            TolviThemeManager::customThemesKey,
            QStringLiteral(
                R"([{"id":"custom.T","name":"T","useVibrancy":true,"light":%1,"dark":%2}])")
                .arg(lightJson, darkJson));
        defaults.setString(TolviThemeManager::selectedThemeIDKey, QStringLiteral("custom.T"));
    }

    InMemoryDefaultsStore defaults;
    // A light desktop whose accent has hue 0.6; the expected category hues below are turns from
    // this value.
    FakeAppearanceSource appearance{false, QColor::fromHsvF(0.6f, 0.8f, 0.7f)};
};

// The hex text leaves out alpha: the selection-fill checks compare hex with the opaque system
// accent and test alpha separately.
QString hex(const Rgba &c)
{
    return c.tolviHexString();
}

} // namespace

TEST_F(ThemedColours, DefaultThemeColoursInLightAndDark)
{
    TolviThemeManager m(defaults, appearance);
    // The default theme's card and window backgrounds in both appearances.
    EXPECT_EQ(hex(T::Background::card.resolve(m, false)), QStringLiteral("#D8D7E0"));
    EXPECT_EQ(hex(T::Background::card.resolve(m, true)), QStringLiteral("#292832"));
    EXPECT_EQ(hex(T::Background::window.resolve(m, false)), QStringLiteral("#E0DFE8"));
    EXPECT_EQ(hex(T::Background::window.resolve(m, true)), QStringLiteral("#22212C"));
    // The panel border is black in light mode and white in dark mode, each at alpha 0x14/255.
    EXPECT_EQ(T::Border::panel.resolve(m, false), (Rgba{0, 0, 0, 0x14 / 255.0}));
    EXPECT_EQ(T::Border::panel.resolve(m, true), (Rgba{1, 1, 1, 0x14 / 255.0}));

    // Unset fields fall back to the desktop's colours.
    EXPECT_EQ(T::TextColor::primary.resolve(m, false), (Rgba{0, 0, 0, 0.85}));
    EXPECT_EQ(T::TextColor::primary.resolve(m, true), (Rgba{1, 1, 1, 0.85}));
    EXPECT_EQ(T::TextColor::secondary.resolve(m, true), (Rgba{1, 1, 1, 0.55}));
    // The card border falls back to a colour at alpha 0.2.
    EXPECT_NEAR(T::Border::card.resolve(m, false).a, 0.2, 1e-12);
    const Rgba system = Rgba::fromQColor(appearance.accentColor());
    EXPECT_EQ(T::TextColor::accent.resolve(m, false), system);
    EXPECT_EQ(T::Border::selectedCard.resolve(m, true), system);
    // The selection fills are the accent, see-through: a card faintly, a row nearly opaque.
    EXPECT_EQ(hex(T::Background::selectedCard.resolve(m, false)), hex(system));
    EXPECT_NEAR(T::Background::selectedCard.resolve(m, false).a, 0.1, 1e-12);
    EXPECT_EQ(hex(T::Background::selectedRow.resolve(m, false)), hex(system));
    EXPECT_NEAR(T::Background::selectedRow.resolve(m, false).a, 0.85, 1e-12);
}

TEST_F(ThemedColours, CategoryFallbacksTurnTheSystemAccentHue)
{
    TolviThemeManager m(defaults, appearance);
    const struct
    {
        TolviThemedColor colour;
        double hue;
    } cases[] = {
        {T::Category::text, 0.6},    {T::Category::link, 0.85},    {T::Category::image, 0.1},
        {T::Category::file, 0.35},   {T::Category::video, 0.725},  {T::Category::audio, 0.225},
        {T::Category::color, 0.475}, {T::Category::email, 0.0375}, {T::Category::code, 0.5375},
    };
    for (const auto &c : cases) {
        for (bool dark : {false, true}) {
            const QColor colour = c.colour.resolve(m, dark).toQColor();
            EXPECT_NEAR(colour.hsvHueF(), c.hue, 0.002)
                << TolviThemedColor::keyBase(c.colour.token).toStdString();
            EXPECT_NEAR(colour.hsvSaturationF(), 0.65, 0.005);
            EXPECT_NEAR(colour.valueF(), 0.78, 0.005);
        }
    }
    // The fallback is not the system accent itself.
    EXPECT_NE(T::Category::text.resolve(m, false), T::TextColor::accent.resolve(m, false));

    // A grey accent has no hue; it counts as 0, not Qt's -1.
    FakeAppearanceSource grey(false, QColor(0x80, 0x80, 0x80));
    TolviThemeManager greyManager(defaults, grey);
    // With a grey accent of hue 0, link gets 0 + 0.25.
    EXPECT_NEAR(T::Category::link.resolve(greyManager, false).toQColor().hsvHueF(), 0.25, 0.002);
}

// A colour named by a lower layer is found by its key base exactly.
TEST(ThemedColourNames, EveryTokenIsFoundByItsKeyBaseAndNothingElse)
{
    using Token = TolviThemedColor::Token;
    // Covers every token value from 0 through categoryCode, and each must map back from its own
    // key base.
    for (int value = 0; value <= int(Token::categoryCode); ++value) {
        const auto token = Token(value);
        EXPECT_EQ(TolviThemedColor::tokenNamed(TolviThemedColor::keyBase(token)), token) << value;
    }
    EXPECT_EQ(TolviThemedColor::tokenNamed(QLatin1String("categoryLink")), Token::categoryLink);
    // Matching is exact: case matters, nothing is trimmed, and a prefix or a bare category word
    // does not match.
    for (const char *name : {"", "categorylink", "categoryLink ", "category", "Accent"})
        EXPECT_EQ(TolviThemedColor::tokenNamed(QLatin1String(name)), std::nullopt) << name;
}

// One accent field feeds both the accent and the text category. When it is invalid, each token
// falls back on its own terms.
TEST_F(ThemedColours, AccentFieldColoursAccentAndTextCategoryWithTheirOwnFallbacks)
{
    useStoredTheme(QStringLiteral(R"({"accent":"#FF0000"})"),
                   QStringLiteral(R"({"accent":"blue"})"));
    TolviThemeManager m(defaults, appearance);
    ASSERT_EQ(m.current().id, QStringLiteral("custom.T"));
    EXPECT_EQ(T::TextColor::accent.resolve(m, false), (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(T::Category::text.resolve(m, false), (Rgba{1, 0, 0, 1}));

    // "blue" is no hex colour: the system accent, and the 0° hue colour for text items.
    EXPECT_EQ(T::TextColor::accent.resolve(m, true), Rgba::fromQColor(appearance.accentColor()));
    EXPECT_NEAR(T::Category::text.resolve(m, true).toQColor().hsvHueF(), 0.6, 0.002);
    // Cache keys are the token's key base plus "#dark" or "#light".
    EXPECT_TRUE(m.hasCachedColor(QStringLiteral("accent#dark")));
    EXPECT_TRUE(m.hasCachedColor(QStringLiteral("categoryText#dark")));
}

// Stored text colours too close to the card's brightness are replaced with opaque colours on the
// far side of it, at least 0.45 apart.
TEST_F(ThemedColours, TextTooCloseToTheCardIsCorrectedAndCachedCorrected)
{
    useStoredTheme(QStringLiteral(R"({"textPrimary":"#CCCCCC","textSecondary":"#000000"})"),
                   QStringLiteral(R"({"textPrimary":"#333333","textSecondary":"#40404080"})"));
    TolviThemeManager m(defaults, appearance);

    // Dark card #292832 is dim: the text turns lighter. Light card #D8D7E0 is bright: the
    // text turns darker. Either way it ends opaque and well apart from its card.
    const struct
    {
        bool dark;
        const char *stored;
        const char *shown;
    } cases[] = {{true, "#333333", "#A3A3A3"}, {false, "#CCCCCC", "#5C5C5C"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const Rgba text = T::TextColor::primary.resolve(m, c.dark);
        const Rgba card = T::Background::card.resolve(m, c.dark);
        EXPECT_EQ(hex(text), QString::fromLatin1(c.shown));
        EXPECT_EQ(text.a, 1);
        EXPECT_EQ(text.brightness() > card.brightness(), c.dark);
        EXPECT_GE(std::abs(text.brightness() - card.brightness()), 0.45);
    }
    // Kept so the cached entry can be compared with it at the end.
    const Rgba darkText = T::TextColor::primary.resolve(m, true);
    // Far enough: unchanged.
    EXPECT_EQ(T::TextColor::secondary.resolve(m, false), Rgba::black());

    // Caption is secondary, sharing one entry; the corrected colour is what is cached.
    EXPECT_FALSE(m.hasCachedColor(QStringLiteral("textSecondary#dark")));
    // Resolving caption fills the textSecondary entry, showing that the two tokens share it.
    const Rgba caption = T::TextColor::caption.resolve(m, true);
    EXPECT_TRUE(m.hasCachedColor(QStringLiteral("textSecondary#dark")));
    EXPECT_EQ(caption, T::TextColor::secondary.resolve(m, true));
    EXPECT_EQ(caption.a, 1);
    // The entry already exists, so the factory returning Rgba{} is never run and the corrected
    // colour comes back.
    EXPECT_EQ(m.cachedColor(QStringLiteral("textPrimary#dark"), [] { return Rgba{}; }), darkText);
}

// cachedColor runs its factory only on a miss. A later accent change does not reach already cached
// colours, and select clears the cache.
TEST_F(ThemedColours, ResolvedColoursStayCachedUntilTheNextApply)
{
    TolviThemeManager m(defaults, appearance);
    int computed = 0;
    const auto counting = [&] {
        ++computed;
        return Rgba{0.5, 0.5, 0.5, 1};
    };
    m.cachedColor(QStringLiteral("probe#light"), counting);
    m.cachedColor(QStringLiteral("probe#light"), counting);
    EXPECT_EQ(computed, 1);

    const Rgba before = T::Category::link.resolve(m, false);
    appearance.setAccentColor(QColor::fromHsvF(0.1f, 0.8f, 0.7f));
    EXPECT_EQ(T::Category::link.resolve(m, false), before); // taken at first resolution

    m.select(TolviPresetThemes::defaultTheme());
    m.cachedColor(QStringLiteral("probe#light"), counting);
    EXPECT_EQ(computed, 2);
    // After select, link is computed again from the new accent hue: 0.1 + 0.25 = 0.35.
    EXPECT_NEAR(T::Category::link.resolve(m, false).toQColor().hsvHueF(), 0.35, 0.002);
}

// Text on a selected row is white over the dark accent #0A2A6E and black over the light accent
// #FFEE88.
TEST_F(ThemedColours, OnSelectedRowContrastsWithTheAccent)
{
    useStoredTheme(QStringLiteral(R"({"accent":"#0A2A6E"})"),
                   QStringLiteral(R"({"accent":"#FFEE88"})"));
    TolviThemeManager m(defaults, appearance);
    EXPECT_EQ(T::TextColor::onSelectedRow(m, false), Rgba::white());
    EXPECT_EQ(T::TextColor::onSelectedRow(m, true), Rgba::black());
}

TEST(DesignTokens, FontsUsePixelSizesAndTheTableWeights)
{
    const QFont title = T::systemFont(T::FontSize::title, T::FontWeight::title);
    EXPECT_EQ(title.pixelSize(), 20);
    EXPECT_EQ(title.weight(), QFont::DemiBold);
    EXPECT_EQ(T::systemFont(T::FontSize::heading, T::FontWeight::heading).weight(), QFont::Medium);
    // Left out, the weight takes its default.
    EXPECT_EQ(T::systemFont(T::FontSize::caption).pixelSize(), 11);
}

TEST(DesignTokens, SpringsSettleAndPanelCurvesAreTheBezierCurves)
{
    // Settling times in seconds for the preset springs and for a spring built here.
    EXPECT_NEAR(T::Motion::snappy.settlingDuration(), 0.42, 0.02);
    EXPECT_NEAR(T::Motion::instant.settlingDuration(), 0.24, 0.02);
    static constexpr Spring toast{1, 180, 20};
    EXPECT_NEAR(toast.settlingDuration(), 0.59, 0.02);
    // Sampling the first second at 1 ms steps finds the spring's overshoot peak, about 3 % past
    // the target.
    double peak = 0;
    for (double t = 0; t < 1; t += 0.001)
        peak = std::max(peak, toast.value(t));
    EXPECT_NEAR(peak, 1.03, 0.005);

    const QEasingCurve snappy = T::Motion::springCurve<T::Motion::snappy>();
    EXPECT_EQ(snappy.valueForProgress(0), 0);
    EXPECT_NEAR(snappy.valueForProgress(1), 1, 0.001);
    EXPECT_GT(snappy.valueForProgress(0.5), 0.9);
    // The animation lasts until the spring has settled, to the next millisecond.
    EXPECT_EQ(T::Motion::springDurationMs<T::Motion::snappy>(), 420);

    // Ease-out runs ahead of linear, ease-in behind; both are not Qt's quad presets.
    const QEasingCurve enter = T::Motion::Panel::enterTiming();
    const QEasingCurve exit = T::Motion::Panel::exitTiming();
    EXPECT_GT(enter.valueForProgress(0.5), 0.5);
    EXPECT_LT(exit.valueForProgress(0.5), 0.5);
    EXPECT_NEAR(enter.valueForProgress(1), 1, 1e-6);
    // At a quarter of the way through, the curve differs from OutQuad by more than 0.01.
    EXPECT_GT(std::abs(enter.valueForProgress(0.25) -
                       QEasingCurve(QEasingCurve::OutQuad).valueForProgress(0.25)),
              0.01);
}
