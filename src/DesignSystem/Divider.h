#pragma once

#include "DesignSystem/ThemedTint.h"

#include <QWidget>

namespace tolvi {

class TolviThemeManager;

// A one-pixel separator line in a themed colour: horizontal across its width, or vertical
// down its height. It repaints when the theme or the appearance changes.
class Divider : public QWidget
{
    Q_OBJECT
public:
    // The hairline between the panes of a window.
    static constexpr ThemedTint hairline = ThemedTint::primaryLabel(0.12);

    Divider(Qt::Orientation orientation, ThemedTint tint, TolviThemeManager &manager,
            QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(1, 1); }
    QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemedTint m_tint;
    TolviThemeManager &m_manager;
};

} // namespace tolvi
