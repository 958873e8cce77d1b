/*
 * Picks the theme to show for one appearance, falling back to the default theme when the saved
 * theme lacks that appearance's colour set, and tells whether an appearance change needs a theme
 * applied.
 */
#include "DesignSystem/TolviThemeAppearanceFallback.h"

namespace tolvi::TolviThemeAppearanceFallback {

TolviThemeDefinition initialTheme(bool isDark, const TolviThemeDefinition &saved,
                                  const TolviThemeDefinition &defaultTheme)
{
    const auto &set = isDark ? saved.dark : saved.light;
    // Only the set for this appearance counts, so a theme that has just the other set is replaced
    // by the default theme.
    return set ? saved : defaultTheme;
}

std::optional<TolviThemeDefinition> resolve(bool isDark, const QString &currentID,
                                            const TolviThemeDefinition &saved,
                                            const TolviThemeDefinition &defaultTheme)
{
    TolviThemeDefinition theme = initialTheme(isDark, saved, defaultTheme);
    // Matching ids mean the shown theme is already right, so nothing needs applying.
    if (theme.id == currentID)
        return std::nullopt;
    return theme;
}

} // namespace tolvi::TolviThemeAppearanceFallback
