/*
 * Builds the twenty built-in theme definitions from two constant tables: one row per theme with
 * its id and display name, and one row per colour set naming its theme, its appearance and its
 * colour cells. buildAll joins the two tables by id and turns each matching set row into the light
 * or dark colours of its theme. all() keeps the result in a function-local static built on first
 * call. The named accessors pick from that list by position, so their indices are tied to the
 * order of themeRows.
 */
#include "DesignSystem/TolviPresetThemes.h"

#include <array>

namespace tolvi::TolviPresetThemes {

namespace {

// Holds pointers to UTF-16 string literals, so the table can be constexpr and needs no
// construction at startup.
struct ThemeRow
{
    const char16_t *id;
    const char16_t *name;
};

// One colour set: the theme it belongs to, dark or light, and the first eleven fields in
// order (the four remaining category fields are unset in every preset); nullptr = unset.
struct SetRow
{
    // Must match a ThemeRow id exactly, character for character; a set row whose id matches no
    // theme is never used and raises no error.
    const char16_t *themeId;
    // true fills the theme's dark colours, false its light ones.
    bool dark;
    // Cell i becomes fields()[i], so the column order must follow that list.
    std::array<const char16_t *, 11> cells;
};

// clang-format off
constexpr ThemeRow themeRows[] = {
    {u"default", u"Default"},
    {u"catppuccin", u"Catppuccin"},
    {u"catppuccin-frappe", u"Catppuccin Frappé"},
    {u"catppuccin-macchiato", u"Catppuccin Macchiato"},
    {u"dracula", u"Dracula"},
    {u"nord", u"Nord"},
    {u"tokyo-night", u"Tokyo Night"},
    {u"solarized", u"Solarized"},
    {u"gruvbox", u"Gruvbox"},
    {u"one-dark", u"One Dark"},
    {u"monokai", u"Monokai"},
    {u"rose-pine", u"Rosé Pine"},
    {u"everforest", u"Everforest"},
    {u"github", u"GitHub"},
    {u"night-owl", u"Night Owl"},
    {u"palenight", u"Palenight"},
    {u"synthwave-84", u"Synthwave '84"},
    {u"kanagawa", u"Kanagawa"},
    {u"ayu", u"Ayu"},
    {u"horizon", u"Horizon"},
};

// A theme with only one row gets only that appearance; dracula and nord, for example, have dark
// rows only, so their light colours stay unset. The default theme's two rows set just four cells
// each.
constexpr SetRow setRows[] = {
    {u"default", false, {u"#E0DFE8", u"#D8D7E0", nullptr, u"#00000014", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {u"default", true, {u"#22212C", u"#292832", nullptr, u"#FFFFFF14", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {u"catppuccin", false, {u"#EFF1F5", u"#E6E9EF", u"#CCD0DA", u"#00000014", u"#4C4F69", u"#6C6F85", u"#8839EF", u"#EA76CB", u"#209FB5", u"#179299", u"#DF8E1D"}},
    {u"catppuccin", true, {u"#1E1E2E", u"#313244", u"#45475A", u"#CDD6F414", u"#CDD6F4", u"#A6ADC8", u"#CBA6F7", u"#F5C2E7", u"#74C7EC", u"#94E2D5", u"#F9E2AF"}},
    {u"catppuccin-frappe", true, {u"#303446", u"#414559", u"#51576D", u"#C6D0F514", u"#C6D0F5", u"#A5ADCE", u"#CA9EE6", u"#F4B8E4", u"#85C1DC", u"#81C8BE", u"#E5C890"}},
    {u"catppuccin-macchiato", true, {u"#24273A", u"#363A4F", u"#494D64", u"#CAD3F514", u"#CAD3F5", u"#A5ADCB", u"#C6A0F6", u"#F5BDE6", u"#7DC4E4", u"#8BD5CA", u"#EED49F"}},
    {u"dracula", true, {u"#282A36", u"#343746", u"#44475A", u"#F8F8F214", u"#F8F8F2", u"#8593C0", u"#BD93F9", u"#FF79C6", u"#8BE9FD", u"#50FA7B", u"#F1FA8C"}},
    {u"nord", true, {u"#2E3440", u"#3B4252", u"#434C5E", u"#ECEFF414", u"#ECEFF4", u"#9AA5BE", u"#88C0D0", u"#B48EAD", u"#8FBCBB", u"#EBCB8B", u"#81A1C1"}},
    {u"tokyo-night", true, {u"#1A1B26", u"#24283B", u"#414868", u"#C0CAF514", u"#C0CAF5", u"#A9B1D6", u"#7AA2F7", u"#BB9AF7", u"#7DCFFF", u"#73DACA", u"#E0AF68"}},
    {u"solarized", false, {u"#FDF6E3", u"#EEE8D5", u"#93A1A1", u"#00000014", u"#586E75", u"#657B83", u"#268BD2", u"#6C71C4", u"#2AA198", u"#859900", u"#D33682"}},
    {u"solarized", true, {u"#002B36", u"#073642", u"#586E75", u"#93A1A114", u"#93A1A1", u"#839496", u"#268BD2", u"#6C71C4", u"#2AA198", u"#859900", u"#D33682"}},
    {u"gruvbox", false, {u"#FBF1C7", u"#EBDBB2", u"#D5C4A1", u"#00000014", u"#3C3836", u"#7C6F64", u"#458588", u"#B16286", u"#689D6A", u"#D79921", u"#98971A"}},
    {u"gruvbox", true, {u"#282828", u"#3C3836", u"#504945", u"#EBDBB214", u"#EBDBB2", u"#A89984", u"#83A598", u"#D3869B", u"#8EC07C", u"#FABD2F", u"#B8BB26"}},
    {u"one-dark", true, {u"#282C34", u"#2F343E", u"#3E4451", u"#ABB2BF14", u"#ABB2BF", u"#9DA5B4", u"#61AFEF", u"#C678DD", u"#56B6C2", u"#98C379", u"#E5C07B"}},
    {u"monokai", true, {u"#272822", u"#3E3D32", u"#49483E", u"#F8F8F214", u"#F8F8F2", u"#A59F85", u"#66D9EF", u"#F92672", u"#A6E22E", u"#AE81FF", u"#E6DB74"}},
    {u"rose-pine", false, {u"#FAF4ED", u"#F2E9E1", u"#DFDAD9", u"#00000014", u"#575279", u"#797593", u"#907AA9", u"#B4637A", u"#56949F", u"#286983", u"#EA9D34"}},
    {u"rose-pine", true, {u"#191724", u"#1F1D2E", u"#403D52", u"#E0DEF414", u"#E0DEF4", u"#908CAA", u"#C4A7E7", u"#EB6F92", u"#9CCFD8", u"#31748F", u"#F6C177"}},
    {u"everforest", false, {u"#FDF6E3", u"#F4F0D9", u"#EFEBD4", u"#00000014", u"#5C6A72", u"#829181", u"#8DA101", u"#DF69BA", u"#35A77C", u"#3A94C5", u"#DFA000"}},
    {u"everforest", true, {u"#2D353B", u"#343F44", u"#3D484D", u"#D3C6AA14", u"#D3C6AA", u"#9DA9A0", u"#A7C080", u"#D699B6", u"#83C092", u"#7FBBB3", u"#DBBC7F"}},
    {u"github", false, {u"#FFFFFF", u"#F6F8FA", u"#D0D7DE", u"#00000014", u"#24292F", u"#57606A", u"#0969DA", u"#8250DF", u"#BF3989", u"#1A7F37", u"#BC4C00"}},
    {u"github", true, {u"#0D1117", u"#161B22", u"#30363D", u"#C9D1D914", u"#C9D1D9", u"#8B949E", u"#58A6FF", u"#BC8CFF", u"#F778BA", u"#39C5CF", u"#D29922"}},
    {u"night-owl", true, {u"#011627", u"#0B2942", u"#1D3B53", u"#D6DEEB14", u"#D6DEEB", u"#89A4BF", u"#82AAFF", u"#C792EA", u"#7FDBCA", u"#ADDB67", u"#ECC48D"}},
    {u"palenight", true, {u"#292D3E", u"#333747", u"#444267", u"#A6ACCD14", u"#A6ACCD", u"#8A91B8", u"#C792EA", u"#82AAFF", u"#89DDFF", u"#C3E88D", u"#FFCB6B"}},
    {u"synthwave-84", true, {u"#241B2F", u"#262335", u"#495495", u"#FFFFFF14", u"#FFFFFF", u"#848BBD", u"#FF7EDB", u"#36F9F6", u"#72F1B8", u"#FEDE5D", u"#FF8B39"}},
    {u"kanagawa", true, {u"#1F1F28", u"#2A2A37", u"#363646", u"#DCD7BA14", u"#DCD7BA", u"#A6A69C", u"#7E9CD8", u"#957FB8", u"#7AA89F", u"#98BB6C", u"#E6C384"}},
    {u"ayu", false, {u"#FAFAFA", u"#F3F4F5", u"#E7E8E9", u"#00000014", u"#5C6166", u"#8A9199", u"#FF9940", u"#A37ACC", u"#4CBF99", u"#86B300", u"#F2AE49"}},
    {u"ayu", true, {u"#0F1419", u"#1A1F29", u"#2D3640", u"#B3B1AD14", u"#BFBDB6", u"#8A9199", u"#E6B450", u"#D2A6FF", u"#95E6CB", u"#AAD94C", u"#FF8F40"}},
    {u"horizon", true, {u"#1C1E26", u"#232530", u"#2E303E", u"#CBCED014", u"#CBCED0", u"#9CA0BE", u"#E95678", u"#B877DB", u"#59E1E3", u"#29D398", u"#FAC29A"}},
};
// clang-format on

TolviThemeAppearanceColors colorsOf(const SetRow &row)
{
    // Starts from a default-constructed set; null cells are skipped, so those fields keep their
    // default value.
    TolviThemeAppearanceColors colors;
    const auto &fields = TolviThemeAppearanceColors::fields();
    // Only the eleven cells are visited; any fields after them in fields() keep their default
    // value.
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        if (row.cells[i])
            colors.value(fields[i]) = QString::fromUtf16(row.cells[i]);
    }
    return colors;
}

QList<TolviThemeDefinition> buildAll()
{
    QList<TolviThemeDefinition> themes;
    // Themes come out in themeRows order, which the index-based accessors below rely on.
    for (const ThemeRow &themeRow : themeRows) {
        TolviThemeDefinition theme;
        theme.id = QString::fromUtf16(themeRow.id);
        theme.name = QString::fromUtf16(themeRow.name);
        // Every preset uses vibrancy, the same as imported themes.
        theme.useVibrancy = true;
        // Every set row is scanned for each theme, 20 × 28 comparisons, done once through all(),
        // so the set rows do not need to be in any particular order.
        for (const SetRow &setRow : setRows) {
            if (QString::fromUtf16(setRow.themeId) != theme.id)
                continue;
            (setRow.dark ? theme.dark : theme.light) = colorsOf(setRow);
        }
        themes.append(theme);
    }
    return themes;
}

} // namespace

const QList<TolviThemeDefinition> &all()
{
    // Built on the first call; C++ initialises a function-local static exactly once even when
    // threads race, and the returned reference stays valid for the rest of the program.
    static const QList<TolviThemeDefinition> themes = buildAll();
    return themes;
}

const TolviThemeDefinition &defaultTheme()
{
    // Index 0 is the "default" row; inserting or reordering rows in themeRows shifts every index
    // in these accessors, so they must be updated together.
    return all()[0];
}
const TolviThemeDefinition &catppuccin()
{
    return all()[1];
}
const TolviThemeDefinition &catppuccinFrappe()
{
    return all()[2];
}
const TolviThemeDefinition &catppuccinMacchiato()
{
    return all()[3];
}
const TolviThemeDefinition &dracula()
{
    return all()[4];
}
const TolviThemeDefinition &nord()
{
    return all()[5];
}
const TolviThemeDefinition &tokyoNight()
{
    return all()[6];
}
const TolviThemeDefinition &solarized()
{
    return all()[7];
}
const TolviThemeDefinition &gruvbox()
{
    return all()[8];
}
const TolviThemeDefinition &oneDark()
{
    return all()[9];
}
const TolviThemeDefinition &monokai()
{
    return all()[10];
}
const TolviThemeDefinition &rosePine()
{
    return all()[11];
}
const TolviThemeDefinition &everforest()
{
    return all()[12];
}
const TolviThemeDefinition &github()
{
    return all()[13];
}
const TolviThemeDefinition &nightOwl()
{
    return all()[14];
}
const TolviThemeDefinition &palenight()
{
    return all()[15];
}
const TolviThemeDefinition &synthwave84()
{
    return all()[16];
}
const TolviThemeDefinition &kanagawa()
{
    return all()[17];
}
const TolviThemeDefinition &ayu()
{
    return all()[18];
}
const TolviThemeDefinition &horizon()
{
    // Index 19 is the last of the twenty rows, so adding a theme means adding both a row and an
    // accessor.
    return all()[19];
}

} // namespace tolvi::TolviPresetThemes
