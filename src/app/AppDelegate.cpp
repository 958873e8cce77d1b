#include "app/AppDelegate.h"

#include "database/AppDatabase.h"
#include "database/RowkitClipboardRepository.h"
#include "platform/DefaultsStore.h"
#include "platform/linux/DesktopEntryDirectory.h"
#include "system/SettingsStore.h"
#include "system/TolviLog.h"
#include "toaster/ToastManager.h"

#include <exception>

namespace tolvi {

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching()
{
    // Toasts are off unless the user turned them on, now or under the older setting.
    ToastManager::defaultIsEnabled = false;
    ToastManager::migrateLegacyEnabledSetting(
        QStringLiteral("tolvi.settings.showToastNotifications"), DefaultsStore::standard());

    try {
        runStartup();
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        TolviLog::error([&] { return QStringLiteral("Failed to start: ") + text; },
                        QStringLiteral("AppDelegate"), LogCategories::appLifecycle);
        fprintf(stderr, "Failed to start: %s\n", error.what());
        return false;
    }
    return true;
}

void AppDelegate::runStartup()
{
    // The history comes first: opening and migrating it throws when the file is unusable,
    // and nothing else may start on a history it cannot keep.
    m_database = std::make_unique<AppDatabase>(AppDatabase::defaultDatabaseURL());
    m_repository = std::make_unique<RowkitClipboardRepository>(*m_database);
    m_applications = std::make_unique<DesktopEntryDirectory>();
    m_settingsStore = std::make_unique<SettingsStore>(DefaultsStore::standard(), *m_applications);
}

} // namespace tolvi
