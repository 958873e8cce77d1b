/*
 * Draws inline notice banners in five styles from one table of looks. tolviBannerLook turns a
 * style's table row into colours for the light or dark appearance, and the banner, its symbol and
 * its close button each read it again when they paint. TolviBanner lays out the symbol, the
 * caller's content and, only when given a defaults key, a close button. Closing stores true under
 * that key, emits dismissed() and animates the height to zero before hiding. A banner whose key
 * was stored earlier is hidden from construction on.
 */
#include "DesignSystem/TolviBanner.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/DefaultsStore.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <array>

namespace tolvi {

namespace {

using Named = TolviSystemColors::Named;

// One style's fixed look; colours are held as system-colour names so they can be resolved per
// appearance.
struct BannerRow
{
    TolviBannerStyle style;
    const char *symbol;
    // The symbol is drawn in the tint, except where a colour of its own is given (tip).
    std::optional<Named> symbolNamed;
    int symbolSize;
    int symbolTopPadding;
    Named tint;
    double backgroundOpacity;
    double borderOpacity;
    int padding;
};

// Looked up by style, not by position; the tip row has no symbol colour and so takes
// tipSymbolColor(). The warning row has a larger glyph (16), no top nudge and more padding (15).
const std::array<BannerRow, 5> bannerRows{{
    {TolviBannerStyle::info, "info.circle.fill", Named::blue, 13, 1, Named::blue, 0.07, 0.25, 12},
    {TolviBannerStyle::tip, "lightbulb.fill", std::nullopt, 13, 1, Named::yellow, 0.08, 0.4, 12},
    {TolviBannerStyle::warning, "exclamationmark.triangle.fill", Named::orange, 16, 0,
     Named::orange, 0.08, 0.4, 15},
    {TolviBannerStyle::error, "exclamationmark.circle", Named::red, 13, 1, Named::red, 0.07, 0.4,
     12},
    {TolviBannerStyle::success, "checkmark.circle", Named::green, 13, 1, Named::green, 0.07, 0.4,
     12},
}};

// The tip's darker yellow: hue 0.13, saturation 0.9, brightness 0.72.
QColor tipSymbolColor()
{
    // The same colour in both appearances: it takes no isDark.
    return QColor::fromHsvF(0.13f, 0.9f, 0.72f, 1.0f);
}

constexpr qreal bannerCornerRadius = 8;
constexpr int stackSpacing = 8;
constexpr int closeSymbolSize = 8;
constexpr int closePadding = 4;

// The symbol of the style in its colour, with its top nudge.
class BannerSymbol final : public QWidget
{
public:
    BannerSymbol(TolviBannerStyle style, TolviThemeManager &manager, QWidget *parent)
        : QWidget(parent), m_style(style), m_manager(manager)
    {
        // The table's sizes do not depend on the appearance, so the light look fixes the size
        // once, e.g. info 13 wide by 14 high, warning 16 by 16.
        const TolviBannerLook look = tolviBannerLook(style, false);
        setFixedSize(look.symbolSize, look.symbolSize + look.symbolTopPadding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Resolved on every paint, so a repaint after an appearance change picks up the new
        // colours.
        const TolviBannerLook look = tolviBannerLook(m_style, m_manager.isDarkAppearance());
        QPainter painter(this);
        SymbolGlyphs::paint(painter, look.symbol,
                            QRectF(0, look.symbolTopPadding, look.symbolSize, look.symbolSize),
                            look.symbolColor);
    }

private:
    TolviBannerStyle m_style;
    TolviThemeManager &m_manager;
};

} // namespace

TolviBannerLook tolviBannerLook(TolviBannerStyle style, bool isDark)
{
    for (const BannerRow &row : bannerRows) {
        if (row.style != style)
            continue;
        const QColor tint = TolviSystemColors::named(row.tint, isDark).toQColor();
        return {QString::fromLatin1(row.symbol),
                row.symbolNamed ? TolviSystemColors::named(*row.symbolNamed, isDark).toQColor()
                                : tipSymbolColor(),
                row.symbolSize,
                row.symbolTopPadding,
                tint,
                row.backgroundOpacity,
                row.borderOpacity,
                row.padding};
    }
    // Unreachable for the five listed styles; the recursion ends because info is in the table.
    return tolviBannerLook(TolviBannerStyle::info, isDark);
}

TolviBannerCloseButton::TolviBannerCloseButton(TolviThemeManager &manager, QWidget *parent)
    : QAbstractButton(parent), m_manager(manager)
{
    // A click on the cross leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // 8 + 2 × 4 = a fixed 16 × 16 square.
    setFixedSize(sizeHint());
}

QSize TolviBannerCloseButton::sizeHint() const
{
    const int edge = closeSymbolSize + 2 * closePadding;
    return {edge, edge};
}

void TolviBannerCloseButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TolviBannerCloseButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TolviBannerCloseButton::paintEvent(QPaintEvent *)
{
    const bool isDark = m_manager.isDarkAppearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Hovering roughly doubles the disc's fill, from 0.07 to 0.13 opacity.
    painter.setBrush(
        TolviSystemColors::primaryLabel(isDark).withOpacity(m_hovering ? 0.13 : 0.07).toQColor());
    painter.drawEllipse(QRectF(rect()));
    // The cross is drawn bold: slightly larger than the regular glyph box.
    const QColor foreground =
        TolviSystemColors::secondaryLabel(isDark).withOpacity(m_hovering ? 0.9 : 0.55).toQColor();
    // The 8 px glyph sits inset 4 px on each side of the 16 px disc.
    SymbolGlyphs::paint(painter, QStringLiteral("xmark"),
                        QRectF(closePadding, closePadding, closeSymbolSize, closeSymbolSize),
                        foreground);
}

TolviBanner::TolviBanner(TolviBannerStyle style, std::optional<QString> dismissKey,
                         QWidget *content, QWidget *parent)
    : TolviBanner(style, std::move(dismissKey), content, DefaultsStore::standard(),
                  TolviThemeManager::shared(), parent)
{
}

TolviBanner::TolviBanner(TolviBannerStyle style, std::optional<QString> dismissKey,
                         QWidget *content, DefaultsStore &defaults, TolviThemeManager &manager,
                         QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_dismissKey(std::move(dismissKey))
    , m_defaults(defaults)
    , m_manager(manager)
    , m_content(content)
{
    // Only a banner with a key can start closed; without one, m_isDismissed stays false.
    if (m_dismissKey)
        m_isDismissed = m_defaults.boolValue(*m_dismissKey);

    // Padding is read from the light look; it is the same in both appearances.
    const TolviBannerLook look = tolviBannerLook(style, false);
    auto *stack = new QHBoxLayout(this);
    stack->setSpacing(stackSpacing);
    stack->setContentsMargins(look.padding, look.padding, look.padding, look.padding);
    stack->addWidget(new BannerSymbol(style, manager, this), 0, Qt::AlignTop);
    // Without content a stretch takes the width, keeping a close button at the right edge.
    if (m_content)
        stack->addWidget(m_content, 1, Qt::AlignTop);
    else
        stack->addStretch(1);
    if (m_dismissKey) {
        m_closeButton = new TolviBannerCloseButton(manager, this);
        stack->addWidget(m_closeButton, 0, Qt::AlignTop);
        connect(m_closeButton, &QAbstractButton::clicked, this, &TolviBanner::dismiss);
    }
    // Theme changes only repaint; the layout sizes are appearance-independent.
    connect(&m_manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
    // A closed banner draws nothing and takes no space, however its parent is shown.
    if (m_isDismissed)
        setVisible(false);
}

void TolviBanner::dismiss()
{
    // A second click after closing sends no second signal and starts no second animation.
    if (m_isDismissed)
        return;
    // Stored before dismissed() is emitted, so a banner built by a handler of that signal already
    // reads the key as closed.
    if (m_dismissKey)
        m_defaults.setBool(*m_dismissKey, true);
    m_isDismissed = true;
    emit dismissed();
    // Collapse with the snappy spring, then leave the layout altogether.
    auto *collapse = new QVariantAnimation(this);
    // The maximum height shrinks from the current height to 0, squeezing the banner inside its
    // layout; hiding afterwards removes it from the layout.
    collapse->setStartValue(height());
    collapse->setEndValue(0);
    collapse->setDuration(TolviTheme::Motion::springDurationMs<TolviTheme::Motion::snappy>());
    collapse->setEasingCurve(TolviTheme::Motion::springCurve<TolviTheme::Motion::snappy>());
    connect(collapse, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setMaximumHeight(std::max(0, value.toInt())); });
    connect(collapse, &QVariantAnimation::finished, this, [this] { setVisible(false); });
    collapse->start(QAbstractAnimation::DeleteWhenStopped);
}

void TolviBanner::paintEvent(QPaintEvent *)
{
    const TolviBannerLook look = tolviBannerLook(m_style, m_manager.isDarkAppearance());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), bannerCornerRadius, bannerCornerRadius);
    QColor background = look.tint;
    // The tint's own alpha is scaled, e.g. opaque tint × 0.07 gives a 7 % fill for info.
    background.setAlphaF(float(background.alphaF() * look.backgroundOpacity));
    painter.fillPath(box, background);
    // A 1-px line inside the edge.
    QColor border = look.tint;
    border.setAlphaF(float(border.alphaF() * look.borderOpacity));
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // Half-pixel inset centres the 1 px pen on whole pixels inside the edge; the radius shrinks by
    // the same 0.5 to stay concentric with the fill.
    const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(inner, bannerCornerRadius - 0.5, bannerCornerRadius - 0.5);
}

} // namespace tolvi
