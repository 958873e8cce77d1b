/*
 * Resolves the preview colours of one theme. The manager constructor (using the shared manager
 * when none is given) reads the current appearance and the desktop accent from the manager. It
 * then delegates to the explicit constructor, which merges, parses and falls back field by field.
 */
#include "settings/ThemePreviewPalette.h"

#include "DesignSystem/TolviPresetThemes.h"
#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviThemeHex.h"
#include "DesignSystem/TolviThemeManager.h"

namespace tolvi {

namespace {

// An absent value and a value TolviThemeHex::color cannot parse both give the fallback, so a
// malformed hex never produces an invalid colour here.
QColor parsed(const std::optional<QString> &hex, const QColor &fallback)
{
    if (!hex)
        return fallback;
    return TolviThemeHex::color(*hex).value_or(fallback);
}

} // namespace

ThemePreviewPalette::ThemePreviewPalette(const TolviThemeDefinition &theme)
    : ThemePreviewPalette(theme, TolviThemeManager::shared())
{
}

ThemePreviewPalette::ThemePreviewPalette(const TolviThemeDefinition &theme,
                                         const TolviThemeManager &manager)
    : ThemePreviewPalette(theme, manager.isDarkAppearance(), manager.systemAccent().toQColor())
{
}

ThemePreviewPalette::ThemePreviewPalette(const TolviThemeDefinition &theme, bool isDark,
                                         const QColor &desktopAccent)
{
    const TolviThemeAppearanceColors colors =
        theme.variant(isDark).merged(TolviPresetThemes::defaultTheme().variant(isDark));
    window = parsed(colors.backgroundWindow, Qt::transparent);
    card = parsed(colors.backgroundCard, Qt::transparent);
    border = parsed(colors.borderCard, TolviSystemColors::gray().withOpacity(0.2).toQColor());
    textPrimary = parsed(colors.textPrimary, TolviSystemColors::primaryLabel(isDark).toQColor());
    textSecondary =
        parsed(colors.textSecondary, TolviSystemColors::secondaryLabel(isDark).toQColor());
    accent = parsed(colors.accent, desktopAccent);
    // categoryLink and categoryImage fall back to the already resolved accent. A theme that sets
    // only accent therefore shows three dots of the same colour.
    chips = {accent, parsed(colors.categoryLink, accent), parsed(colors.categoryImage, accent)};
}

} // namespace tolvi
