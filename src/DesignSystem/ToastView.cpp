/*
 * Draws and animates the toast bubble from the toast manager's state. The manager's signals feed
 * onCurrentChanged and onPresentedChanged, which drive one spring animation of m_presentation
 * between 0 (hidden) and 1 (resting). Each step repaints and emits bubbleGeometryChanged, so the
 * hosting window can follow bubbleRect(). Painting goes shadow, filled and bordered rounded shape,
 * symbol or spinner, then message. A second, looping animation turns the spinner only while a
 * loading toast is current and the view is visible, and the blurred shadow image is cached per
 * bubble size.
 */
#include "DesignSystem/ToastView.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviThemeManager.h"
#include "DesignSystem/TolviVibrancyView.h"
#include "platform/CompositorStatus.h"
#include "toaster/ToastManager.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace tolvi {

namespace {

// The loading spinner: a regular circular progress indicator (32 px) drawn at 0.6 scale
// about the centre of the symbol slot; it may reach beyond the slot.
constexpr qreal spinnerDiameter = 32 * 0.6;
// The spinner animates its angle from 0 to 360 degrees over this time, so it makes one full turn
// per second.
constexpr int spinnerTurnMs = 1000;

// The bubble's shadow blur, as three box blurs approximating a Gaussian whose standard
// deviation is half the shadow radius.
constexpr int shadowBoxRadius = int(ToastView::shadow.radius / 2);

// Blurs in place the byte at offset 3 of each 4-byte pixel, taken as alpha. It runs a
// sliding-window mean of width 2·radius+1 along every row and then every column, three times over.
// Pixels beyond the edge count as 0, so the edges fade. With radius 5 the window is 11 wide: a
// lone alpha of 255 becomes 23 in each of 11 pixels after one horizontal pass.
void boxBlurAlpha(QImage &image, int radius)
{
    const int w = image.width();
    const int h = image.height();
    // One buffer sized for the longer side serves both directions. The line is copied out first
    // because results are written back into the image while the window still needs the unblurred
    // values.
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> uchar & {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                return image.scanLine(y)[x * 4 + 3];
            };
            for (int i = 0; i < inner; ++i)
                line[i] = at(i);
            int sum = 0;
            // Primes the window sum for position 0 over indices -radius..radius, with those out of
            // range counting 0.
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? line[i] : 0;
            const int width = 2 * radius + 1;
            for (int i = 0; i < inner; ++i) {
                // Integer division floors each average, so a pass never raises the total alpha.
                at(i) = uchar(sum / width);
                const int add = i + radius + 1;
                const int remove = i - radius;
                // Slides the window one step: adds the entry coming in on the right and drops the
                // one leaving on the left, each taken as 0 outside the line.
                sum += (add < inner ? line[add] : 0) - (remove >= 0 ? line[remove] : 0);
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

} // namespace

ToastView::ToastView(QWidget *parent)
    : ToastView(ToastManager::shared(), TolviThemeManager::shared(),
                CompositorStatus::forApplication(), parent)
{
}

ToastView::ToastView(ToastManager &toasts, TolviThemeManager &theme, CompositorStatus &compositor,
                     QWidget *parent)
    : QWidget(parent), m_toasts(toasts), m_theme(theme), m_compositor(compositor)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A toast already current at construction is treated as an arrival. The slide waits for the
    // next event-loop turn, and m_arrivalPending keeps onPresentedChanged from starting a slide of
    // its own meanwhile.
    m_hadToast = m_toasts.current().has_value();
    if (m_hadToast) {
        m_arrivalPending = true;
        QTimer::singleShot(0, this, [this] {
            m_arrivalPending = false;
            animateVisible(m_toasts.isPresented());
        });
    }
    connect(&m_toasts, &ToastManager::currentChanged, this, &ToastView::onCurrentChanged);
    connect(&m_toasts, &ToastManager::isPresentedChanged, this, &ToastView::onPresentedChanged);
    connect(&m_theme, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
    // Starts the spinner now only if a loading toast is current and the view is already visible;
    // otherwise a later visibility change re-runs this check.
    updateSpinner();
}

ToastView::~ToastView() = default;

QFont ToastView::messageFont() const
{
    return TolviTheme::systemFont(messagePixelSize, QFont::Medium);
}

QSize ToastView::bubbleSize() const
{
    if (!m_toasts.current())
        return {};
    const QFontMetrics metrics(messageFont());
    const int textWidth = metrics.horizontalAdvance(m_toasts.current()->message);
    // Worked example: a message 100 px wide with a 15 px line gives a width of 100+14+10+24 = 148
    // and a height of max(14,15)+16 = 31.
    const int contentHeight = std::max(symbolSlot, metrics.height());
    return {textWidth + symbolSlot + spacing + 2 * horizontalPadding,
            contentHeight + 2 * verticalPadding};
}

QRect ToastView::restingBubbleRect() const
{
    const QSize size = bubbleSize();
    if (size.isEmpty())
        return {};
    // Centred across the view, with its top at the fixed resting offset of 48 whatever the
    // animation is doing.
    return {(width() - size.width()) / 2, int(restingOffset), size.width(), size.height()};
}

QRect ToastView::bubbleRect() const
{
    QRect rect = restingBubbleRect();
    if (rect.isEmpty())
        return {};
    // Linear between the two offsets: presentation 0 puts the top at -220, 1 at 48 and 0.5 at -86.
    // A spring overshoot past 1 lands slightly below 48.
    const qreal y = hiddenOffset + (restingOffset - hiddenOffset) * m_presentation;
    rect.moveTop(int(std::lround(y)));
    return rect;
}

QRegion ToastView::bubbleRegion() const
{
    const QRect rect = bubbleRect();
    return rect.isEmpty() ? QRegion() : roundedRegion(rect, cornerRadius);
}

QMargins ToastView::shadowMargins()
{
    const int reach = int(std::ceil(shadow.radius));
    // The blur reaches the radius on every side, and the vertical shadow offset moves that reach:
    // the top loses y pixels and the bottom gains them.
    return {reach, reach - int(shadow.y), reach, reach + int(shadow.y)};
}

QSize ToastView::sizeHint() const
{
    const QSize size = bubbleSize();
    // Leaves outerMargin on each side across. Downward it spans from the view's top through the
    // resting bubble and the shadow below it; the hidden position above needs no room.
    return {size.width() + 2 * outerMargin,
            int(restingOffset) + size.height() + shadowMargins().bottom()};
}

void ToastView::onCurrentChanged()
{
    const bool hasToast = m_toasts.current().has_value();
    if (hasToast && !m_hadToast) {
        // A toast arrives: put the bubble out of sight at once, then slide it in on the
        // next turn of the event loop, so the slide starts from the hidden place.
        if (m_slide)
            m_slide->stop();
        m_isVisible = false;
        setPresentation(0);
        m_arrivalPending = true;
        QTimer::singleShot(0, this, [this] {
            m_arrivalPending = false;
            if (m_toasts.current())
                animateVisible(m_toasts.isPresented());
        });
    } else if (!hasToast && m_slide) {
        // The toast went away, so the slide is frozen. Nothing more is drawn, since paintEvent and
        // bubbleRect need a current toast.
        m_slide->stop();
    }
    // Remembered so that only a change from no toast to a toast counts as an arrival.
    m_hadToast = hasToast;
    // A replacement while presented changes symbol, tint and text in place.
    updateSpinner();
    updateGeometry();
    update();
    // Emitted even when nothing moved, so the window can resize for a new message width.
    emit bubbleGeometryChanged();
}

void ToastView::onPresentedChanged()
{
    // While an arrival is pending, the queued lambda reads isPresented() itself; starting here too
    // would run a second, competing slide.
    if (m_toasts.current() && !m_arrivalPending)
        animateVisible(m_toasts.isPresented());
}

void ToastView::animateVisible(bool visible)
{
    m_isVisible = visible;
    if (!m_slide) {
        // The slide animation is created once, on first use, as a child of the view, and then
        // reused.
        m_slide = new QVariantAnimation(this);
        m_slide->setDuration(TolviTheme::Motion::springDurationMs<spring>());
        m_slide->setEasingCurve(TolviTheme::Motion::springCurve<spring>());
        connect(m_slide, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { setPresentation(value.toReal()); });
        // The spring ends within 0.1 % of its target; land on it exactly.
        connect(m_slide, &QVariantAnimation::finished, this,
                [this] { setPresentation(m_slide->endValue().toReal()); });
    }
    m_slide->stop();
    // Starting from the current value lets a withdrawal in mid-arrival reverse smoothly instead of
    // jumping.
    m_slide->setStartValue(m_presentation);
    m_slide->setEndValue(visible ? 1.0 : 0.0);
    m_slide->start();
}

void ToastView::setPresentation(qreal value)
{
    // An unchanged value costs nothing: no repaint and no geometry signal.
    if (value == m_presentation)
        return;
    m_presentation = value;
    update();
    emit bubbleGeometryChanged();
}

void ToastView::updateSpinner()
{
    // The visibility condition means a hidden view keeps no animation running for the spinner.
    const bool spinning =
        m_toasts.current() && m_toasts.current()->style == ToastStyle::loading && isVisible();
    if (!spinning) {
        if (m_spinner)
            m_spinner->stop();
        return;
    }
    if (!m_spinner) {
        m_spinner = new QVariantAnimation(this);
        m_spinner->setStartValue(0.0);
        m_spinner->setEndValue(360.0);
        m_spinner->setDuration(spinnerTurnMs);
        // A loop count of -1 repeats forever.
        m_spinner->setLoopCount(-1);
        connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_spinnerAngle = value.toReal();
            update();
        });
    }
    // Starting only when stopped keeps the angle from snapping back to 0 on every call.
    if (m_spinner->state() != QAbstractAnimation::Running)
        m_spinner->start();
}

