#include "FeatureHistoryUI/PanelParts.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QPainter>
#include <QPainterPath>

namespace tolvi {

namespace {

// Repaints `widget` whenever the theme or the appearance changes.
void followTheme(QWidget *widget, TolviThemeManager &manager)
{
    QObject::connect(&manager, &TolviThemeManager::changed, widget, [widget] { widget->update(); });
}

QColor resolved(const TolviThemedColor &color, TolviThemeManager &manager)
{
    return color.resolve(manager, manager.isDarkAppearance()).toQColor();
}

constexpr int keycapPixelSize = 11;

} // namespace

PanelGlyph::PanelGlyph(QString symbol, int edge, TolviThemedColor color, TolviThemeManager &manager,
                       QWidget *parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_edge(edge), m_color(color), m_manager(manager)
{
    setFixedSize(edge, edge);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this, manager);
}

void PanelGlyph::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void PanelGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolGlyphs::paint(painter, m_symbol, rect(), resolved(m_color, m_manager));
}

PanelGlyphButton::PanelGlyphButton(QString symbol, int glyphEdge, TolviThemedColor color,
                                   TolviThemeManager &manager, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_glyphEdge(glyphEdge)
    , m_color(color)
    , m_manager(manager)
{
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus); // the search field keeps the keyboard
    followTheme(this, manager);
}

QSize PanelGlyphButton::sizeHint() const
{
    return QSize(m_glyphEdge + 4, m_glyphEdge + 4);
}

void PanelGlyphButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = resolved(m_color, m_manager);
    if (isDown())
        tint.setAlphaF(tint.alphaF() * 0.6f);
    const QRectF box(QPointF(0, 0), QSizeF(m_glyphEdge, m_glyphEdge));
    SymbolGlyphs::paint(painter, m_symbol, box.translated(QRectF(rect()).center() - box.center()),
                        tint);
}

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
    updateGeometry();
    update();
}

QSize PanelKeycap::sizeHint() const
{
    const QFontMetrics metrics(font());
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
    painter.fillPath(plate, secondary.withOpacity(m_fillOpacity).toQColor());
    painter.setPen(secondary.toQColor());
    painter.drawText(rect().marginsRemoved(m_insets), Qt::AlignCenter, m_text);
}

PanelText::PanelText(QString text, QFont font, TolviThemedColor color, TolviThemeManager &manager,
                     QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_font(std::move(font)), m_color(color), m_manager(manager)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this, manager);
}

void PanelText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

QSize PanelText::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    return QSize(metrics.horizontalAdvance(m_text) + 1, metrics.height());
}

void PanelText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(resolved(m_color, m_manager));
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

PanelDivider::PanelDivider(Qt::Orientation orientation, TolviThemeManager &manager, QWidget *parent)
    : QWidget(parent), m_orientation(orientation), m_manager(manager)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    followTheme(this, manager);
}

QColor PanelDivider::color(TolviThemeManager &, bool isDark)
{
    return TolviSystemColors::primaryLabel(isDark).withOpacity(0.12).toQColor();
}

void PanelDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), color(m_manager, m_manager.isDarkAppearance()));
}

KindChip::KindChip(std::optional<ClipboardItemKind> filter, QString symbol, TolviThemedColor tint,
                   TolviThemeManager &manager, QWidget *parent)
    : QAbstractButton(parent)
    , m_filter(filter)
    , m_symbol(std::move(symbol))
    , m_tint(tint)
    , m_manager(manager)
{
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
    const qreal glyph = 12;
    const QRectF box(QRectF(rect()).center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
    SymbolGlyphs::paint(painter, m_symbol, box, symbolColor());
}

} // namespace tolvi
