#pragma once

#include "DesignSystem/Rgba.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>

#include <cmath>
#include <numbers>
#include <optional>

namespace tolvi {

class TolviThemeManager;

// A damped spring from 0 to 1 (mass, stiffness, damping), as the motion tokens use it.
struct Spring
{
    double mass = 1;
    double stiffness = 0;
    double damping = 0;

    // A spring given by its response (period of the undamped motion, seconds) and damping
    // fraction, with mass 1.
    static constexpr Spring fromResponse(double response, double dampingFraction)
    {
        const double omega = 2 * std::numbers::pi / response;
        return {1, omega * omega, 2 * dampingFraction * omega};
    }

    // Position at time t (seconds) when released at 0 towards 1 with no initial velocity.
    double value(double t) const;
    // The time after which the position stays within `tolerance` of 1.
    double settlingDuration(double tolerance = 0.001) const;
};

// A colour that follows the current theme and the appearance it is drawn in: the palette
// field it reads, the fallback when the theme leaves that field unset or unparsable, and
// an opacity applied after the (cached) resolution. Resolve it at paint time.
struct TolviThemedColor
{
    // One per cache key base.
    enum class Token {
        backgroundWindow,
        backgroundCard,
        accent,
        borderCard,
        borderPanel,
        textPrimary,
        textSecondary,
        categoryText,
        categoryLink,
        categoryImage,
        categoryFile,
        categoryVideo,
        categoryAudio,
        categoryColor,
        categoryEmail,
        categoryCode,
    };

    Token token;
    double opacity = 1;

    // The cache key base, e.g. "accent", "categoryText", "textSecondary".
    static QString keyBase(Token token);
    // The token whose key base is `name`; none for any other name. Lets a lower layer name a
    // colour (a kind's tint) without seeing this header.
    static std::optional<Token> tokenNamed(QAnyStringView name);

    // Through the shared manager's palettes and cache.
    Rgba resolve(bool isDark) const;
    Rgba resolve(TolviThemeManager &manager, bool isDark) const;
    QColor color(bool isDark) const { return resolve(isDark).toQColor(); }
    // For the appearance the shared manager sees now.
    QColor color() const;
};

// Sizes, fonts, shadows, motion and themed colours of every window. Lengths are logical
// pixels, durations seconds.
namespace TolviTheme {

namespace CornerRadius {
inline constexpr qreal card = 8;
inline constexpr qreal small = 6;
inline constexpr qreal large = 10;
inline constexpr qreal panel = 16;
} // namespace CornerRadius

namespace BorderWidth {
inline constexpr qreal normal = 1;
inline constexpr qreal selected = 2;
} // namespace BorderWidth

namespace Padding {
inline constexpr qreal extraSmall = 2;
inline constexpr qreal small = 4;
inline constexpr qreal vertical = 8;
inline constexpr qreal horizontal = 12;
inline constexpr qreal standard = 12;
inline constexpr qreal large = 16;
inline constexpr qreal extraLarge = 20;
} // namespace Padding

namespace FontSize {
inline constexpr int title = 20;
inline constexpr int heading = 15;
inline constexpr int body = 13;
inline constexpr int caption = 11;
} // namespace FontSize

namespace FontWeight {
inline constexpr QFont::Weight title = QFont::DemiBold;
inline constexpr QFont::Weight heading = QFont::Medium;
inline constexpr QFont::Weight body = QFont::Normal;
inline constexpr QFont::Weight caption = QFont::Normal;
} // namespace FontWeight

// The desktop's general font at a pixel size (not a point size, which would scale with
// the X11 DPI) and weight.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

struct ShadowStyle
{
    double opacity;
    qreal radius;
    qreal x;
    qreal y;
    // Black at the shadow's opacity.
    QColor color() const { return QColor::fromRgbF(0, 0, 0, float(opacity)); }
};

namespace Shadow {
inline constexpr ShadowStyle card{0.1, 5, 0, 2};
inline constexpr ShadowStyle button{0.2, 2, 0, 1};
inline constexpr ShadowStyle toast{0.15, 8, 0, 4};
} // namespace Shadow

namespace AnimationDuration {
inline constexpr double standard = 0.2;
inline constexpr double quick = 0.1;
inline constexpr double slow = 0.3;
} // namespace AnimationDuration

namespace Motion {
inline constexpr Spring snappy = Spring::fromResponse(0.3, 0.85);
inline constexpr Spring instant = Spring::fromResponse(0.18, 0.9);

// An easing curve that follows the spring over its settling duration; animate with
// springDurationMs<S>(). S must be a constant Spring with static storage.
template <const Spring &S> QEasingCurve springCurve()
{
    QEasingCurve curve;
    curve.setCustomType(+[](qreal progress) -> qreal {
        static const double duration = S.settlingDuration();
        return S.value(progress * duration);
    });
    return curve;
}
template <const Spring &S> int springDurationMs()
{
    static const int ms = int(std::ceil(S.settlingDuration() * 1000));
    return ms;
}

// Showing and hiding the panel and settings windows.
namespace Panel {
inline constexpr double enterDuration = 0.25;
inline constexpr double exitDuration = 0.18;
inline constexpr qreal enterScale = 0.98;
// Ease-out, cubic-bezier(0, 0, 0.58, 1).
QEasingCurve enterTiming();
// Ease-in, cubic-bezier(0.42, 0, 1, 1).
QEasingCurve exitTiming();
} // namespace Panel
} // namespace Motion

using Token = TolviThemedColor::Token;

namespace Background {
inline constexpr TolviThemedColor window{Token::backgroundWindow};
// The same colour, for window backgrounds (a palette's Window role).
inline constexpr TolviThemedColor windowNSColor = window;
inline constexpr TolviThemedColor card{Token::backgroundCard};
inline constexpr TolviThemedColor selectedCard{Token::accent, 0.1};
inline constexpr TolviThemedColor selectedRow{Token::accent, 0.85};
} // namespace Background

namespace Border {
inline constexpr TolviThemedColor card{Token::borderCard};
inline constexpr TolviThemedColor panel{Token::borderPanel};
inline constexpr TolviThemedColor selectedCard{Token::accent};
} // namespace Border

namespace TextColor {
inline constexpr TolviThemedColor primary{Token::textPrimary};
inline constexpr TolviThemedColor secondary{Token::textSecondary};
inline constexpr TolviThemedColor caption{Token::textSecondary};
inline constexpr TolviThemedColor accent{Token::accent};
// White or black for text on a selected row (filled with the accent), decided at the call
// for the appearance current then.
Rgba onSelectedRow();
Rgba onSelectedRow(TolviThemeManager &manager, bool isDark);
} // namespace TextColor

namespace Category {
inline constexpr TolviThemedColor text{Token::categoryText};
inline constexpr TolviThemedColor link{Token::categoryLink};
inline constexpr TolviThemedColor image{Token::categoryImage};
inline constexpr TolviThemedColor file{Token::categoryFile};
inline constexpr TolviThemedColor video{Token::categoryVideo};
inline constexpr TolviThemedColor audio{Token::categoryAudio};
inline constexpr TolviThemedColor color{Token::categoryColor};
inline constexpr TolviThemedColor email{Token::categoryEmail};
inline constexpr TolviThemedColor code{Token::categoryCode};
} // namespace Category

} // namespace TolviTheme
} // namespace tolvi
