/*
 * Checks the text that themeGenerationPrompt and themeGenerationPromptForPresets build. It tests
 * that the names of existing themes are listed in the given order, and that only the first
 * dark-only name becomes the example of a light variant. It also tests that the sections keep
 * their order with exactly one blank line around each heading, and that the JSON example lists the
 * color keys in the order of TolviThemeAppearanceColors::fields(). The preset tests compute their
 * expectations from TolviPresetThemes::all() instead of fixed names, so adding or reordering
 * presets does not break them.
 */
#include "DesignSystem/TolviPresetThemes.h"
#include "DesignSystem/TolviThemeAppearanceColors.h"
#include "settings/ThemeGenerationPrompt.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Converts a QString to std::string so that gtest can print it after a failed expectation with <<.
std::string s(const QString &text)
{
    return text.toStdString();
}

TEST(ThemePrompt, InsertsTheNamesInOrderAndTheFirstDarkOnlyThemeAsTheExample)
{
    // The second list holds the dark-only names, and only its first entry may serve as the
    // example, so "Dracula" must appear nowhere in the prompt.
    const QString prompt = themeGenerationPrompt(
        {QStringLiteral("Default"), QStringLiteral("Nord"), QStringLiteral("Rosé Pine")},
        {QStringLiteral("Nord"), QStringLiteral("Dracula")});
    EXPECT_TRUE(prompt.contains(
        QStringLiteral("so there's no need to recreate one of these: Default, Nord, Rosé Pine. ")))
        << s(prompt);
    EXPECT_TRUE(prompt.contains(QStringLiteral("for example \"Nord Light\", or any other published "
                                               "editor/terminal theme")));
    EXPECT_FALSE(prompt.contains(QStringLiteral("Dracula")));
}

TEST(ThemePrompt, WithoutDarkOnlyThemesTheExampleIsGeneral)
{
    // With no dark-only names the example falls back to general wording, and a one-name list still
    // ends with a period.
    const QString prompt = themeGenerationPrompt({QStringLiteral("Default")}, {});
    EXPECT_TRUE(prompt.contains(QStringLiteral("\"a light version of one of them\"")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("one of these: Default.")));
}

TEST(ThemePrompt, HasItsSectionsInOrderEachSetOffByOneEmptyLine)
{
    const QString prompt = themeGenerationPromptForPresets();
    EXPECT_TRUE(prompt.startsWith(QStringLiteral(
        "Design a color theme for a Linux desktop app called Tolvi, a clipboard history manager, "
        "and return it as a single valid JSON object. Nothing else: no Markdown code fences, no "
        "explanation, no text outside the JSON.\n\n## What I want for this theme\n\n")));
    const QStringList headings = {
        QStringLiteral("## What I want for this theme"),
        QStringLiteral("## Themes Tolvi already has"),
        QStringLiteral("## Getting a named theme's colors right"),
        QStringLiteral("## Colors that stay fixed no matter what"),
        QStringLiteral("## Mapping a palette onto Tolvi's UI"),
        QStringLiteral("## JSON output format"),
        QStringLiteral("## Rules"),
    };
    // Splitting on newlines turns each blank line into an empty string. Each heading must
    // therefore have exactly one empty line on either side and text just beyond it, and the check
    // for three newlines in a row rules out double blank lines anywhere else.
    const QStringList lines = prompt.split(u'\n');
    QStringList found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QStringLiteral("## ")))
            continue;
        found.append(lines[i]);
        // These guard the i - 2 and i + 2 lookups, so a heading within two lines of either end
        // fails the test instead of indexing out of range.
        ASSERT_GT(i, 1);
        EXPECT_EQ(lines[i - 1], QString()) << s(lines[i]);
        EXPECT_NE(lines[i - 2], QString()) << s(lines[i]);
        ASSERT_LT(i + 2, lines.size());
        EXPECT_EQ(lines[i + 1], QString()) << s(lines[i]);
        EXPECT_NE(lines[i + 2], QString()) << s(lines[i]);
    }
    // Comparing the whole list also catches a heading that was added, dropped or moved.
    EXPECT_EQ(found, headings);
    EXPECT_FALSE(prompt.contains(QStringLiteral("\n\n\n")));

    for (const char *sentence : {"Tolvi already includes these built-in themes, so there's no need "
                                 "to recreate one of these: ",
                                 "like a light version of one of the dark-only ones",
                                 "or any other published editor/terminal theme",
                                 "- Every color is a hex string, #RRGGBB or #RRGGBBAA.\n",
                                 "Use exactly the key names above.",
                                 "- No extra keys, no comments, no explanation inside the JSON.\n",
                                 "\"dark\": { ...same keys... }"}) {
        EXPECT_TRUE(prompt.contains(QString::fromUtf8(sentence))) << sentence;
    }
    EXPECT_TRUE(prompt.endsWith(QStringLiteral(
        "\n\nOnce you know what I want, whether that's from what I already told you or from asking "
        "me first, your answer should be only the JSON object: nothing else.")));
}

