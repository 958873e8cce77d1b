#pragma once

#include "DesignSystem/ThemedTint.h"

#include <QString>
#include <QWidget>

namespace tolvi {

class TolviThemeManager;

// A glyph of the symbol catalogue, `glyphEdge` pixels square, centred in the widget and
// drawn in a themed tint; it repaints when the theme or the appearance changes. The widget
// is the glyph's size unless the caller gives it a larger box or lets it fill the room
// offered. Clicks pass through it to what lies beneath.
class SymbolView : public QWidget
{
    Q_OBJECT
public:
    SymbolView(QString symbol, int glyphEdge, ThemedTint tint, TolviThemeManager &manager,
               QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    // Takes all the room the layout offers, the glyph staying centred at its size.
    void fillAvailableSpace();
    // Draws the tint at this share of its own opacity (1, the default, as it is).
    void setOpacity(float opacity);
    QSize sizeHint() const override { return QSize(m_glyphEdge, m_glyphEdge); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_glyphEdge;
    ThemedTint m_tint;
    TolviThemeManager &m_manager;
    float m_opacity = 1;
};

} // namespace tolvi
