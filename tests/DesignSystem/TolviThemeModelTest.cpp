/*
 * Checks the theme data model with no widgets: hex colour parsing, how a theme picks and merges
 * its light and dark colour sets, the list of invalid fields, the choice between the selected
 * theme and the default one for the current appearance, and the JSON form themes are stored in.
 * Small helpers build themes and JSON objects inline so each test states only the fields it cares
 * about.
 */
#include "DesignSystem/TolviThemeAppearanceFallback.h"
#include "DesignSystem/TolviThemeDefinition.h"
#include "DesignSystem/TolviThemeHex.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tolvi;

namespace {

// Builds a theme whose name equals its id and whose optional sets are present only when asked. A
// present set holds just an accent, #111111 for light and #EEEEEE for dark, so a test can tell
// which set a lookup returned.
TolviThemeDefinition theme(const QString &id, bool withLight, bool withDark)
{
    TolviThemeDefinition t{id, id, true, std::nullopt, std::nullopt};
    if (withLight)
        t.light = TolviThemeAppearanceColors{.accent = QStringLiteral("#111111")};
    if (withDark)
        t.dark = TolviThemeAppearanceColors{.accent = QStringLiteral("#EEEEEE")};
    return t;
}

// Text that is not a JSON object, or fails to parse, gives an empty QJsonObject.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Surrounding whitespace and either letter case are accepted, and eight digits read as RRGGBBAA.
// Three-digit shorthand, odd lengths, a doubled hash, a 0x prefix, inner spaces, words and a
// trailing non-ASCII character are all refused. For example, 88 becomes 136/255 and 80 becomes
// 128/255.
TEST(ThemeHex, AcceptsOnlySixOrEightDigitsWithAnOptionalHash)
{
    const struct
    {
        const char16_t *text;
        std::optional<Rgba> expected;
    } cases[] = {
        {u" #ff8800 ", Rgba{1, 136 / 255.0, 0, 1}},
        {u"FF880080", Rgba{1, 136 / 255.0, 0, 128 / 255.0}},
        {u"#FF8800", Rgba{1, 136 / 255.0, 0, 1}},
        {u"\n#00000014\t", Rgba{0, 0, 0, 0x14 / 255.0}},
        {u"#fff", std::nullopt},
        {u"#ff880", std::nullopt},
        {u"#ff8800f", std::nullopt},
        {u"##ff8800", std::nullopt},
        {u"0xff8800", std::nullopt},
        {u"#ff 8800", std::nullopt},
        {u"", std::nullopt},
        {u"blue", std::nullopt},
        {u"#ff8800\u0661", std::nullopt},
    };
    for (const auto &c : cases) {
        // The cases are UTF-16 literals, so the non-Latin character reaches the parser unchanged.
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(TolviThemeHex::components(text), c.expected) << text.toStdString();
    }
    // QColor's own parser would read "#RRGGBBAA" as "#AARRGGBB".
    EXPECT_EQ(TolviThemeHex::color(QStringLiteral("#FF000080"))->rgba(), qRgba(255, 0, 0, 128));
}

// variant(dark) returns the requested set if it is present, otherwise the other set, otherwise an
// empty set. A dark-only theme asked for light therefore gives its dark set.
TEST(ThemeModel, VariantFallsBackToTheOtherSetThenToAnEmptySet)
{
    const auto darkOnly = theme(QStringLiteral("d"), false, true);
    EXPECT_EQ(darkOnly.variant(false), *darkOnly.dark);
    EXPECT_EQ(theme(QStringLiteral("l"), true, false).variant(true).accent,
              std::optional(QStringLiteral("#111111")));
    EXPECT_EQ(theme(QStringLiteral("n"), false, false).variant(false),
              TolviThemeAppearanceColors{});
}

// Any field whose optional holds a value is kept, even an empty string. The fallback fills only
// absent fields, and a field absent from both stays absent.
TEST(ThemeModel, MergedKeepsEveryPresentValueEvenAnEmptyOne)
{
    const TolviThemeAppearanceColors own{.backgroundCard = QStringLiteral("#000000"),
                                         .accent = QString()};
    const TolviThemeAppearanceColors fallback{.backgroundWindow = QStringLiteral("#010203"),
                                              .backgroundCard = QStringLiteral("#FFFFFF"),
                                              .accent = QStringLiteral("#112233")};
    const auto merged = own.merged(fallback);
    EXPECT_EQ(merged.accent, std::optional(QString()));
    EXPECT_EQ(merged.backgroundCard, std::optional(QStringLiteral("#000000")));
    EXPECT_EQ(merged.backgroundWindow, std::optional(QStringLiteral("#010203")));
    EXPECT_EQ(merged.categoryCode, std::nullopt);
}

// Only present fields that fail hex parsing are listed, by key name and in declaration order:
// textPrimary comes before accent whatever order they were assigned in. " #ABCDEF " passes because
// whitespace is trimmed.
TEST(ThemeModel, InvalidHexFieldsAreNamedInFieldOrder)
{
    TolviThemeAppearanceColors colors;
    colors.accent = QStringLiteral("blue");
    colors.textPrimary = QStringLiteral("#12345");
    colors.categoryLink = QStringLiteral(" #ABCDEF ");
    EXPECT_EQ(colors.invalidHexFields(),
              QStringList({QStringLiteral("textPrimary"), QStringLiteral("accent")}));
    EXPECT_TRUE(TolviThemeAppearanceColors{}.invalidHexFields().isEmpty());
}

// In light appearance a theme without a light set gives way to the default theme, while in dark
// appearance the dark-only theme is kept.
TEST(ThemeModel, AppearanceFallbackGivesWayToTheDefaultTheme)
{
    const auto defaultTheme = theme(QStringLiteral("default"), true, true);
    const auto darkOnly = theme(QStringLiteral("night"), false, true);
    EXPECT_EQ(TolviThemeAppearanceFallback::initialTheme(false, darkOnly, defaultTheme).id,
              QStringLiteral("default"));
    EXPECT_EQ(TolviThemeAppearanceFallback::initialTheme(true, darkOnly, defaultTheme).id,
              QStringLiteral("night"));

    // Nothing to do when the theme it would pick has the current id, whatever else differs.
    auto renamed = darkOnly;
    renamed.name = QStringLiteral("Renamed");
    // resolve compares only ids, so a theme that differs only in name still yields nullopt,
    // meaning no switch.
    EXPECT_EQ(
        TolviThemeAppearanceFallback::resolve(true, QStringLiteral("night"), renamed, defaultTheme),
        std::nullopt);
    EXPECT_EQ(TolviThemeAppearanceFallback::resolve(false, QStringLiteral("night"), darkOnly,
                                                    defaultTheme)
                  ->id,
              QStringLiteral("default"));
}

TEST(ThemeModel, StoredFormRequiresIdNameAndUseVibrancy)
{
    // An explicit null set or field counts as absent, and unknown keys are ignored.
    const auto decoded = TolviThemeDefinition::fromJson(
        object(R"({"id":"custom.X","name":"N","useVibrancy":false,"light":null,
                   "dark":{"accent":"#123456","textPrimary":null,"unknown":1}})"));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->useVibrancy);
    EXPECT_EQ(decoded->light, std::nullopt);
    EXPECT_EQ(decoded->dark, (TolviThemeAppearanceColors{.accent = QStringLiteral("#123456")}));

    // Refused, in order: useVibrancy missing, useVibrancy not a bool, id not a string, a set that
    // is a string rather than an object, and a colour that is a number.
    const char *refused[] = {
        R"({"id":"a","name":"N"})",
        R"({"id":"a","name":"N","useVibrancy":1})",
        R"({"id":1,"name":"N","useVibrancy":true})",
        R"({"id":"a","name":"N","useVibrancy":true,"light":"#FFFFFF"})",
        R"({"id":"a","name":"N","useVibrancy":true,"dark":{"accent":5}})",
    };
    for (const char *json : refused)
        EXPECT_EQ(TolviThemeDefinition::fromJson(object(json)), std::nullopt) << json;
}

TEST(ThemeModel, ListRoundTripsAndOneBadEntrySpoilsIt)
{
    auto withBoth = theme(QStringLiteral("custom.A"), true, true);
    // A non-ASCII letter and an apostrophe in the name must survive the round trip.
    withBoth.name = QStringLiteral("Rosé '84");
    const QList<TolviThemeDefinition> themes{withBoth,
                                             theme(QStringLiteral("custom.B"), false, true)};
    const QByteArray bytes = TolviThemeDefinition::encodeList(themes);
    EXPECT_EQ(TolviThemeDefinition::decodeList(bytes), std::optional(themes));
    // Only present fields and sets are written.
    EXPECT_FALSE(bytes.contains("null"));
    EXPECT_FALSE(bytes.contains("categoryCode"));

    // The second entry lacks useVibrancy, so the whole list decodes to nullopt rather than to the
    // first entry alone.
    EXPECT_EQ(TolviThemeDefinition::decodeList(
                  R"([{"id":"a","name":"A","useVibrancy":true},{"id":"b","name":"B"}])"),
              std::nullopt);
    EXPECT_EQ(TolviThemeDefinition::decodeList(R"({"id":"a"})"), std::nullopt);
    EXPECT_EQ(TolviThemeDefinition::decodeList("[1]"), std::nullopt);
    // Bytes that are not valid JSON text are refused like any other malformed list.
    EXPECT_EQ(TolviThemeDefinition::decodeList("\xff\xfe"), std::nullopt);
}
