/*
 * Applies a themed colour, or the destructive red, to one palette role of a widget, once at once
 * and again on each change signal of the theme manager. The widget is the connection's context, so
 * the updates stop when the widget is destroyed.
 */
#include "settings/ThemedColorRole.h"

#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviThemeManager.h"

#include <QWidget>

namespace tolvi {

void followThemedColor(QWidget *widget, QPalette::ColorRole role, TolviThemedColor color,
                       TolviThemeManager &manager)
{
    auto apply = [widget, role, color, &manager] {
        QPalette palette = widget->palette();
        // The colour is resolved for the appearance the manager reports at each call, not the one
        // seen when the connection was made.
        palette.setColor(role, color.resolve(manager, manager.isDarkAppearance()).toQColor());
        widget->setPalette(palette);
    };
    apply();
    QObject::connect(&manager, &TolviThemeManager::changed, widget, apply);
}

void followDestructiveTitle(QWidget *widget, TolviThemeManager &manager)
{
    auto apply = [widget, &manager] {
        QPalette palette = widget->palette();
        palette.setColor(
            QPalette::ButtonText,
            TolviSystemColors::named(TolviSystemColors::Named::red, manager.isDarkAppearance())
                .toQColor());
        widget->setPalette(palette);
    };
    apply();
    QObject::connect(&manager, &TolviThemeManager::changed, widget, apply);
}

} // namespace tolvi
