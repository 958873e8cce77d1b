/*
 * Draws a fixed-height miniature of the history panel in a resolved palette. The widget keeps one
 * palette and schedules a repaint only when a different one is set. paintEvent passes the whole
 * widget rect to the static paint, which other code can also call with any painter and area. paint
 * lays out its shapes top-down from the constants below, moving one running y coordinate past each
 * row.
 */
#include "settings/ThemeMockupPreview.h"

#include <QPainter>
#include <QPainterPath>

namespace tolvi {

namespace {

// Layout sizes in pixels. The rows end 80 px below the area's top: inset 11, dots 8, gap 7, card
// 38, gap 7, buttons 9. This fits within drawingHeight.
constexpr qreal inset = 11;
constexpr qreal rowSpacing = 7;
constexpr qreal dotEdge = 8;
constexpr qreal dotSpacing = 4;
constexpr qreal cardHeight = 38;
constexpr qreal cardRadius = 5;
constexpr qreal lineInset = 9;
constexpr qreal lineHeight = 5;
constexpr qreal lineSpacing = 5;
constexpr qreal buttonHeight = 9;
constexpr qreal buttonSpacing = 5;

// A radius of half the shorter side rounds the ends fully; for example, a 64 by 5 text line gets a
// radius of 2.5.
void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color)
{
    QPainterPath path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

ThemeMockupPreview::ThemeMockupPreview(ThemePreviewPalette palette, QWidget *parent)
    : QWidget(parent), m_palette(std::move(palette))
{
    setFixedHeight(drawingHeight);
}

void ThemeMockupPreview::setPreviewPalette(const ThemePreviewPalette &palette)
{
    // Relies on the defaulted operator== of the palette, so setting an identical palette causes no
    // repaint.
    if (palette == m_palette)
        return;
    m_palette = palette;
    update();
}

void ThemeMockupPreview::paint(QPainter &painter, const QRectF &area,
                               const ThemePreviewPalette &palette)
{
    // save and restore around all drawing leave the caller's pen, brush and render hints as they
    // were, which matters because paint is static and takes any painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, palette.window);

    const qreal left = area.left() + inset;
    // Clamped at 0, so an area narrower than 22 px gives an empty card rather than a negative
    // width.
    const qreal width = std::max<qreal>(0, area.width() - 2 * inset);
    qreal y = area.top() + inset;

    for (int i = 0; i < int(palette.chips.size()); ++i) {
        QPainterPath dot;
        // Each dot starts 12 px after the previous one, so the third dot (i = 2) sits at left +
        // 24.
        dot.addEllipse(QRectF(left + i * (dotEdge + dotSpacing), y, dotEdge, dotEdge));
        painter.fillPath(dot, palette.chips[size_t(i)]);
    }
    y += dotEdge + rowSpacing;

    const QRectF card(left, y, width, cardHeight);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, cardRadius, cardRadius);
    painter.fillPath(cardPath, palette.card);
    // The 1-px border lies inside the card's outline.
    QPen border(palette.border, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    border.setMiterLimit(10);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1 px stroke is centred on pixel centres inside the fill's edge;
    // the radius shrinks by the same 0.5 to follow the fill's curve.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5,
                            cardRadius - 0.5);
    const qreal linesTop = y + (cardHeight - (2 * lineHeight + lineSpacing)) / 2;
    fillCapsule(painter, QRectF(left + lineInset, linesTop, 64, lineHeight), palette.textPrimary);
    fillCapsule(painter,
                QRectF(left + lineInset, linesTop + lineHeight + lineSpacing, 40, lineHeight),
                palette.textSecondary);
    y += cardHeight + rowSpacing;

    fillCapsule(painter, QRectF(left, y, 34, buttonHeight), palette.accent);
    QColor quiet = palette.textSecondary;
    // The second button is textSecondary at 35 % of its own alpha; an opaque colour therefore ends
    // at alpha 0.35.
    quiet.setAlphaF(quiet.alphaF() * 0.35f);
    fillCapsule(painter, QRectF(left + 34 + buttonSpacing, y, 22, buttonHeight), quiet);
    painter.restore();
}

void ThemeMockupPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_palette);
}

} // namespace tolvi
