/*
 * Tests ThemePreviewPalette, which resolves a theme for light or dark into the colours of a
 * miniature panel, and ThemeMockupPreview, which paints that panel. Each expected palette
 * overwrites every field of a starting palette, so a case states all six colours and the three
 * chips. Comparisons use rgba() values.
 */
#include "settings/ThemePreviewPalette.h"
#include "DesignSystem/TolviPresetThemes.h"
#include "DesignSystem/TolviSystemColors.h"
#include "ThemedWidgetFixture.h"
#include "settings/ThemeMockupPreview.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Passed as the desktop accent to every palette; the default theme resolves its accent and all
// three chips to it.
const QColor desktopAccent(0x30, 0x8C, 0xC6);

// Parses through QColor's name parsing, so it takes whatever forms QColor accepts.
QColor hex(const char *text)
{
    return QColor(QString::fromLatin1(text));
}
QColor hexAlpha(const char *rgb, int alpha)
{
    QColor color = hex(rgb);
    color.setAlpha(alpha);
    return color;
}

// Only the listed fields are written into the set.
TolviThemeAppearanceColors
colors(std::initializer_list<std::pair<TolviThemeColorField, const char *>> values)
{
    TolviThemeAppearanceColors set;
    for (const auto &[field, value] : values)
        set.value(field) = QString::fromLatin1(value);
    return set;
}

using F = TolviThemeColorField;

struct PaletteCase
{
    const char *name;
    TolviThemeDefinition theme;
    bool dark;
    ThemePreviewPalette expected;
};

// The theme given to the constructor has no effect on the result because every field is then
// overwritten.
ThemePreviewPalette palette(QColor window, QColor card, QColor border, QColor primary,
                            QColor secondary, QColor accent, std::array<QColor, 3> chips)
{
    ThemePreviewPalette p(TolviPresetThemes::defaultTheme(), false, desktopAccent);
    p.window = window;
    p.card = card;
    p.border = border;
    p.textPrimary = primary;
    p.textSecondary = secondary;
    p.accent = accent;
    p.chips = chips;
    return p;
}

// Every case below expects this border: system gray at 20% opacity.
QColor grayBorder()
{
    return TolviSystemColors::gray().withOpacity(0.2).toQColor();
}
QColor label(bool dark)
{
    return TolviSystemColors::primaryLabel(dark).toQColor();
}
QColor secondaryLabel(bool dark)
{
    return TolviSystemColors::secondaryLabel(dark).toQColor();
}

