/*
 * Supplies per-appearance label, grey and named colours; the named ones are parsed from a table of
 * light/dark hex texts at each call.
 */
#include "DesignSystem/TolviSystemColors.h"

#include "DesignSystem/TolviThemeHex.h"

namespace tolvi::TolviSystemColors {

namespace {

Rgba hex(const char *text)
{
    return *TolviThemeHex::components(QString::fromLatin1(text));
}

struct NamedRow
{
    Named color;
    const char *light;
    const char *dark;
};

constexpr NamedRow namedRows[] = {
    {Named::blue, "#007AFF", "#0A84FF"},   {Named::yellow, "#FFCC00", "#FFD60A"},
    {Named::orange, "#FF9500", "#FF9F0A"}, {Named::red, "#FF3B30", "#FF453A"},
    {Named::green, "#28CD41", "#32D74B"},
};

} // namespace

Rgba primaryLabel(bool isDark)
{
    return isDark ? Rgba{1, 1, 1, 0.85} : Rgba{0, 0, 0, 0.85};
}

Rgba secondaryLabel(bool isDark)
{
    return isDark ? Rgba{1, 1, 1, 0.55} : Rgba{0, 0, 0, 0.5};
}

Rgba gray()
{
    return hex("#8E8E93");
}

Rgba named(Named color, bool isDark)
{
    // Linear scan of the table; a Named value without a row falls through to black.
    for (const NamedRow &row : namedRows) {
        if (row.color == color)
            return hex(isDark ? row.dark : row.light);
    }
    return Rgba::black();
}

} // namespace tolvi::TolviSystemColors
