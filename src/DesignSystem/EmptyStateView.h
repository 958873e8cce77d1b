#pragma once

#include "DesignSystem/ThemedTint.h"

#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace tolvi {

class SymbolView;
class ThemedText;
class TolviThemeManager;

// What a list shows while it has nothing to show: a symbol over one line of text, both
// centred across the view.
class EmptyStateView : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        int symbolEdge;
        // The box the symbol is centred in; at least symbolEdge square.
        QSize symbolBox;
        ThemedTint symbolTint;
        QFont font;
        ThemedTint textTint;
    };

    EmptyStateView(const QString &symbol, const Look &look, TolviThemeManager &manager,
                   QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    void setText(const QString &text);
    SymbolView *symbolView() const { return m_symbol; }
    ThemedText *textView() const { return m_text; }
    // The room kept around the symbol and text (the layout's margins).
    void setMargins(const QMargins &margins);
    // Keeps the symbol and text in the vertical middle of whatever height the view is given;
    // otherwise the view is only as tall as they are.
    void centreVertically();

private:
    QVBoxLayout *m_layout;
    SymbolView *m_symbol;
    ThemedText *m_text;
};

} // namespace tolvi
