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

// Keeps the widget's button title in the red every theme keeps for destructive actions
// ("Clear…", "Delete"), for the appearance the manager sees.
void followDestructiveTitle(QWidget *widget, TolviThemeManager &manager);

} // namespace tolvi