TEST(ThemePrompt, TheJsonExampleListsTheFifteenImportKeysInTheirOrder)
{
    const QString prompt = themeGenerationPromptForPresets();
    const qsizetype start = prompt.indexOf(QStringLiteral("## JSON output format"));
    const qsizetype end = prompt.indexOf(QStringLiteral("## Rules"));
    // The example is the text from the JSON heading up to the Rules heading, without the Rules
    // heading itself.
    const QString example = prompt.mid(start, end - start);
    EXPECT_TRUE(example.contains(QStringLiteral("\"name\": \"Theme Name\"")));

    QStringList keys;
    // Only keys whose value is the "#RRGGBB" placeholder match, so "name" (whose value is "Theme
    // Name") is not collected, and the group captures the bare key.
    const QRegularExpression key(QStringLiteral("\"(\\w+)\": \"#RRGGBB\""));
    for (auto it = key.globalMatch(example); it.hasNext();)
        keys.append(it.next().captured(1));
    QStringList expected;
    // The expected order comes from the field list itself, so the prompt has to follow any change
    // to that list.
    for (const TolviThemeColorField field : TolviThemeAppearanceColors::fields())
        expected.append(TolviThemeAppearanceColors::fieldName(field));
    EXPECT_EQ(keys, expected);
    // Two to four keys on a line, indented by two spaces per level.
    for (const QString &line : example.split(u'\n')) {
        const qsizetype count = line.count(QStringLiteral("\"#RRGGBB\""));
        if (count == 0)
            continue;
        // Four spaces means two levels deep: the color keys sit inside an appearance object, which
        // sits inside the top-level object.
        EXPECT_TRUE(line.startsWith(QStringLiteral("    \""))) << s(line);
        EXPECT_GE(count, 2) << s(line);
        EXPECT_LE(count, 4) << s(line);
    }
}

TEST(ThemePrompt, ThePresetsGiveEveryBuiltInNameAndTheFirstDarkOnlyOne)
{
    const QString prompt = themeGenerationPromptForPresets();
    QStringList names;
    QString firstDarkOnly;
    // The names are collected in preset order, and the first preset with no light set is
    // remembered as the expected example.
    for (const TolviThemeDefinition &theme : TolviPresetThemes::all()) {
        names.append(theme.name);
        if (!theme.light && firstDarkOnly.isEmpty())
            firstDarkOnly = theme.name;
    }
    // This fails if no preset is dark-only, because the example check below would then look for
    // "\" Light\"".
    ASSERT_FALSE(firstDarkOnly.isEmpty());
    EXPECT_TRUE(prompt.contains(names.join(QStringLiteral(", ")) + QStringLiteral(". If I want")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("\"") + firstDarkOnly + QStringLiteral(" Light\"")));
}

} // namespace
} // namespace tolvi
