#pragma once

#include "DesignSystem/ThemedTint.h"

#include <QAbstractButton>
#include <QString>

namespace tolvi {

class SymbolView;
class TolviThemeManager;

// A borderless button that is only a glyph of the symbol catalogue, `glyphEdge` pixels
// square and centred, in a themed tint that dims while the button is held down. It takes no
// keyboard focus: the field beside it keeps the keyboard.
class SymbolButton : public QAbstractButton
{
    Q_OBJECT
public:
    SymbolButton(QString symbol, int glyphEdge, ThemedTint tint, TolviThemeManager &manager,
                 QWidget *parent = nullptr);

    const QString &symbol() const;
    void setSymbol(const QString &symbol);
    // The glyph with two pixels of room around it.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Draws the glyph over the whole button; clicks pass through it to the button.
    SymbolView *m_glyph;
};

} // namespace tolvi