void ToastView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Re-checks the spinner on these events, so it stops and resumes with the view's showing and
    // hiding.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        updateSpinner();
}

void ToastView::paintShadow(QPainter &painter, const QRectF &bubble)
{
    // The image is padded by the blur's reach on each side so the blurred edge is not clipped.
    const int pad = int(std::ceil(shadow.radius));
    const QSize size = bubble.size().toSize();
    // Rebuilt only when the bubble's rounded size changes; sliding alone reuses the cached pixmap.
    if (m_shadowCacheSize != size) {
        QImage image(size + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter shape(&image);
            shape.setRenderHint(QPainter::Antialiasing);
            shape.setPen(Qt::NoPen);
            shape.setBrush(Qt::black);
            shape.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), cornerRadius,
                                  cornerRadius);
        }
        // At least 1, so a blur still runs if half the radius rounds down to 0.
        boxBlurAlpha(image, std::max(1, shadowBoxRadius));
        // Only alpha was blurred, which for black in premultiplied form is the whole pixel.
        m_shadowCache = QPixmap::fromImage(image);
        m_shadowCacheSize = size;
    }
    painter.save();
    // Multiplies into the presentation opacity already set in paintEvent.
    painter.setOpacity(painter.opacity() * shadow.opacity);
    // Steps back by the padding so the drawn shape lines up with the bubble, then shifts by the
    // shadow's offset.
    painter.drawPixmap(QPointF(bubble.left() - pad + shadow.x, bubble.top() - pad + shadow.y),
                       m_shadowCache);
    painter.restore();
}

