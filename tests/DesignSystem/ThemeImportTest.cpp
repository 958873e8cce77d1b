/*
 * Tests the custom theme importer. Each rejected input must give one exact sentence. Accepted
 * input keeps its colours verbatim and gets a fresh custom id unless one is passed in.
 * Multi-megabyte or deeply nested input is refused or accepted without crashing. Inputs come from
 * files read by fixture(), and refusal() turns the importer's thrown error into its sentence so
 * each case compares as an optional string.
 */
#include "DesignSystem/TolviCustomThemeImporter.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tolvi;

namespace {

// The three sentences are compared exactly, so any change of wording in the importer must be made
// here too.
const QString invalidJSON = QStringLiteral(
    "That doesn't look like valid theme JSON. Check it's valid JSON matching the expected shape.");
const QString missingName = QStringLiteral("The theme needs a non-empty \"name\".");
const QString noVariants =
    QStringLiteral("The theme needs at least a \"light\" or \"dark\" color set.");

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TOLVI_DESIGNSYSTEM_TEST_DATA "/import/") + QLatin1String(name));
    // A missing fixture records a failure without aborting, so the other cases in the loop still
    // run.
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return file.readAll();
}

// The refusal's sentence, or nothing when the JSON was accepted.
std::optional<QString> refusal(const QByteArray &json)
{
    try {
        // The built theme is discarded; only whether make throws matters here. Errors of any other
        // type are not caught and fail the test.
        TolviCustomThemeImporter::make(json);
        return std::nullopt;
    } catch (const TolviCustomThemeImportError &error) {
        return error.errorDescription();
    }
}

} // namespace

TEST(ThemeImport, EachRefusalHasItsSentence)
{
    const struct
    {
        const char *fixture;
        QString sentence;
    } cases[] = {
        // The name is checked before the colour sets.
        {"blank-name-no-sets.json", missingName},
        {"name-only.json", noVariants},
        {"both-sets-null.json", noVariants},
        // A missing or mistyped name is a shape error, not an empty name.
        {"missing-name.json", invalidJSON},
        {"null-name.json", invalidJSON},
        {"number-name.json", invalidJSON},
        {"number-colour.json", invalidJSON},
        {"string-light.json", invalidJSON},
        {"top-level-array.json", invalidJSON},
        {"truncated.json", invalidJSON},
        {"invalid-utf8.json", invalidJSON},
        // Only the light set is reported when both are bad.
        {"both-sets-bad.json",
         QStringLiteral("Invalid hex color in \"light\": textPrimary, accent. Colors must be "
                        "#RRGGBB or #RRGGBBAA.")},
        {"dark-set-bad.json",
         QStringLiteral("Invalid hex color in \"dark\": borderPanel, categoryEmail. Colors must "
                        "be #RRGGBB or #RRGGBBAA.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusal(fixture(c.fixture)), std::optional(c.sentence)) << c.fixture;
}

TEST(ThemeImport, InputIdAndVibrancyAreIgnoredAndTheNameTrimmed)
{
    // Whatever id and vibrancy the fixture holds are not used, and the name comes out trimmed to
    // "A".
    const TolviThemeDefinition theme = TolviCustomThemeImporter::make(fixture("ignored-keys.json"));
    EXPECT_EQ(theme.name, QStringLiteral("A"));
    EXPECT_TRUE(theme.useVibrancy);
    EXPECT_EQ(theme.light, std::optional(TolviThemeAppearanceColors{}));
    EXPECT_EQ(theme.dark, std::nullopt);
    // A generated id is "custom." followed by an uppercase UUID in 8-4-4-4-12 groups, and making
    // the same input twice must give different ids.
    static const QRegularExpression idPattern(
        QStringLiteral("^custom\\.[0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}$"));
    EXPECT_TRUE(idPattern.match(theme.id).hasMatch()) << theme.id.toStdString();
    EXPECT_NE(TolviCustomThemeImporter::make(fixture("ignored-keys.json")).id, theme.id);
}

TEST(ThemeImport, ColoursAreStoredAsWrittenAndAGivenIdIsKept)
{
    const TolviThemeDefinition theme = TolviCustomThemeImporter::make(
        fixture("bom-untrimmed-colours.json"), QStringLiteral("custom.KEEP"));
    EXPECT_EQ(theme.id, QStringLiteral("custom.KEEP"));
    ASSERT_TRUE(theme.dark);
    // The value is neither trimmed nor normalised: the surrounding spaces and the missing '#'
    // survive as written.
    EXPECT_EQ(theme.dark->accent, std::optional(QStringLiteral(" #ff8800 ")));
    EXPECT_EQ(theme.dark->textPrimary, std::optional(QStringLiteral("FF880080")));
    EXPECT_EQ(theme.dark->backgroundCard, std::nullopt);
}

TEST(ThemeImport, MegabytesOfInputNeverCrash)
{
    // Nesting far deeper than any parser stack allows.
    const QByteArray deep = QByteArray(4 << 20, '[') + QByteArray(4 << 20, ']');
    // 4 << 20 is 4 MiB of '[' followed by 4 MiB of ']'; both this input and 3 MiB of unclosed '{'
    // must come back as the shape sentence.
    EXPECT_EQ(refusal(deep), std::optional(invalidJSON));
    EXPECT_EQ(refusal(QByteArray(3 << 20, '{')), std::optional(invalidJSON));

    // A huge but well-formed theme is an ordinary theme.
    QByteArray big = R"({"name":"Big","dark":{"accent":"#FFFFFF"},"padding":")";
    big += QByteArray(5 << 20, 'x') + "\"}";
    // The unknown "padding" key holds 5 MiB and is ignored, so the theme is accepted.
    EXPECT_EQ(refusal(big), std::nullopt);
}

TEST(ThemeImport, ImportFormEncodesOnlyPresentParts)
{
    TolviCustomThemeImport import{QStringLiteral("Mine"), std::nullopt,
                                  TolviThemeAppearanceColors{.accent = QStringLiteral("#010203")}};
    const QByteArray json = import.toJsonBytes();
    // An absent set is left out of the bytes rather than written as null, and decoding gives it
    // back as absent.
    EXPECT_FALSE(json.contains("light"));
    const auto decoded = TolviCustomThemeImport::fromJson(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, QStringLiteral("Mine"));
    EXPECT_EQ(decoded->dark, import.dark);
    EXPECT_EQ(decoded->light, std::nullopt);
}
