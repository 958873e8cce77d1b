#pragma once

#include "platform/DesktopThemeSetting.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace tolvi {

// The GTK theme the desktop's XSETTINGS manager announces (Net/ThemeName: Xfce's xfsettingsd,
// GNOME's and MATE's settings daemons, xsettingsd): dark when the theme's name marks a dark
// variant. Followed while the program runs: a changed setting, a manager that goes and one
// that comes. Reads through Qt's own connection to the display; on the GUI thread.
class XSettingsTheme : public DesktopThemeSetting, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Nothing when the program does not run on an X display.
    static std::unique_ptr<XSettingsTheme> forDisplay(QObject *parent = nullptr);
    ~XSettingsTheme() override;

    std::optional<bool> prefersDark() const override;
    // The announced theme name; nothing without a manager or without the setting.
    const std::optional<QString> &themeName() const { return m_themeName; }

    // A string setting of an _XSETTINGS_SETTINGS value, in either byte order; nothing when
    // the setting is missing, is no string, or the value is cut short.
    static std::optional<QString> stringSetting(const QByteArray &settings, const QByteArray &name);

private:
    struct Display;
    explicit XSettingsTheme(std::unique_ptr<Display> display, QObject *parent);
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void findManager();
    void readTheme();

    std::unique_ptr<Display> m_display;
    std::optional<QString> m_themeName;
};

} // namespace tolvi
