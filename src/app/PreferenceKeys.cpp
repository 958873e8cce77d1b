/*
 * Gathers every preference key the program reads into one list and answers whether a given key is
 * in it. all() starts from the fixed keys that each owning class publishes, adds the logbook keys
 * made from a shared prefix and three suffixes, then adds one stored-shortcut key for the panel
 * toggle and one for each numbered paste slot. isKnown() builds that whole list again on every
 * call.
 */
#include "app/PreferenceKeys.h"

#include "DesignSystem/TolviThemeManager.h"
#include "FeatureMenuBar/updates/UpdaterController.h"
#include "chordkit/StoredShortcut.h"
#include "logbook/Logbook.h"
#include "settings/ImportThemeSheet.h"
#include "settings/ThemeSettingsView.h"
#include "system/SettingsStore.h"
#include "system/ShortcutNames.h"
#include "toaster/ToastManager.h"

namespace tolvi::PreferenceKeys {

QStringList all()
{
    QStringList keys = {
        SettingsStore::maxHistoryCountKey,
        SettingsStore::maxHistoryAgeDaysKey,
        SettingsStore::masterKeyModifiersKey,
        SettingsStore::excludedAppBundleIDsKey,
        SettingsStore::hasAppliedDefaultExcludedAppsKey,
        SettingsStore::hasCompletedOnboardingKey,
        ToastManager::enabledKey,
        legacyToastsEnabled,
        TolviThemeManager::selectedThemeIDKey,
        TolviThemeManager::customThemesKey,
        TolviThemeManager::unreadableCustomThemesKey,
        TolviThemeManager::vibrancyTranslucencyKey,
        ThemeSettingsView::viewStyleKey,
        ImportThemeSheet::usageBannerKey,
        UpdaterController::automaticDownloadsKey,
    };
    // Each logbook key is the shared prefix joined to one of these three suffixes, so a suffix not
    // listed here is never counted as known.
    for (const QString &suffix : {Logbook::enabledKeySuffix, Logbook::minimumLevelKeySuffix,
                                  Logbook::disabledCategoriesKeySuffix})
        keys.append(Logbook::sharedKeyPrefix + suffix);
    keys.append(StoredShortcut::key(ShortcutNames::togglePanel.rawValue));
    for (const ShortcutName &slot : ShortcutNames::numberedPasteSlots)
        keys.append(StoredShortcut::key(slot.rawValue));
    return keys;
}

bool isKnown(const QString &key)
{
    // QStringList::contains compares case-sensitively by default, so a key spelt with different
    // letter case is reported as unknown.
    return all().contains(key);
}

} // namespace tolvi::PreferenceKeys
