/*
 * Paints the panel's keycap plates and round kind chips with QPainter. Colours are looked up from
 * the theme manager on every paint rather than stored, so a theme or appearance change needs only
 * a repaint, which `followTheme` requests. Each widget keeps a reference to the manager, which
 * must outlive it.
 */
#include "FeatureHistoryUI/PanelParts.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QPainter>
#include <QPainterPath>

namespace tolvi {

namespace {

// Repaints `widget` whenever the theme or the appearance changes.
void followTheme(QWidget *widget, TolviThemeManager &manager)
{
    // The widget is the connection's context, so the connection is dropped when the widget is
    // destroyed and the lambda never touches a dead widget.
    QObject::connect(&manager, &TolviThemeManager::changed, widget, [widget] { widget->update(); });
}

constexpr int keycapPixelSize = 11;

} // namespace

PanelKeycap::PanelKeycap(QString text, QMargins insets, double fillOpacity,
                         TolviThemeManager &manager, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_insets(insets)
    , m_fillOpacity(fillOpacity)
    , m_manager(manager)
{
    setFont(TolviTheme::systemFont(keycapPixelSize, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this, manager);
}

void PanelKeycap::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The size hint depends on the text, so layouts must be told to ask for it again; `update`
    // alone would leave a longer text clipped to the old width.
    updateGeometry();
    update();
}

QSize PanelKeycap::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The text's advance and the font's line height, grown by the insets on each side. For
    // example, 20 × 13 with 6 px left and right and 2 px top and bottom gives 32 × 17.
    return QSize(metrics.horizontalAdvance(m_text), metrics.height()).grownBy(m_insets);
}

void PanelKeycap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = m_manager.isDarkAppearance();
    const Rgba secondary = TolviTheme::TextColor::secondary.resolve(m_manager, dark);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), TolviTheme::CornerRadius::small,
                         TolviTheme::CornerRadius::small);
    // The plate is the secondary text colour at the plate's own opacity, and the text is the same
    // colour at full strength, so the two always match in hue.
    painter.fillPath(plate, secondary.withOpacity(m_fillOpacity).toQColor());
    painter.setPen(secondary.toQColor());
    painter.drawText(rect().marginsRemoved(m_insets), Qt::AlignCenter, m_text);
}

KindChip::KindChip(std::optional<ClipboardItemKind> filter, QString symbol, TolviThemedColor tint,
                   TolviThemeManager &manager, QWidget *parent)
    : QAbstractButton(parent)
    , m_filter(filter)
    , m_symbol(std::move(symbol))
    , m_tint(tint)
    , m_manager(manager)
{
    // The chip is always exactly `edge` square, and it takes no keyboard focus when clicked.
    setFixedSize(edge, edge);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    followTheme(this, manager);
}

void KindChip::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

QColor KindChip::circleColor() const
{
    const Rgba tint = m_tint.resolve(m_manager, m_manager.isDarkAppearance());
    // Active chips have a solid tint circle with a contrasting symbol on it; inactive chips have
    // the tint at 0.12 behind a symbol in the full tint.
    return (m_active ? tint : tint.withOpacity(0.12)).toQColor();
}

QColor KindChip::symbolColor() const
{
    const Rgba tint = m_tint.resolve(m_manager, m_manager.isDarkAppearance());
    return (m_active ? tint.tolviContrastingForeground() : tint).toQColor();
}

void KindChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circleColor());
    painter.drawEllipse(QRectF(rect()));
    SymbolGlyphs::paintCentred(painter, m_symbol, rect(), symbolEdge, symbolColor());
}

} // namespace tolvi
