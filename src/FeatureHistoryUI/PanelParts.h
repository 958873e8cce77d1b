#pragma once

#include "DesignSystem/TolviTheme.h"
#include "models/ClipboardItemKind.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

namespace tolvi {

class TolviThemeManager;

// Small painted pieces of the history panel. Each resolves its themed colours at paint time
// and repaints when the theme or the appearance changes.

// A symbol glyph in a themed colour.
class PanelGlyph : public QWidget
{
    Q_OBJECT
public:
    PanelGlyph(QString symbol, int edge, TolviThemedColor color, TolviThemeManager &manager,
               QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(m_edge, m_edge); }
    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_edge;
    TolviThemedColor m_color;
    TolviThemeManager &m_manager;
};

// A borderless button showing a symbol glyph.
class PanelGlyphButton : public QAbstractButton
{
    Q_OBJECT
public:
    PanelGlyphButton(QString symbol, int glyphEdge, TolviThemedColor color,
                     TolviThemeManager &manager, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_glyphEdge;
    TolviThemedColor m_color;
    TolviThemeManager &m_manager;
};

// A text on a rounded, tinted plate: the shortcut badge of the search row and the keycaps
// of the footer.
class PanelKeycap : public QWidget
{
    Q_OBJECT
public:
    PanelKeycap(QString text, QMargins insets, double fillOpacity, TolviThemeManager &manager,
                QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QMargins m_insets;
    double m_fillOpacity;
    TolviThemeManager &m_manager;
};

// A text label in a themed colour.
class PanelText : public QWidget
{
    Q_OBJECT
public:
    PanelText(QString text, QFont font, TolviThemedColor color, TolviThemeManager &manager,
              QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QString text() const { return m_text; }
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    TolviThemedColor m_color;
    TolviThemeManager &m_manager;
};

// A one-pixel separator line: horizontal across its width, or vertical down its height.
class PanelDivider : public QWidget
{
    Q_OBJECT
public:
    PanelDivider(Qt::Orientation orientation, TolviThemeManager &manager, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(1, 1); }
    // The separator colour for the appearance.
    static QColor color(TolviThemeManager &manager, bool isDark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    TolviThemeManager &m_manager;
};

// One kind chip: the kind's symbol in a 26 × 26 circle, filled with the tint when active,
// else with the tint at 0.12.
class KindChip : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int edge = 26;
    KindChip(std::optional<ClipboardItemKind> filter, QString symbol, TolviThemedColor tint,
             TolviThemeManager &manager, QWidget *parent = nullptr);
    std::optional<ClipboardItemKind> filter() const { return m_filter; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    QSize sizeHint() const override { return QSize(edge, edge); }
    // The colours the chip paints now: circle and symbol.
    QColor circleColor() const;
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<ClipboardItemKind> m_filter;
    QString m_symbol;
    TolviThemedColor m_tint;
    TolviThemeManager &m_manager;
    bool m_active = false;
};

} // namespace tolvi
