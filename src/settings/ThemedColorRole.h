#pragma once

#include "DesignSystem/TolviTheme.h"

#include <QPalette>

class QWidget;

namespace tolvi {

class TolviThemeManager;

// Keeps one palette role of the widget in a themed colour, for the appearance the manager
// sees, now and after every change the manager publishes.
void followThemedColor(QWidget *widget, QPalette::ColorRole role, TolviThemedColor color,
                       TolviThemeManager &manager);

} // namespace tolvi
