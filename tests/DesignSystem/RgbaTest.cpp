/*
 * Tests the colour value type: parsing of hex, rgb and hsl codes, the choice of black or white
 * foreground, hex output, contrast adjustment and conversion to QColor. Expectations are worked
 * numbers, and NaN or out-of-range channels are included to show they are clamped or fall to a
 * fixed answer.
 */
#include "DesignSystem/Rgba.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tolvi::Rgba;

namespace {

// The codes are UTF-16 literals so they can carry non-ASCII whitespace and digits; an empty
// expected value means the code must be rejected.
struct CodeCase
{
    const char16_t *code;
    std::optional<Rgba> expected;
};

// Compares all four channels, alpha included, within 1e-6, since parsed values come from divisions
// such as 0x88 / 255.
void expectNear(const Rgba &actual, const Rgba &expected, const QString &context)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-6) << context.toStdString();
    EXPECT_NEAR(actual.g, expected.g, 1e-6) << context.toStdString();
    EXPECT_NEAR(actual.b, expected.b, 1e-6) << context.toStdString();
    EXPECT_NEAR(actual.a, expected.a, 1e-6) << context.toStdString();
}

} // namespace

TEST(ColourCode, ReadsTheHexRgbAndHslForms)
{
    const double x88 = 0x88 / 255.0;
    // Worked readings: in rgb the percent sign does not scale, so 100% gives 100/255; a fourth rgb
    // number is alpha taken unscaled (128); "-20" reads as 20; an hsl hue of 480 wraps to 120;
    // hsl(210, 50%, 40%) gives 0.2, 0.4, 0.6.
    const CodeCase cases[] = {
        {u"#FFF", Rgba{1, 1, 1, 1}},
        {u"#0008", Rgba{0, 0, 0, x88}},
        {u"#ff8800cc", Rgba{1, x88, 0, 0.8}},
        {u"  #FF8800\n", Rgba{1, x88, 0, 1}},
        {u"#F80", Rgba{1, x88, 0, 1}},
        {u"\u00A0#F80C\u3000", Rgba{1, x88, 0, 0.8}},
        {u"#12345", std::nullopt},
        {u"#GG0000", std::nullopt},
        {u"#", std::nullopt},
        {u"FF8800", std::nullopt},
        {u"##FF8800", std::nullopt},
        {u"#+FF880", std::nullopt},
        {u"#FF88001122", std::nullopt},
        {u"RGBA(255, 0, 0, 0.5)", Rgba{1, 0, 0, 0.5}},
        {u"rgb(255, 136, 0)", Rgba{1, x88, 0, 1}},
        {u"rgb(255, 0)", std::nullopt},
        {u"rgb(100%, 0%, 0%)", Rgba{100 / 255.0, 0, 0, 1}},
        {u"rgb(255, 0, 0, 128)", Rgba{1, 0, 0, 128}},
        {u"rgb(-20, 0, 0)", Rgba{20 / 255.0, 0, 0, 1}},
        {u"rgb 1 2 3", Rgba{1 / 255.0, 2 / 255.0, 3 / 255.0, 1}},
        // ".5" and "5." are numbers, a lone "." and "1.2.3" are skipped.
        {u"rgb(. , 1.2.3, .5, 5., 51)", Rgba{0.5 / 255, 5 / 255.0, 51 / 255.0, 1}},
        // A run mixing ASCII and other digits is skipped as a whole.
        {u"rgb(1\u0661, 10, 20, 30)", Rgba{10 / 255.0, 20 / 255.0, 30 / 255.0, 1}},
        {u"rgb(1, 2, 3, 4, 5)", Rgba{1 / 255.0, 2 / 255.0, 3 / 255.0, 4}},
        {u"hsl(120, 100%, 50%)", Rgba{0, 1, 0, 1}},
        {u"hsl(480, 100%, 50%)", Rgba{0, 1, 0, 1}},
        {u"hsl(210, 50%, 40%)", Rgba{0.2, 0.4, 0.6, 1}},
        {u"hsla(0, 100%, 50%, 0.25)", Rgba{1, 0, 0, 0.25}},
        {u"hsl(300, 100, 50)", Rgba{1, 0, 1, 1}},
        {u"hsl(10, 20)", std::nullopt},
        {u"red", std::nullopt},
        {u"", std::nullopt},
    };
    for (const CodeCase &c : cases) {
        const QString code = QString::fromUtf16(c.code);
        const auto actual = Rgba::fromTolviColorCode(code);
        // This is an ASSERT, so a code wrongly accepted or rejected ends the test at that case;
        // the value is compared only when both sides agree that there is one.
        ASSERT_EQ(actual.has_value(), c.expected.has_value()) << code.toStdString();
        if (actual)
            expectNear(*actual, *c.expected, code);
    }
}

