#include "DesignSystem/SymbolButton.h"

#include "DesignSystem/SymbolView.h"

namespace tolvi {

namespace {

constexpr float pressedOpacity = 0.6f;
constexpr int glyphRoom = 2;

} // namespace

SymbolButton::SymbolButton(QString symbol, int glyphEdge, ThemedTint tint,
                           TolviThemeManager &manager, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(new SymbolView(std::move(symbol), glyphEdge, tint, manager, this))
{
    m_glyph->fillAvailableSpace();
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

const QString &SymbolButton::symbol() const
{
    return m_glyph->symbol();
}

void SymbolButton::setSymbol(const QString &symbol)
{
    m_glyph->setSymbol(symbol);
}

QSize SymbolButton::sizeHint() const
{
    return m_glyph->sizeHint().grownBy(QMargins(glyphRoom, glyphRoom, glyphRoom, glyphRoom));
}

// Being held down has no signal of its own (setDown() sends none), but it always repaints
// the button, and the glyph above it is painted in the same pass.
void SymbolButton::paintEvent(QPaintEvent *)
{
    m_glyph->setOpacity(isDown() ? pressedOpacity : 1);
}

void SymbolButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    m_glyph->setGeometry(rect());
}

} // namespace tolvi
