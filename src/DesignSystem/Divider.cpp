/*
 * Draws a one-pixel line whose long side expands with the layout, filled with the tint resolved
 * against the theme manager at each paint; the connection to the manager's change signal schedules
 * a repaint.
 */
#include "DesignSystem/Divider.h"

#include "DesignSystem/TolviThemeManager.h"

#include <QPainter>

namespace tolvi {

Divider::Divider(Qt::Orientation orientation, ThemedTint tint, TolviThemeManager &manager,
                 QWidget *parent)
    : QWidget(parent), m_tint(tint), m_manager(manager)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    // QWidget::update is overloaded, so qOverload<> picks the one without arguments, which matches
    // the signal.
    connect(&manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

QColor Divider::color() const
{
    return m_tint.resolve(m_manager);
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), color());
}

} // namespace tolvi
