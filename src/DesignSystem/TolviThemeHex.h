#pragma once

#include "DesignSystem/Rgba.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tolvi {

// The parser of theme colours: "#RRGGBB" or "#RRGGBBAA" (alpha last), the "#" optional,
// surrounding white space ignored. Short forms, names and a 0x prefix are refused. This is
// not the wider colour-code reader of clipboard items (Rgba::fromTolviColorCode).
namespace TolviThemeHex {

// Red, green, blue and alpha in 0...1; nothing when the text is no theme colour.
std::optional<Rgba> components(const QString &hex);
// The same as a colour ready to paint.
std::optional<QColor> color(const QString &hex);

} // namespace TolviThemeHex
} // namespace tolvi
