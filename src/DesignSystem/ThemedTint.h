#pragma once

#include "DesignSystem/TolviTheme.h"

#include <QColor>

#include <variant>

namespace tolvi {

class TolviThemeManager;

// The colour of a shared part, worked out at paint time for the theme and appearance in
// effect then: a theme token, or the platform's primary label colour at an opacity (the
// hairlines and the quiet placeholder symbols, which no theme recolours).
class ThemedTint
{
public:
    constexpr ThemedTint(TolviThemedColor color) : m_source(color) {}
    static constexpr ThemedTint primaryLabel(double opacity) { return ThemedTint(opacity); }
    // The platform's tertiary label: the quiet symbols of the empty and placeholder states,
    // one colour wherever such a state shows.
    static constexpr ThemedTint tertiaryLabel() { return primaryLabel(0.26); }

    QColor resolve(TolviThemeManager &manager) const;

private:
    constexpr explicit ThemedTint(double primaryLabelOpacity) : m_source(primaryLabelOpacity) {}

    std::variant<TolviThemedColor, double> m_source;
};

} // namespace tolvi
