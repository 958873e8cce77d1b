#pragma once

#include <QFont>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLineEdit;

namespace tolvi {

class SymbolButton;
class SymbolView;
class TolviThemeManager;

// A search field: a magnifying glass, a frameless line edit in the theme's text colours and
// caret (its placeholder never cut where it can fit), and a clear button, on a rounded card or bare
// on what lies beneath. Who owns the field decides when the clear button shows and what clearing
// does.
class SearchField : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        QMargins margins;
        int spacing;
        int symbolEdge;
        QSize symbolBox;
        QFont font;
        // Of the secondary text colour, for the placeholder.
        double placeholderOpacity;
        int clearEdge;
        // Empty: the button's own size.
        QSize clearBox;
        // On a rounded card of the theme's card colour.
        bool onCard;
    };

    SearchField(const QString &placeholder, const Look &look, TolviThemeManager &manager,
                QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_lineEdit; }
    SymbolButton *clearButton() const { return m_clearButton; }
    // The placeholder is drawn whole where it can be: a little smaller than the field's text
    // where the row leaves it too little room (see SearchField.cpp), elided only beyond that.
    QColor placeholderColor() const;
    QFont placeholderFont() const;
    // The width the placeholder has, as the row is laid out now.
    int placeholderRoom() const;
    // Puts `widget` after the clear button (the panel's shortcut badge).
    void addTrailing(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void recolour();

    TolviThemeManager &m_manager;
    Look m_look;
    QHBoxLayout *m_layout;
    QLineEdit *m_lineEdit;
    SymbolButton *m_clearButton;
};

} // namespace tolvi
