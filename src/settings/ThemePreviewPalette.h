#pragma once

#include "DesignSystem/TolviThemeDefinition.h"

#include <QColor>

#include <array>

namespace tolvi {

class TolviThemeManager;

// The colours one theme is previewed in, resolved once for the light or dark appearance:
// the theme's set for it (else its other set) over the default theme's same set, field by
// field on the texts, then parsed. A field that is absent or does not parse takes a fixed
// fallback; the merge works on the texts, so a bad value of the theme is not replaced by
// the default theme's.
struct ThemePreviewPalette
{
    QColor window;        // backgroundWindow, else transparent
    QColor card;          // backgroundCard, else transparent
    QColor border;        // borderCard, else the system grey at 0.2
    QColor textPrimary;   // textPrimary, else the system label colour
    QColor textSecondary; // textSecondary, else the system secondary label colour
    QColor accent;        // accent, else the desktop's accent
    // accent, then categoryLink and categoryImage, each falling back to accent.
    std::array<QColor, 3> chips;

    friend bool operator==(const ThemePreviewPalette &, const ThemePreviewPalette &) = default;

    // For the appearance the shared manager sees now.
    explicit ThemePreviewPalette(const TolviThemeDefinition &theme);
    // For the appearance `manager` sees now, with its desktop accent.
    ThemePreviewPalette(const TolviThemeDefinition &theme, const TolviThemeManager &manager);
    ThemePreviewPalette(const TolviThemeDefinition &theme, bool isDark,
                        const QColor &desktopAccent);
};

} // namespace tolvi
