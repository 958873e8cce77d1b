#include "app/AppDelegate.h"

#include "database/AppDatabase.h"
#include "database/RowkitClipboardRepository.h"
#include "platform/DefaultsStore.h"
#include "platform/linux/DesktopEntryDirectory.h"
#include "system/NumberedShortcutsController.h"
#include "system/PanelToggleShortcut.h"
#include "system/SettingsStore.h"
#include "system/TolviLog.h"
#include "toaster/ToastManager.h"

#include <QPointer>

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
    m_shortcutController = std::make_unique<NumberedShortcutsController>();
    bindGlobalShortcuts();
}

void AppDelegate::bindGlobalShortcuts()
{
    // Quick paste is always digit N under the stored modifier set: bound now, and again on
    // every change of the set (the subscription also replays the current set at once).
    m_shortcutController->applyMasterKey(m_settingsStore->masterKeyModifiers());
    m_settingsStore->subscribeMasterKeyModifiers(this, [this](MasterKeyModifiers modifiers) {
        m_shortcutController->applyMasterKey(modifiers);
    });
    // The registry outlives this object; its handlers must not reach a destroyed delegate.
    const QPointer<AppDelegate> self(this);
    m_shortcutController->registerHandlers([self](int index) {
        if (self && self->m_pasteItemAtIndex)
            self->m_pasteItemAtIndex(index);
    });
    PanelToggleShortcut::registerHandler([self] {
        TolviLog::debug([] { return QStringLiteral("Global hotkey fired"); },
                        QStringLiteral("AppDelegate"), LogCategories::shortcuts);
        if (self && self->m_togglePanel)
            self->m_togglePanel();
    });
}

} // namespace tolvi
