/*
 * Builds the floating-panel look and small styling helpers from theme tokens. TolviPanelFrame
 * stacks three full-size children: a TolviVibrancyView at the bottom, the caller's content in the
 * middle and a PanelOutline on top. It restacks them whenever content is set or a child is added,
 * and resizes all three together. The title and row helpers set fonts, margins and palettes on
 * existing widgets, with the title colour re-resolved on every theme change. The palette-row
 * functions turn selection and hover into a fill and paint it as an inset rounded rectangle.
 */
#include "DesignSystem/TolviStyleModifiers.h"

#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "DesignSystem/TolviVibrancyView.h"
#include "platform/CompositorStatus.h"

#include <QChildEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace tolvi {

namespace {

constexpr qreal paletteRowRadius = 7;
constexpr qreal paletteRowInset = 6;
constexpr double selectedRowOpacity = 0.85;
constexpr double hoveredRowOpacity = 0.06;

// The panel's outline, above everything else in the frame.
class PanelOutline final : public QWidget
{
public:
    PanelOutline(TolviThemeManager &manager, QWidget *parent) : QWidget(parent), m_manager(manager)
    {
        // The outline covers the whole frame, so clicks and hovers must pass through it to the
        // content below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The border colour comes from the theme, so every theme change repaints the outline.
        connect(&m_manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal width = TolviTheme::BorderWidth::normal;
        painter.setPen(QPen(
            TolviTheme::Border::panel.resolve(m_manager, m_manager.isDarkAppearance()).toQColor(),
            width));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the path, so insetting the rect by half the width keeps the whole
        // stroke inside the widget; the radius shrinks by the same amount so the outer edge
        // follows the 16-px curve. With width 1 the rect is inset 0.5 on each side and the radius
        // is 15.5.
        const qreal half = width / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half),
                                TolviPanelFrame::cornerRadius - half,
                                TolviPanelFrame::cornerRadius - half);
    }

private:
    TolviThemeManager &m_manager;
};

} // namespace

TolviPanelFrame::TolviPanelFrame(QWidget *content, QWidget *parent)
    : TolviPanelFrame(content, TolviThemeManager::shared(), CompositorStatus::forApplication(),
                      parent)
{
}

TolviPanelFrame::TolviPanelFrame(QWidget *content, TolviThemeManager &manager,
                                 CompositorStatus &compositor, QWidget *parent)
    : QWidget(parent)
{
    m_background = new TolviVibrancyView(manager, compositor, this);
    m_background->setCornerRadius(cornerRadius);
    m_outline = new PanelOutline(manager, this);
    setContent(content);
}

void TolviPanelFrame::setContent(QWidget *content)
{
    // Setting the same widget again returns before any reparenting or restacking; a null content
    // only restacks the other two.
    if (m_content == content)
        return;
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_content->setGeometry(rect());
        m_content->show();
    }
    // Reparenting puts the content above its siblings, so the background is pushed back under it
    // and the outline brought back over it.
    m_background->lower();
    m_outline->raise();
}

void TolviPanelFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    m_outline->setGeometry(rect());
    if (m_content)
        m_content->setGeometry(rect());
}

// Any child added later raises the outline again so it stays on top. The null check matters during
// construction: the background is added before m_outline is assigned.
void TolviPanelFrame::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // Widgets added later must not cover the outline.
    if (event->type() == QEvent::ChildAdded && m_outline && event->child() != m_outline)
        m_outline->raise();
}

void tolviSectionTitleStyle(QLabel *title)
{
    tolviSectionTitleStyle(title, TolviThemeManager::shared());
}

void tolviSectionTitleStyle(QLabel *title, TolviThemeManager &manager)
{
    if (!title)
        return;
    title->setFont(
        TolviTheme::systemFont(TolviTheme::FontSize::heading, TolviTheme::FontWeight::heading));
    title->setContentsMargins(0, int(TolviTheme::Padding::vertical), 0, 0);
    // Copies the label's palette and replaces only WindowText, so other roles set on the label
    // survive each recolouring.
    auto recolour = [title, &manager] {
        QPalette palette = title->palette();
        palette.setColor(
            QPalette::WindowText,
            TolviTheme::TextColor::primary.resolve(manager, manager.isDarkAppearance()).toQColor());
        title->setPalette(palette);
    };
    recolour();
    // With the label as context object, the connection is dropped when the label is destroyed.
    QObject::connect(&manager, &TolviThemeManager::changed, title, recolour);
}

void tolviRowStyle(QWidget *row)
{
    if (!row)
        return;
    const int vertical = int(TolviTheme::Padding::vertical);
    const int horizontal = int(TolviTheme::Padding::horizontal);
    row->setContentsMargins(horizontal, vertical, horizontal, vertical);
}

QColor tolviPaletteRowFill(bool isSelected, bool isHovering, TolviThemeManager &manager,
                           bool isDark)
{
    if (isSelected)
        return TolviTheme::TextColor::accent.resolve(manager, isDark)
            .withOpacity(selectedRowOpacity)
            .toQColor();
    if (isHovering)
        return TolviSystemColors::primaryLabel(isDark).withOpacity(hoveredRowOpacity).toQColor();
    return Qt::transparent;
}

void paintTolviPaletteRow(QPainter &painter, const QRectF &row, bool isSelected, bool isHovering,
                          TolviThemeManager &manager, bool isDark)
{
    const QColor fill = tolviPaletteRowFill(isSelected, isHovering, manager, isDark);
    // Neither selected nor hovered gives a transparent fill, which paints nothing and leaves the
    // painter untouched.
    if (fill.alpha() == 0)
        return;
    // save/restore keeps the antialiasing hint from leaking into the caller's later painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Only the sides are inset: a row at x 0 of width 300 gets a full-height highlight from x 6 to
    // x 294.
    shape.addRoundedRect(row.adjusted(paletteRowInset, 0, -paletteRowInset, 0), paletteRowRadius,
                         paletteRowRadius);
    painter.fillPath(shape, fill);
    painter.restore();
}

void paintTolviPaletteRow(QPainter &painter, const QRectF &row, bool isSelected, bool isHovering)
{
    TolviThemeManager &manager = TolviThemeManager::shared();
    paintTolviPaletteRow(painter, row, isSelected, isHovering, manager, manager.isDarkAppearance());
}

} // namespace tolvi
