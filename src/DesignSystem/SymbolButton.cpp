#include "DesignSystem/SymbolButton.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QPainter>

namespace tolvi {

namespace {

constexpr float pressedOpacity = 0.6f;

} // namespace

SymbolButton::SymbolButton(QString symbol, int glyphEdge, ThemedTint tint,
                           TolviThemeManager &manager, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_glyphEdge(glyphEdge)
    , m_tint(tint)
    , m_manager(manager)
{
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(&manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

void SymbolButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor tint = m_tint.resolve(m_manager);
    if (isDown())
        tint.setAlphaF(tint.alphaF() * pressedOpacity);
    const QSizeF glyph(m_glyphEdge, m_glyphEdge);
    const QRectF box(QRectF(rect()).center() - QPointF(glyph.width(), glyph.height()) / 2, glyph);
    SymbolGlyphs::paint(painter, m_symbol, box, tint);
}

} // namespace tolvi