// On the grey ramp the cases pin the switch between #949494 (white) and #959595 (black); all-NaN
// channels fall to black.
TEST(Contrast, WhiteUpToLuminancePointThreeThenBlack)
{
    const struct
    {
        const char *code;
        Rgba expected;
    } cases[] = {
        {"#000000", Rgba::white()}, {"#FF0000", Rgba::white()}, {"#0000FF", Rgba::white()},
        {"#949494", Rgba::white()}, {"#00FF00", Rgba::black()}, {"#FFFF00", Rgba::black()},
        {"#FF8800", Rgba::black()}, {"#959595", Rgba::black()},
    };
    for (const auto &c : cases) {
        const Rgba colour = *Rgba::fromTolviColorCode(QString::fromLatin1(c.code));
        EXPECT_EQ(colour.tolviContrastingForeground(), c.expected) << c.code;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ((Rgba{nan, nan, nan, 1}).tolviContrastingForeground(), Rgba::black());
}

TEST(Contrast, HexStringRoundsHalvesUpClampsAndDropsAlpha)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ((Rgba{1, 0, 0, 0.2}).tolviHexString(), QStringLiteral("#FF0000"));
    EXPECT_EQ((Rgba{0.5, 0.5, 0.5, 1}).tolviHexString(), QStringLiteral("#808080"));
    // 127.5 / 255 scales back to 127.5, which rounds up to 0x80.
    EXPECT_EQ((Rgba{127.5 / 255, 0, 10 / 255.0, 1}).tolviHexString(), QStringLiteral("#80000A"));
    // 300/255 clamps to FF, while -1 and NaN both give 00; alpha 128 is not written.
    EXPECT_EQ((Rgba{300 / 255.0, -1, nan, 128}).tolviHexString(), QStringLiteral("#FF0000"));
}

TEST(Contrast, EnsuringContrastMovesTooSimilarTextFiftyFivePercent)
{
    const Rgba text{0.3, 0.3, 0.3, 0.4};
    const Rgba darkCard{0.2, 0.2, 0.2, 1};
    const Rgba moved = text.tolviEnsuringContrast(darkCard, 0.45);
    // The gap of 0.1 is below 0.45, so each channel moves 55% of the way to white: 0.3 + 0.55 ×
    // 0.7 = 0.685, and alpha becomes 1.
    expectNear(moved, Rgba{0.685, 0.685, 0.685, 1}, QStringLiteral("towards white"));

    // Difference 0.5: enough.
    EXPECT_EQ(text.tolviEnsuringContrast(Rgba{0.8, 0.8, 0.8, 1}, 0.45), text);
    // A bright card sends the text towards black.
    const Rgba light{0.7, 0.7, 0.7, 1};
    // Towards black each channel keeps 45% of its value: 0.7 × 0.45 = 0.315.
    expectNear(light.tolviEnsuringContrast(Rgba{0.9, 0.9, 0.9, 1}, 0.45),
               Rgba{0.315, 0.315, 0.315, 1}, QStringLiteral("towards black"));
    // Exactly the minimum difference is enough (0.25 and 0.75 are exact in binary).
    const Rgba quarter{0.25, 0.25, 0.25, 1};
    EXPECT_EQ(quarter.tolviEnsuringContrast(Rgba{0.75, 0.75, 0.75, 1}, 0.5), quarter);
}

TEST(Contrast, PaintedColourIsClampedNotInvalid)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QColor colour = Rgba{2, -1, nan, 128}.toQColor();
    ASSERT_TRUE(colour.isValid());
    // Red 2 clamps to 255, green -1 and blue NaN clamp to 0, and alpha 128 clamps to 255.
    EXPECT_EQ(colour.rgba(), qRgba(255, 0, 0, 255));
}
