#pragma once

#include "DesignSystem/Rgba.h"

namespace tolvi {

// The desktop's own label and named colours, which the themed colours fall back to. Linux
// desktops publish no such per-appearance colours, so these are fixed stand-ins; only the
// accent comes from the desktop (AppearanceSource::accentColor()).
namespace TolviSystemColors {

// Text: black or white at 0.85 (primary), black 0.5 / white 0.55 (secondary).
Rgba primaryLabel(bool isDark);
Rgba secondaryLabel(bool isDark);
// The neutral grey #8E8E93.
Rgba gray();

enum class Named { blue, yellow, orange, red, green };
// blue #007AFF/#0A84FF, yellow #FFCC00/#FFD60A, orange #FF9500/#FF9F0A, red #FF3B30/#FF453A,
// green #28CD41/#32D74B (light/dark).
Rgba named(Named color, bool isDark);

} // namespace TolviSystemColors
} // namespace tolvi
