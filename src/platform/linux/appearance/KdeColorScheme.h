#pragma once

#include "platform/DesktopThemeSetting.h"

#include <QFileSystemWatcher>
#include <QString>

#include <memory>
#include <optional>

namespace tolvi {

// KDE's colour scheme as kdeglobals keeps it: dark when the scheme's window background
// ([Colors:Window] BackgroundNormal) is dark, else when the scheme's name ([General]
// ColorScheme) names a dark one. The user's file is followed while the program runs; it
// answers only on a KDE desktop, where that file is the desktop's own setting and not
// something a KDE program left behind elsewhere.
class KdeColorScheme : public DesktopThemeSetting
{
    Q_OBJECT
public:
    // The user's kdeglobals under $XDG_CONFIG_HOME, when XDG_CURRENT_DESKTOP names KDE.
    static std::unique_ptr<KdeColorScheme> forDesktop(QObject *parent = nullptr);
    // The given file, followed.
    explicit KdeColorScheme(const QString &path, QObject *parent = nullptr);

    std::optional<bool> prefersDark() const override { return m_prefersDark; }

    // The preference a kdeglobals text gives; nothing when it names no scheme.
    static std::optional<bool> preferenceOf(const QByteArray &kdeglobals);

private:
    std::optional<bool> read();
    void reload();

    QString m_path;
    QFileSystemWatcher m_watcher;
    std::optional<bool> m_prefersDark;
};

} // namespace tolvi
