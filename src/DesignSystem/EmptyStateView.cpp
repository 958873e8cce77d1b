/*
 * Stacks a symbol view above a themed line of text in a vertical layout, both centred across the
 * view and 4 pixels apart. The text starts empty until setText is called, and the setters only
 * forward to the two child widgets.
 */
#include "DesignSystem/EmptyStateView.h"

#include "DesignSystem/SymbolView.h"
#include "DesignSystem/ThemedText.h"

#include <QVBoxLayout>

namespace tolvi {

namespace {

constexpr int symbolToText = 4;

} // namespace

EmptyStateView::EmptyStateView(const QString &symbol, const Look &look, TolviThemeManager &manager,
                               QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_symbol(new SymbolView(symbol, look.symbolEdge, look.symbolTint, manager, this))
    , m_text(new ThemedText(QString(), look.font, look.textTint, manager, this))
{
    // The symbol is drawn at symbolEdge inside this fixed box, so a larger box adds even room
    // around it.
    m_symbol->setFixedSize(look.symbolBox);
    m_layout->setSpacing(symbolToText);
    m_layout->addWidget(m_symbol, 0, Qt::AlignHCenter);
    m_layout->addWidget(m_text, 0, Qt::AlignHCenter);
}

void EmptyStateView::setSymbol(const QString &symbol)
{
    m_symbol->setSymbol(symbol);
}

void EmptyStateView::setText(const QString &text)
{
    m_text->setText(text);
}

void EmptyStateView::setMargins(const QMargins &margins)
{
    m_layout->setContentsMargins(margins);
}

void EmptyStateView::centreVertically()
{
    // One stretch above the symbol and one after the text share any spare height equally, which
    // keeps the pair in the middle.
    m_layout->insertStretch(0);
    m_layout->addStretch();
}

} // namespace tolvi
