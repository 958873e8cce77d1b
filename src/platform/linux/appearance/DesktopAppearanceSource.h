#pragma once

#include "platform/AppearanceSource.h"
#include "platform/DesktopThemeSetting.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QPalette>

#include <memory>
#include <optional>
#include <vector>

namespace tolvi {

// The desktop's light or dark appearance, in this order: the XDG desktop portal's
// "org.freedesktop.appearance" "color-scheme" (1 dark, 2 light, 0 no preference), followed
// through its SettingChanged signal; else the first of the desktop's own theme settings
// that has an answer (KDE's colour scheme on KDE, the GTK theme an XSETTINGS manager
// announces), followed as well; else the lightness of the system palette (window darker
// than its text means dark); else light. The accent is the system palette's highlight
// colour. The palette is only read while the application has not set one of its own, so
// a themed application palette never flips the appearance.
class DesktopAppearanceSource : public AppearanceSource
{
    Q_OBJECT
public:
    using ThemeSettings = std::vector<std::unique_ptr<DesktopThemeSetting>>;

    // Over the session bus, when there is one, and the desktop's own theme settings.
    explicit DesktopAppearanceSource(QObject *parent = nullptr);
    // Over the given bus (nothing asks the portal when `bus` is nothing) and the given
    // theme settings, asked in their order.
    DesktopAppearanceSource(const std::optional<QDBusConnection> &bus, ThemeSettings settings = {},
                            QObject *parent = nullptr);

    // The theme settings this desktop has: KDE's colour scheme on KDE, then XSETTINGS.
    static ThemeSettings desktopThemeSettings();
    ~DesktopAppearanceSource() override;

    bool isDark() const override { return m_isDark; }
    QColor accentColor() const override;

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void readPortal();
    void setPortalScheme(std::optional<uint> scheme);
    void captureSystemPalette();
    void update();

    // 1 dark, 2 light; nothing when the portal gave no preference or no answer.
    std::optional<QDBusConnection> m_bus;
    std::optional<uint> m_portalScheme;
    ThemeSettings m_themeSettings;
    std::optional<QPalette> m_systemPalette;
    bool m_isDark = false;
};

} // namespace tolvi
