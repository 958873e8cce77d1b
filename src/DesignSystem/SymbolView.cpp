/*
 * Keeps a glyph widget in step with the theme. The constructor pins the widget's size and repaints
 * it on every theme change. The setters store their state and schedule a repaint. paintEvent
 * resolves the tint at that moment and draws through SymbolGlyphs.
 */
#include "DesignSystem/SymbolView.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QPainter>

namespace tolvi {

SymbolView::SymbolView(QString symbol, int glyphEdge, ThemedTint tint, TolviThemeManager &manager,
                       QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_glyphEdge(glyphEdge)
    , m_tint(tint)
    , m_manager(manager)
{
    // The size stays fixed until fillAvailableSpace() lifts the bounds; paintCentred keeps the
    // glyph at m_glyphEdge either way.
    setFixedSize(glyphEdge, glyphEdge);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

void SymbolView::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolView::fillAvailableSpace()
{
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SymbolView::setOpacity(float opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor tint = m_tint.resolve(m_manager);
    // Opacity scales the alpha rather than replacing it: a tint at alpha 0.5 with opacity 0.5
    // draws at 0.25.
    if (m_opacity != 1)
        tint.setAlphaF(tint.alphaF() * m_opacity);
    SymbolGlyphs::paintCentred(painter, m_symbol, rect(), m_glyphEdge, tint);
}

} // namespace tolvi
