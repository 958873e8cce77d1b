/*
 * Resolves a tint for the appearance in effect now: a theme token through the manager, otherwise
 * the primary label colour at the stored opacity.
 */
#include "DesignSystem/ThemedTint.h"

#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviThemeManager.h"

namespace tolvi {

QColor ThemedTint::resolve(TolviThemeManager &manager) const
{
    const bool dark = manager.isDarkAppearance();
    if (const auto *color = std::get_if<TolviThemedColor>(&m_source))
        return color->resolve(manager, dark).toQColor();
    return TolviSystemColors::primaryLabel(dark).withOpacity(std::get<double>(m_source)).toQColor();
}

} // namespace tolvi
