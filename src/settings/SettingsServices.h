#pragma once

#include "platform/WindowSystem.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tolvi {

class AccessibilityPermissionMonitor;
class AppIconCache;
class DefaultsStore;
class Pasteboard;
class ApplicationDirectory;
class ApplicationIconSource;
class HotkeyRegistry;
class LoginItemService;
class NotificationBus;
class ToastManager;
class TolviThemeManager;
class UrlOpener;

// Display names of applications by desktop-entry id: the entry's localised Name, else the id
// itself (an application that is not installed). Looked up once and kept until an
// application folder changes, so a pane that lists many applications builds quickly.
class ApplicationNameCache
{
public:
    explicit ApplicationNameCache(const ApplicationDirectory &directory);

    QString displayName(const QString &desktopId);
    // Forgets every name when an application was installed or removed since the last call.
    void revalidate();

private:
    const ApplicationDirectory &m_directory;
    QHash<QString, QString> m_names;
    QString m_stamp;
};

// What the settings window works with besides the settings store: the shared services of the
// program, or stand-ins in tests.
struct SettingsServices
{
    TolviThemeManager *themes = nullptr;
    // Where the panes keep their own choices (the Themes pane's layout).
    DefaultsStore *defaults = nullptr;
    // The program's clipboard, for the theme prompt's copy.
    Pasteboard *pasteboard = nullptr;
    ToastManager *toasts = nullptr;
    AccessibilityPermissionMonitor *accessibility = nullptr;
    HotkeyRegistry *hotkeys = nullptr;
    NotificationBus *bus = nullptr;
    const ApplicationDirectory *applications = nullptr;
    std::shared_ptr<LoginItemService> loginItem;
    UrlOpener *mailOpener = nullptr;
    ApplicationIconSource *icons = nullptr;
    AppIconCache *iconCache = nullptr;
    // The help that stands in for the accessibility settings on this desktop.
    std::function<void()> openAccessibilitySettings;
    // The applications with a window on the desktop now.
    std::function<QList<RunningApp>()> runningApps;
    // The logbook's newest warnings and errors, oldest first, at most `limit`.
    std::function<QStringList(int limit)> recentWarnings;
    std::function<QDateTime()> now;
    QString supportAddress;
    QString version;
    QString build;
    // This program's own desktop-entry id, never offered as an application to exclude.
    QString ownDesktopId;

    // The program's own services; `windows` lists the running applications, `applications`
    // names them, and `pasteboard` is the program's clipboard.
    static SettingsServices system(const WindowSystem &windows,
                                   const ApplicationDirectory &applications,
                                   Pasteboard &pasteboard);
};

} // namespace tolvi
