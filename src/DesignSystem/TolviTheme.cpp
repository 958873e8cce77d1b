/*
 * Resolves each themed colour token through one table naming its palette field, cache key base,
 * fallback and whether text contrast correction applies. resolve() builds a per-appearance key
 * such as "accent#dark" and asks the manager's cache. To compute the colour, it parses that
 * appearance's palette text or takes the fallback, then corrects text tokens against the card
 * colour. The token's opacity is applied after the cache. The file also evaluates damped-spring
 * motion in closed form, measures its settling time, and builds the font and panel easing helpers.
 */
#include "DesignSystem/TolviTheme.h"

#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviThemeHex.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/AppearanceSource.h"

#include <QFontDatabase>
#include <QPointF>

#include <optional>

namespace tolvi {

namespace {

using Token = TolviThemedColor::Token;
using Field = TolviThemeColorField;

// The computed colour a token uses when its palette field is absent or does not parse.
enum class Fallback {
    window,
    card,
    systemAccent,
    cardBorder,
    panelBorder,
    primaryLabel,
    secondaryLabel,
    categoryHue,
};

// How each themed colour is resolved: the palette field it reads, its cache key base, its
// fallback (with the hue angle of the category fallbacks) and whether the text contrast
// correction follows.
struct TokenSpec
{
    Token token;
    const char16_t *keyBase;
    Field field;
    Fallback fallback;
    // Turn of the system accent's hue in degrees, read only by categoryHue fallbacks; categoryText
    // reads the accent palette field and uses a turn of 0.
    double hueAngle;
    // Set only for the two text tokens, which are corrected against the card background.
    bool contrastCorrected;
};

// clang-format off
constexpr TokenSpec tokenSpecs[] = {
    {Token::backgroundWindow, u"backgroundWindow", Field::backgroundWindow, Fallback::window, 0, false},
    {Token::backgroundCard, u"backgroundCard", Field::backgroundCard, Fallback::card, 0, false},
    {Token::accent, u"accent", Field::accent, Fallback::systemAccent, 0, false},
    {Token::borderCard, u"borderCard", Field::borderCard, Fallback::cardBorder, 0, false},
    {Token::borderPanel, u"borderPanel", Field::borderPanel, Fallback::panelBorder, 0, false},
    {Token::textPrimary, u"textPrimary", Field::textPrimary, Fallback::primaryLabel, 0, true},
    {Token::textSecondary, u"textSecondary", Field::textSecondary, Fallback::secondaryLabel, 0, true},
    {Token::categoryText, u"categoryText", Field::accent, Fallback::categoryHue, 0, false},
    {Token::categoryLink, u"categoryLink", Field::categoryLink, Fallback::categoryHue, 90, false},
    {Token::categoryImage, u"categoryImage", Field::categoryImage, Fallback::categoryHue, 180, false},
    {Token::categoryFile, u"categoryFile", Field::categoryFile, Fallback::categoryHue, 270, false},
    {Token::categoryVideo, u"categoryVideo", Field::categoryVideo, Fallback::categoryHue, 45, false},
    {Token::categoryAudio, u"categoryAudio", Field::categoryAudio, Fallback::categoryHue, 225, false},
    {Token::categoryColor, u"categoryColor", Field::categoryColor, Fallback::categoryHue, 315, false},
    {Token::categoryEmail, u"categoryEmail", Field::categoryEmail, Fallback::categoryHue, 157.5, false},
    {Token::categoryCode, u"categoryCode", Field::categoryCode, Fallback::categoryHue, 337.5, false},
};
// clang-format on

const TokenSpec &specOf(Token token)
{
    // Every Token has a row in the table, so the loop always returns before Q_UNREACHABLE.
    for (const TokenSpec &spec : tokenSpecs) {
        if (spec.token == token)
            return spec;
    }
    Q_UNREACHABLE();
}

// The system accent's hue turned by the angle, at saturation 0.65 and brightness 0.78.
Rgba categoryHue(const TolviThemeManager &manager, double angle)
{
    double hue = manager.appearanceSource().accentColor().toRgb().hsvHueF();
    if (hue < 0) // greys have no hue in Qt (-1); the desktop colour model reads 0
        hue = 0;
    // The angle becomes a fraction of a turn added to the accent hue and wrapped into [0, 1):
    // accent hue 0.5 with angle 270 gives 0.75 + 0.5 = 1.25, truncated to 0.25.
    double h = angle / 360 + hue;
    h -= std::trunc(h);
    if (h < 0)
        h += 1;
    return Rgba::fromQColor(QColor::fromHsvF(float(h), 0.65f, 0.78f, 1.0f));
}

Rgba fallbackOf(const TokenSpec &spec, const TolviThemeManager &manager, bool isDark)
{
    switch (spec.fallback) {
    case Fallback::window:
        return isDark ? Rgba{0.133, 0.129, 0.173, 1.0} : Rgba{0.878, 0.874, 0.91, 1.0};
    case Fallback::card:
        return isDark ? Rgba{0.161, 0.157, 0.196, 1.0} : Rgba{0.847, 0.843, 0.878, 1.0};
    case Fallback::systemAccent:
        return manager.systemAccent();
    case Fallback::cardBorder:
        return TolviSystemColors::gray().withOpacity(0.2);
    case Fallback::panelBorder:
        return isDark ? Rgba{1, 1, 1, 0.08} : Rgba{0, 0, 0, 0.08};
    case Fallback::primaryLabel:
        return TolviSystemColors::primaryLabel(isDark);
    case Fallback::secondaryLabel:
        return TolviSystemColors::secondaryLabel(isDark);
    case Fallback::categoryHue:
        return categoryHue(manager, spec.hueAngle);
    }
    return Rgba::black();
}

// The colour from the palette of that appearance, without the cache.
Rgba fromPalette(const TokenSpec &spec, const TolviThemeManager &manager, bool isDark)
{
    // A present field that fails to parse is treated like an absent one and takes the fallback.
    const auto &value = manager.colors(isDark).value(spec.field);
    if (value) {
        if (auto parsed = TolviThemeHex::components(*value))
            return *parsed;
    }
    return fallbackOf(spec, manager, isDark);
}

Rgba compute(const TokenSpec &spec, const TolviThemeManager &manager, bool isDark)
{
    // Both this read and the card read below go to the palette directly; only the final corrected
    // colour is handed back to resolve() for caching.
    const Rgba color = fromPalette(spec, manager, isDark);
    if (!spec.contrastCorrected)
        return color;
    // Text must read on the card of the same appearance, whatever the theme says.
    const Rgba card = fromPalette(specOf(Token::backgroundCard), manager, isDark);
    return color.tolviEnsuringContrast(card, 0.45);
}

} // namespace

double Spring::value(double t) const
{
    // Before release the position is 0; after it, the closed form depends on the damping ratio
    // zeta. With fromResponse, zeta equals the damping fraction: Motion::snappy has omega0 =
    // 2π/0.3 ≈ 20.94 and zeta 0.85, so it takes the underdamped branch.
    if (t <= 0)
        return 0;
    const double omega0 = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    if (zeta < 1) {
        const double omegaD = omega0 * std::sqrt(1 - zeta * zeta);
        const double envelope = std::exp(-zeta * omega0 * t);
        return 1 -
               envelope * (std::cos(omegaD * t) + zeta * omega0 / omegaD * std::sin(omegaD * t));
    }
    // Exact equality selects the critically damped form; any zeta above 1 takes the overdamped
    // form with two real roots r1 and r2.
    if (zeta == 1)
        return 1 - std::exp(-omega0 * t) * (1 + omega0 * t);
    const double root = omega0 * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega0 + root;
    const double r2 = -zeta * omega0 - root;
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double Spring::settlingDuration(double tolerance) const
{
    // The last moment the position is still outside the tolerance, searched in 1 ms steps
    // over a span far longer than any of the system's springs.
    constexpr double step = 0.001;
    constexpr double span = 10.0;
    double last = 0;
    // Every 1 ms sample up to 10 s is checked rather than stopping at the first one inside the
    // tolerance, because an underdamped spring can overshoot back out of it.
    for (double t = 0; t <= span; t += step) {
        if (std::abs(1 - value(t)) >= tolerance)
            last = t;
    }
    // At t = 0 the position is 0, outside any tolerance up to 1, so the result is at least one
    // step.
    return last + step;
}

QString TolviThemedColor::keyBase(Token token)
{
    return QString::fromUtf16(specOf(token).keyBase);
}

std::optional<TolviThemedColor::Token> TolviThemedColor::tokenNamed(QAnyStringView name)
{
    for (const TokenSpec &spec : tokenSpecs) {
        // Exact, case-sensitive match against the key bases: "categoryLink" gives
        // Token::categoryLink.
        if (QAnyStringView::equal(name, QStringView(spec.keyBase)))
            return spec.token;
    }
    return std::nullopt;
}

Rgba TolviThemedColor::resolve(bool isDark) const
{
    return resolve(TolviThemeManager::shared(), isDark);
}

Rgba TolviThemedColor::resolve(TolviThemeManager &manager, bool isDark) const
{
    const TokenSpec &spec = specOf(token);
    // One key per token and appearance, e.g. "textPrimary#light"; tokens that differ only in
    // opacity share the entry.
    const QString key = QString::fromUtf16(spec.keyBase) +
                        (isDark ? QStringLiteral("#dark") : QStringLiteral("#light"));
    const Rgba color = manager.cachedColor(key, [&] { return compute(spec, manager, isDark); });
    // The opacity of the selection fills comes on top of the shared "accent" entry.
    return opacity == 1 ? color : color.withOpacity(opacity);
}

QColor TolviThemedColor::color() const
{
    TolviThemeManager &manager = TolviThemeManager::shared();
    return resolve(manager, manager.isDarkAppearance()).toQColor();
}

namespace TolviTheme {

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

namespace Motion::Panel {

QEasingCurve enterTiming()
{
    // The curve starts at (0, 0); the two control points and the end point form its single cubic
    // segment.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve exitTiming()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
    return curve;
}

} // namespace Motion::Panel

namespace TextColor {

Rgba onSelectedRow()
{
    TolviThemeManager &manager = TolviThemeManager::shared();
    return onSelectedRow(manager, manager.isDarkAppearance());
}

Rgba onSelectedRow(TolviThemeManager &manager, bool isDark)
{
    // Based on the accent at full opacity, independent of the 0.85 opacity of the selected-row
    // fill.
    return accent.resolve(manager, isDark).tolviContrastingForeground();
}

} // namespace TextColor
} // namespace TolviTheme
} // namespace tolvi
