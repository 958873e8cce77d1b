#pragma once

#include "DesignSystem/TolviThemeDefinition.h"

#include <optional>

namespace tolvi {

// Which theme is shown when the chosen one has no colour set for the appearance: the
// default theme. Callers pass the built-in default theme, which has both sets.
namespace TolviThemeAppearanceFallback {

// `saved` when it has a set for this appearance (no cross-over), else `defaultTheme`.
TolviThemeDefinition initialTheme(bool isDark, const TolviThemeDefinition &saved,
                                  const TolviThemeDefinition &defaultTheme);
// The theme to apply after an appearance change; nothing when it is already current.
std::optional<TolviThemeDefinition> resolve(bool isDark, const QString &currentID,
                                            const TolviThemeDefinition &saved,
                                            const TolviThemeDefinition &defaultTheme);

} // namespace TolviThemeAppearanceFallback
} // namespace tolvi
