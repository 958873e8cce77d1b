/*
 * Resolves application display names through a cache and assembles the settings window's service
 * bundle from the program's shared services. The cache answers from its hash when it can and
 * otherwise asks the application directory, remembering fallback names too. revalidate compares a
 * stamp of the application folders and drops every name when the stamp has changed.
 * SettingsServices::system fills each pointer and callback with the live implementation, borrowing
 * the windows, applications and pasteboard the caller passes in.
 */
#include "settings/SettingsServices.h"

#include "DesignSystem/TolviAppIconView.h"
#include "DesignSystem/TolviThemeManager.h"
#include "chordkit/HotkeyRegistry.h"
#include "logbook/Logbook.h"
#include "platform/ApplicationDirectory.h"
#include "platform/ApplicationIconSource.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationBus.h"
#include "platform/linux/desktop/ApplicationFolders.h"
#include "platform/linux/desktop/DefaultHandlerUrlOpener.h"
#include "platform/linux/desktop/XdgAutostartEntry.h"
#include "system/AccessibilityPermission.h"
#include "system/AccessibilityPermissionMonitor.h"
#include "system/BuildInfo.h"
#include "system/SettingsStore.h"
#include "system/TolviWebsiteConfiguration.h"
#include "toaster/ToastManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>

namespace tolvi {

ApplicationNameCache::ApplicationNameCache(const ApplicationDirectory &directory)
    : m_directory(directory)
{
}

QString ApplicationNameCache::displayName(const QString &desktopId)
{
    const auto found = m_names.constFind(desktopId);
    if (found != m_names.constEnd())
        return *found;
    const std::optional<ApplicationDirectory::Entry> entry = m_directory.entry(desktopId);
    // Fallback order: the entry's localised name if it is not empty, then SettingsStore's default
    // exclusion name for the id, then the id itself.
    QString name = entry && !entry->localizedName.isEmpty()
                       ? entry->localizedName
                       : SettingsStore::defaultExclusionName(desktopId);
    if (name.isEmpty())
        name = desktopId;
    // Fallback names are cached too, so an id with no entry is not looked up again until
    // revalidate clears the cache.
    m_names.insert(desktopId, name);
    return name;
}

void ApplicationNameCache::revalidate()
{
    const QString stamp = ApplicationFolders::modificationStamp();
    // Any change of stamp clears the whole cache; displayName then refills names one at a time as
    // they are asked for.
    if (stamp != m_stamp) {
        m_names.clear();
        m_stamp = stamp;
    }
}

SettingsServices SettingsServices::system(const WindowSystem &windows,
                                          const ApplicationDirectory &applications,
                                          Pasteboard &pasteboard)
{
    SettingsServices services;
    services.themes = &TolviThemeManager::shared();
    services.defaults = &DefaultsStore::standard();
    services.pasteboard = &pasteboard;
    services.toasts = &ToastManager::shared();
    services.accessibility = &AccessibilityPermissionMonitor::shared();
    services.hotkeys = &HotkeyRegistry::shared();
    services.bus = &NotificationBus::defaultCenter();
    services.applications = &applications;
    // The login item is the one member the bundle holds by shared ownership, and each call makes a
    // new autostart entry for it.
    services.loginItem = std::make_shared<XdgAutostartEntry>(XdgAutostartEntry::forApplication());
    services.mailOpener = &DefaultHandlerUrlOpener::shared();
    services.icons = &ApplicationIconSource::system();
    services.iconCache = &AppIconCache::shared();
    services.openAccessibilitySettings = [] { AccessibilityPermission::openSystemSettings(); };
    // windows is captured by reference, so it must outlive this bundle and every copy of the
    // callback.
    services.runningApps = [&windows] { return windows.runningApps(); };
    // Forwards the caller's limit to the logbook's query at warning level.
    services.recentWarnings = [](int limit) {
        return Logbook::shared().recentLogs(LogLevel::warning, std::nullopt, std::nullopt,
                                            std::nullopt, limit);
    };
    services.now = [] { return QDateTime::currentDateTimeUtc(); };
    services.supportAddress = TolviWebsiteConfiguration::supportEmail;
    services.version = BuildInfo::version();
    services.build = BuildInfo::buildNumber();
    services.ownDesktopId = QGuiApplication::desktopFileName();
    return services;
}

} // namespace tolvi
