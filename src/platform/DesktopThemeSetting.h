#pragma once

#include <QObject>

#include <optional>

namespace tolvi {

// One of the desktop's own theme settings (the GTK theme an XSETTINGS manager announces,
// KDE's colour scheme), read as a light or dark preference. The appearance source asks
// these where the desktop portal gives no colour scheme. Lives on the GUI thread.
class DesktopThemeSetting : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopThemeSetting() override = default;

    // True for a dark theme, false for a light one, nothing when the setting is not there.
    virtual std::optional<bool> prefersDark() const = 0;

signals:
    // prefersDark() may have changed.
    void changed();
};

} // namespace tolvi
