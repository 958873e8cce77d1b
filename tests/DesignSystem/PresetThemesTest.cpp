/*
 * Checks the twenty built-in presets against a golden JSON table in both directions, then pins
 * their order, ids, which presets carry a light set, and display names with non-ASCII characters.
 * Any change to a preset colour needs the golden file regenerated, or the first test fails and
 * names the preset's index and id.
 */
#include "DesignSystem/TolviPresetThemes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace tolvi;

TEST(PresetThemes, EveryColourMatchesTheGoldenTable)
{
    // presets.golden.json is generated from the design table by data/make_presets_golden.py.
    QFile file(QStringLiteral(TOLVI_DESIGNSYSTEM_TEST_DATA "/presets.golden.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray golden = QJsonDocument::fromJson(file.readAll()).array();
    // Both sizes are asserted before the loop, so golden[i] and all[i] stay in range up to index
    // 19.
    ASSERT_EQ(golden.size(), 20);

    const auto &all = TolviPresetThemes::all();
    ASSERT_EQ(all.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(all[i].toJson(), golden[i].toObject())
            << "preset " << i << " " << all[i].id.toStdString();
        // And back: the golden rows decode to the very same records.
        EXPECT_EQ(TolviThemeDefinition::fromJson(golden[i].toObject()), std::optional(all[i]));
    }
}

TEST(PresetThemes, OrderIdsAndSets)
{
    const auto &all = TolviPresetThemes::all();
    EXPECT_EQ(all[0], TolviPresetThemes::defaultTheme());
    EXPECT_EQ(all[19], TolviPresetThemes::horizon());
    EXPECT_EQ(all[2].id, QStringLiteral("catppuccin-frappe"));
    EXPECT_EQ(all[3].id, QStringLiteral("catppuccin-macchiato"));

    QSet<QString> ids;
    QStringList withLight;
    for (const auto &theme : all) {
        ids.insert(theme.id);
        EXPECT_TRUE(theme.useVibrancy);
        // This is an ASSERT rather than an EXPECT because the next line dereferences dark, so a
        // preset without a dark set must stop the test here.
        ASSERT_TRUE(theme.dark) << theme.id.toStdString();
        EXPECT_TRUE(theme.dark->invalidHexFields().isEmpty());
        if (theme.light) {
            withLight << theme.id;
            EXPECT_TRUE(theme.light->invalidHexFields().isEmpty());
        }
    }
    EXPECT_EQ(ids.size(), 20);
    // The list is compared in order, so it also pins where these eight sit among all the presets.
    EXPECT_EQ(withLight, QStringList({"default", "catppuccin", "solarized", "gruvbox", "rose-pine",
                                      "everforest", "github", "ayu"}));
}

TEST(PresetThemes, NamesKeepAccentsAndApostrophes)
{
    EXPECT_EQ(TolviPresetThemes::catppuccinFrappe().name, QStringLiteral("Catppuccin Frappé"));
    EXPECT_EQ(TolviPresetThemes::rosePine().name, QStringLiteral("Rosé Pine"));
    EXPECT_EQ(TolviPresetThemes::synthwave84().name, QStringLiteral("Synthwave '84"));
    EXPECT_EQ(TolviPresetThemes::github().name, QStringLiteral("GitHub"));
}
