/*
 * Parses theme colour text into red, green, blue and alpha fractions, and wraps the result as a
 * QColor.
 */
#include "DesignSystem/TolviThemeHex.h"

namespace tolvi::TolviThemeHex {

std::optional<Rgba> components(const QString &hex)
{
    QStringView digits = QStringView(hex).trimmed();
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    // Six or eight hex digits need at most 32 bits, so the 64-bit accumulator cannot overflow.
    quint64 v = 0;
    for (QChar c : digits) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        v = (v << 4) | quint64(digit);
    }
    // Example: "#FF8000" gives v = 0xFF8000, so red 255/255 = 1.0, green 128/255 ≈ 0.502 and blue
    // 0. Alpha is 1.0 because six-digit text carries none.
    const auto byte = [v](int shift) { return double((v >> shift) & 0xFF) / 255.0; };
    if (digits.size() == 6)
        return Rgba{byte(16), byte(8), byte(0), 1.0};
    return Rgba{byte(24), byte(16), byte(8), byte(0)};
}

std::optional<QColor> color(const QString &hex)
{
    const auto rgba = components(hex);
    if (!rgba)
        return std::nullopt;
    return rgba->toQColor();
}

} // namespace tolvi::TolviThemeHex
