#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace tolvi {

// A colour as four doubles, kept exactly as computed (values outside 0...1 included) until
// it is painted. QColor would turn an alpha above 1 into an invalid colour and store
// out-of-range channels as half floats, so the colour rules work on this type and convert
// only at the end with toQColor().
struct Rgba
{
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    friend bool operator==(const Rgba &, const Rgba &) = default;

    static Rgba fromQColor(const QColor &color);
    static constexpr Rgba white() { return {1, 1, 1, 1}; }
    static constexpr Rgba black() { return {0, 0, 0, 1}; }

    // Clamped to 0...1 with NaN as 0: what a painter can use.
    QColor toQColor() const;
    // Multiplies the alpha, as drawing a colour at an opacity does.
    Rgba withOpacity(double opacity) const { return {r, g, b, a * opacity}; }

    // Reads a colour code as people type or copy it: "#RGB", "#RGBA", "#RRGGBB",
    // "#RRGGBBAA", "rgb(...)"/"rgba(...)" and "hsl(...)"/"hsla(...)". Nothing when the text
    // is none of these. Values are not clamped (rgb(300, 0, 0) has red 300/255).
    static std::optional<Rgba> fromTolviColorCode(const QString &code);

    // White or black, whichever reads on a surface of this colour: white when the contrast
    // ratio of white against it is at least 3:1.
    Rgba tolviContrastingForeground() const;

    // "#RRGGBB" in upper-case hex; alpha is not written. Channels outside 0...1 are
    // clamped and NaN counts as 0, so any colour gives seven characters.
    QString tolviHexString() const;

    // This text colour, or, when its brightness is less than minimumDelta away from the
    // background's, an opaque colour moved 55 % towards black (bright background) or white.
    Rgba tolviEnsuringContrast(const Rgba &against, double minimumDelta) const;

    // 0.299 R + 0.587 G + 0.114 B on the channels as they are.
    double brightness() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
    // Relative luminance of the sRGB channels.
    double relativeLuminance() const;
};

} // namespace tolvi