TEST(ThemePreviewPalette, MergesOverTheDefaultThemeOnTheTextsThenParsesWithFixedFallbacks)
{
    // No light set and a dark set holding only the card, accent and image colours.
    const TolviThemeDefinition darkOnly{QStringLiteral("custom.A"), QStringLiteral("Night"), true,
                                        std::nullopt,
                                        colors({{F::backgroundCard, "#101010"},
                                                {F::accent, "#FF0000"},
                                                {F::categoryImage, "#00FF00"}})};
    // A light set only, holding an unparsable window, an 8-digit card with alpha, a 3-digit
    // primary, and a bad link colour.
    const TolviThemeDefinition badValues{QStringLiteral("custom.B"), QStringLiteral("Bad"), true,
                                         colors({{F::backgroundWindow, "not a colour"},
                                                 {F::backgroundCard, "#11223380"},
                                                 {F::textPrimary, "#abc"},
                                                 {F::accent, "#0000FF"},
                                                 {F::categoryLink, "zz"},
                                                 {F::categoryImage, "#FFFF00"}}),
                                         std::nullopt};

    // The chips run accent, link, image. In the dark-only case there is no link colour, so the
    // middle chip is the accent. The 3-digit "#abc" primary is rejected and gives the system label
    // colour, and the window's fixed fallback is transparent.
    const PaletteCase cases[] = {
        {"default in light", TolviPresetThemes::defaultTheme(), false,
         palette(hex("#E0DFE8"), hex("#D8D7E0"), grayBorder(), label(false), secondaryLabel(false),
                 desktopAccent, {desktopAccent, desktopAccent, desktopAccent})},
        {"default in dark", TolviPresetThemes::defaultTheme(), true,
         palette(hex("#22212C"), hex("#292832"), grayBorder(), label(true), secondaryLabel(true),
                 desktopAccent, {desktopAccent, desktopAccent, desktopAccent})},
        // The dark set stands in, and its gaps come from the default theme's light set.
        {"dark-only theme in light", darkOnly, false,
         palette(hex("#E0DFE8"), hex("#101010"), grayBorder(), label(false), secondaryLabel(false),
                 hex("#FF0000"), {hex("#FF0000"), hex("#FF0000"), hex("#00FF00")})},
        // A value that does not parse goes to the fixed fallback, never to the default theme's
        // value; an alpha digit pair is kept; a bad link colour leaves the accent in its dot.
        {"unparsable values", badValues, false,
         palette(Qt::transparent, hexAlpha("#112233", 0x80), grayBorder(), label(false),
                 secondaryLabel(false), hex("#0000FF"),
                 {hex("#0000FF"), hex("#0000FF"), hex("#FFFF00")})},
    };
    // rgba() compares colour values only, so two colours that differ just in colour spec still
    // match.
    for (const PaletteCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ThemePreviewPalette actual(c.theme, c.dark, desktopAccent);
        EXPECT_EQ(actual.window.rgba(), c.expected.window.rgba());
        EXPECT_EQ(actual.card.rgba(), c.expected.card.rgba());
        EXPECT_EQ(actual.border.rgba(), c.expected.border.rgba());
        EXPECT_EQ(actual.textPrimary.rgba(), c.expected.textPrimary.rgba());
        EXPECT_EQ(actual.textSecondary.rgba(), c.expected.textSecondary.rgba());
        EXPECT_EQ(actual.accent.rgba(), c.expected.accent.rgba());
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(actual.chips[i].rgba(), c.expected.chips[i].rgba()) << "chip " << i;
    }
}

class ThemeMockup : public test::ThemedWidgetTest
{
};

TEST_F(ThemeMockup, DrawsTheMiniaturePanelInThePaletteColours)
{
    // Every part gets a distinct colour so each sampled pixel identifies one part.
    ThemePreviewPalette p(TolviPresetThemes::defaultTheme(), false, desktopAccent);
    p.window = hex("#102030");
    p.card = hex("#405060");
    p.border = hex("#FF00FF");
    p.textPrimary = hex("#FFFFFF");
    p.textSecondary = hex("#808080");
    p.accent = hex("#FF8000");
    p.chips = {hex("#FF0000"), hex("#00FF00"), hex("#0000FF")};
    ThemeMockupPreview preview(p);
    // drawingHeight is 90, as the check below confirms.
    preview.resize(170, ThemeMockupPreview::drawingHeight);
    const QImage image = preview.grab().toImage();
    EXPECT_EQ(preview.height(), 90);

    EXPECT_TRUE(test::near(test::pixelAt(image, {2, 2}), p.window));
    // Dots of 8 px, 4 apart, 11 px in.
    EXPECT_TRUE(test::near(test::pixelAt(image, {15, 15}), p.chips[0]));
    EXPECT_TRUE(test::near(test::pixelAt(image, {27, 15}), p.chips[1]));
    EXPECT_TRUE(test::near(test::pixelAt(image, {39, 15}), p.chips[2]));
    // The card row (38 px from y = 26) with its border and two text capsules.
    EXPECT_TRUE(test::near(test::pixelAt(image, {140, 45}), p.card));
    // The border sample on the card's top edge allows a wider tolerance of 40.
    EXPECT_TRUE(test::near(test::pixelAt(image, {140, 26}), p.border, 40));
    EXPECT_TRUE(test::near(test::pixelAt(image, {40, 40}), p.textPrimary));
    EXPECT_TRUE(test::near(test::pixelAt(image, {30, 50}), p.textSecondary));
    // The button row: the accent capsule, then a faint one.
    EXPECT_TRUE(test::near(test::pixelAt(image, {25, 75}), p.accent));
    // The faint capsule is 50% gray at 35% opacity, blended over the window colour.
    EXPECT_TRUE(test::near(test::pixelAt(image, {60, 75}),
                           test::over(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.35f), p.window), 4));
}

} // namespace
} // namespace tolvi
