#pragma once

#include "DesignSystem/ThemedTint.h"

#include <QAbstractButton>
#include <QString>

namespace tolvi {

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

    const QString &symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    // The glyph with two pixels of room around it.
    QSize sizeHint() const override { return QSize(m_glyphEdge + 4, m_glyphEdge + 4); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_glyphEdge;
    ThemedTint m_tint;
    TolviThemeManager &m_manager;
};

} // namespace tolvi
