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

// One kind chip: the kind's 12 px symbol in a 26 × 26 circle, filled with the tint when active,
// else with the tint at 0.12.
class KindChip : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int edge = 26;
    static constexpr qreal symbolEdge = 12;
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