void ToastView::paintSymbol(QPainter &painter, const QRectF &slot, bool isDark)
{
    const ToastStyle style = m_toasts.current()->style;
    if (style == ToastStyle::loading) {
        const QColor tint = TolviTheme::TextColor::secondary.resolve(m_theme, isDark).toQColor();
        // The stroke is 3 px at the same 0.6 scale as the spinner's diameter.
        const qreal lineWidth = 3 * 0.6;
        // Inset by half the line width so the stroke stays within the spinnerDiameter circle.
        const QRectF circle(slot.center().x() - spinnerDiameter / 2 + lineWidth / 2,
                            slot.center().y() - spinnerDiameter / 2 + lineWidth / 2,
                            spinnerDiameter - lineWidth, spinnerDiameter - lineWidth);
        QPen pen(tint, lineWidth, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Qt measures angles in sixteenths of a degree, counter-clockwise. Negating the growing
        // angle turns the 270° arc clockwise.
        painter.drawArc(circle, int(-m_spinnerAngle * 16), 270 * 16);
        return;
    }
    QColor tint;
    switch (style) {
    case ToastStyle::success:
        tint = TolviSystemColors::named(TolviSystemColors::Named::green, isDark).toQColor();
        break;
    case ToastStyle::error:
        tint = TolviSystemColors::named(TolviSystemColors::Named::red, isDark).toQColor();
        break;
    // Any other style takes the theme's accent colour.
    default:
        tint = TolviTheme::TextColor::accent.resolve(m_theme, isDark).toQColor();
        break;
    }
    // A style with no image name draws no symbol, only its text.
    if (const auto name = toastSystemImageName(style))
        SymbolGlyphs::paint(painter, *name, slot, tint);
}

void ToastView::paintEvent(QPaintEvent *)
{
    if (!m_toasts.current())
        return;
    const QRectF bubble = bubbleRect();
    if (bubble.isEmpty())
        return;
    const bool isDark = m_theme.isDarkAppearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fades from 0.92 when hidden to 1 at rest. The clamp keeps a spring overshoot from pushing
    // the opacity past 1 or an undershoot below 0.92.
    painter.setOpacity(hiddenOpacity + (1 - hiddenOpacity) * std::clamp(m_presentation, 0.0, 1.0));

    paintShadow(painter, bubble);

    QPainterPath shape;
    shape.addRoundedRect(bubble, cornerRadius, cornerRadius);
    painter.fillPath(shape,
                     tolviVibrancyFill(m_theme, isDark, tolviCanShowThrough(this, m_compositor),
                                       tolviIsBlurredBehind(this, m_compositor)));
    painter.setPen(QPen(TolviTheme::Border::panel.resolve(m_theme, isDark).toQColor(), 1));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1 px border falls on whole pixels just inside the fill's edge.
    painter.drawRoundedRect(bubble.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                            cornerRadius - 0.5);

    const QRectF content =
        bubble.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    // A 14 px square at the content's left edge, centred vertically whatever the line height.
    const QRectF slot(content.left(), content.center().y() - symbolSlot / 2.0, symbolSlot,
                      symbolSlot);
    paintSymbol(painter, slot, isDark);

    painter.setFont(messageFont());
    painter.setPen(TolviTheme::TextColor::primary.resolve(m_theme, isDark).toQColor());
    // The text starts past the slot and the spacing, 24 px into the content.
    const QRectF text = content.adjusted(symbolSlot + spacing, 0, 0, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_toasts.current()->message);
}

} // namespace tolvi
