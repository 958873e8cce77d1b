/*
 * Reads colour codes in hex, rgb() or hsl() form into channels meant to lie from 0 to 1, and
 * converts to and from QColor and hex text. It also offers luminance-based foreground choice and a
 * brightness nudge for contrast. Parsing does not clamp; only toQColor and tolviHexString clamp,
 * mapping NaN to 0.
 */
#include "DesignSystem/Rgba.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace tolvi {

namespace {

double clampedChannel(double value)
{
    if (std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The user-perceived characters of a text.
QStringList graphemes(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

std::optional<Rgba> hexForm(const QString &text)
{
    if (!text.startsWith(u'#'))
        return std::nullopt;
    // Splitting into graphemes makes a digit with a combining mark one character of length 2,
    // which the length check below rejects.
    QStringList characters = graphemes(text.mid(1));
    // Short forms double each digit: "#abc" becomes "aabbcc", so red is 0xAA/255, about 0.667;
    // four digits give RRGGBBAA with the last pair as alpha.
    if (characters.size() == 3 || characters.size() == 4) {
        QStringList doubled;
        for (const QString &c : characters)
            doubled << c << c;
        characters = doubled;
    }
    if (characters.size() != 6 && characters.size() != 8)
        return std::nullopt;
    quint64 v = 0;
    for (const QString &c : characters) {
        if (c.size() != 1 || !isHexDigit(c.front()))
            return std::nullopt;
        v = (v << 4) | quint64(QStringView(c).toUInt(nullptr, 16));
    }
    if (characters.size() == 6)
        return Rgba{double((v >> 16) & 0xFF) / 255, double((v >> 8) & 0xFF) / 255,
                    double(v & 0xFF) / 255, 1.0};
    return Rgba{double((v >> 24) & 0xFF) / 255, double((v >> 16) & 0xFF) / 255,
                double((v >> 8) & 0xFF) / 255, double(v & 0xFF) / 255};
}

// Every run of digits and points, read as a number; runs that are no number are skipped.
// Signs, percent signs and separators are simply not part of any run.
QList<double> numbersIn(const QString &text)
{
    // Unicode digits belong to a run (as they do for the desktop's own colour pickers), but
    // only ASCII runs read as numbers, so "1١" is skipped as a whole.
    static const QRegularExpression pattern(QStringLiteral("[\\d.]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    QList<double> numbers;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QString run = it.next().captured();
        const bool ascii = std::all_of(run.cbegin(), run.cend(), [](QChar c) {
            return c == u'.' || (c >= u'0' && c <= u'9');
        });
        bool ok = false;
        const double number = ascii ? run.toDouble(&ok) : 0;
        if (ok)
            numbers.append(number);
    }
    return numbers;
}

std::optional<Rgba> rgbForm(const QString &text)
{
    // The case-insensitive prefix test also accepts "rgba(" and "RGB(".
    if (!text.toLower().startsWith(QLatin1String("rgb")))
        return std::nullopt;
    const QList<double> n = numbersIn(text);
    if (n.size() < 3)
        return std::nullopt;
    // Colour channels are divided by 255 but a fourth number is taken as alpha unchanged; numbers
    // past the fourth are ignored. rgb(255, 128, 0) gives 1, about 0.502 and 0.
    return Rgba{n[0] / 255, n[1] / 255, n[2] / 255, n.size() == 3 ? 1.0 : n[3]};
}

std::optional<Rgba> hslForm(const QString &text)
{
    if (!text.toLower().startsWith(QLatin1String("hsl")))
        return std::nullopt;
    const QList<double> n = numbersIn(text);
    if (n.size() < 3)
        return std::nullopt;
    // Since signs are never read, the hue is not negative; 360 wraps to 0. Worked: hsl(120, 100%,
    // 50%) gives c = 1, hPrime = 2, x = 0, m = 0, so the third branch gives pure green.
    const double h = std::fmod(n[0], 360.0);
    const double s = n[1] / 100;
    const double l = n[2] / 100;
    const double c = (1 - std::abs(2 * l - 1)) * s;
    const double hPrime = h / 360 * 6;
    const double hMod2 = hPrime - 2 * std::trunc(hPrime / 2);
    const double x = c * (1 - std::abs(hMod2 - 1));
    const double m = l - c / 2;
    double r = 0, g = 0, b = 0;
    if (hPrime >= 0 && hPrime < 1)
        r = c, g = x;
    else if (hPrime >= 1 && hPrime < 2)
        r = x, g = c;
    else if (hPrime >= 2 && hPrime < 3)
        g = c, b = x;
    else if (hPrime >= 3 && hPrime < 4)
        g = x, b = c;
    else if (hPrime >= 4 && hPrime < 5)
        r = x, b = c;
    else
        r = c, b = x;
    return Rgba{r + m, g + m, b + m, n.size() == 3 ? 1.0 : n[3]};
}

double linearised(double c)
{
    // The piecewise sRGB linearisation with the 0.03928 threshold used for relative luminance; 0.5
    // gives about 0.214.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

Rgba Rgba::fromQColor(const QColor &color)
{
    // Other colour specs such as HSV are converted to RGB first, so the float getters are
    // meaningful.
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

QColor Rgba::toQColor() const
{
    return QColor::fromRgbF(float(clampedChannel(r)), float(clampedChannel(g)),
                            float(clampedChannel(b)), float(clampedChannel(a)));
}

std::optional<Rgba> Rgba::fromTolviColorCode(const QString &code)
{
    const QString text = code.trimmed();
    if (auto color = hexForm(text))
        return color;
    if (auto color = rgbForm(text))
        return color;
    return hslForm(text);
}

double Rgba::relativeLuminance() const
{
    return 0.2126 * linearised(r) + 0.7152 * linearised(g) + 0.0722 * linearised(b);
}

Rgba Rgba::tolviContrastingForeground() const
{
    // White needs a contrast ratio of at least 3:1; an undecidable comparison gives black.
    return 1.05 / (relativeLuminance() + 0.05) >= 3 ? white() : black();
}

QString Rgba::tolviHexString() const
{
    const auto byte = [](double channel) {
        // Halves round away from zero: 0.5 × 255 = 127.5 becomes 128, written "80"; alpha is not
        // written.
        return int(std::lround(clampedChannel(channel) * 255));
    };
    return QStringLiteral("#%1%2%3")
        .arg(byte(r), 2, 16, QLatin1Char('0'))
        .arg(byte(g), 2, 16, QLatin1Char('0'))
        .arg(byte(b), 2, 16, QLatin1Char('0'))
        .toUpper();
}

Rgba Rgba::tolviEnsuringContrast(const Rgba &against, double minimumDelta) const
{
    const double background = against.brightness();
    // Already far enough apart, or a NaN difference, returns the colour unchanged.
    if (!(std::abs(brightness() - background) < minimumDelta))
        return *this;
    // One move of 55 % toward black on a background brighter than 0.5, otherwise toward white,
    // with full opacity; a red of 0.4 moved toward black becomes 0.18. The result is not checked
    // again against minimumDelta.
    const Rgba target = background > 0.5 ? black() : white();
    constexpr double step = 0.55;
    return {r + (target.r - r) * step, g + (target.g - g) * step, b + (target.b - b) * step, 1.0};
}

} // namespace tolvi
