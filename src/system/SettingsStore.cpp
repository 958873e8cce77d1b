#include "system/SettingsStore.h"

#include "platform/ApplicationDirectory.h"
#include "platform/DefaultsStore.h"

#include <array>

namespace tolvi {

namespace {

QStringList sortedList(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

} // namespace

SettingsStore::SettingsStore(DefaultsStore &defaults, const ApplicationDirectory &applications,
                             QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    m_maxHistoryCount = defaults.integerIfInteger(maxHistoryCountKey).value_or(200);
    m_maxHistoryAgeDays = defaults.integerIfInteger(maxHistoryAgeDaysKey).value_or(30);
    m_masterKeyModifiers =
        MasterKeyModifiers(int(defaults.integerIfInteger(masterKeyModifiersKey).value_or(1)));

    const QStringList stored = defaults.stringArray(excludedAppBundleIDsKey).value_or(QStringList());
    QSet<QString> excluded(stored.cbegin(), stored.cend());
    if (!defaults.boolValue(hasAppliedDefaultExcludedAppsKey)) {
        // The default exclusions enter the list once; one the user removes stays removed.
        excluded.unite(defaultExcludedAppBundleIDs(applications));
        defaults.setStringArray(excludedAppBundleIDsKey, sortedList(excluded));
        defaults.setBool(hasAppliedDefaultExcludedAppsKey, true);
    }
    m_excludedAppBundleIDs = excluded;
    m_hasCompletedOnboarding = defaults.boolValue(hasCompletedOnboardingKey);

    connect(&defaults, &DefaultsStore::reloaded, this, &SettingsStore::followDefaults);
    connect(&defaults, &DefaultsStore::valueChanged, this, &SettingsStore::followDefaults);
}

void SettingsStore::followDefaults()
{
    const qint64 count = m_defaults.integerIfInteger(maxHistoryCountKey).value_or(200);
    if (count != m_maxHistoryCount) {
        emit aboutToChange();
        emit maxHistoryCountChanged(count);
        m_maxHistoryCount = count;
    }
    const qint64 days = m_defaults.integerIfInteger(maxHistoryAgeDaysKey).value_or(30);
    if (days != m_maxHistoryAgeDays) {
        emit aboutToChange();
        emit maxHistoryAgeDaysChanged(days);
        m_maxHistoryAgeDays = days;
    }
    const MasterKeyModifiers modifiers(
        int(m_defaults.integerIfInteger(masterKeyModifiersKey).value_or(1)));
    if (modifiers.rawValue != m_masterKeyModifiers.rawValue) {
        emit aboutToChange();
        emit masterKeyModifiersChanged(modifiers);
        m_masterKeyModifiers = modifiers;
    }
    const QStringList stored =
        m_defaults.stringArray(excludedAppBundleIDsKey).value_or(QStringList());
    const QSet<QString> excluded(stored.cbegin(), stored.cend());
    if (excluded != m_excludedAppBundleIDs) {
        emit aboutToChange();
        emit excludedAppBundleIDsChanged(excluded);
        m_excludedAppBundleIDs = excluded;
    }
    const bool onboarded = m_defaults.boolValue(hasCompletedOnboardingKey);
    if (onboarded != m_hasCompletedOnboarding) {
        emit aboutToChange();
        emit hasCompletedOnboardingChanged(onboarded);
        m_hasCompletedOnboarding = onboarded;
    }
}

namespace {

// The applications excluded by default, with the names their desktop entries give them.
struct DefaultExclusion
{
    const char *bundleId;
    const char *name;
    bool onlyWhenInstalled;
};
constexpr std::array defaultExclusions{
    DefaultExclusion{"org.gnome.seahorse.Application", "Passwords and Keys", false},
    DefaultExclusion{"org.keepassxc.KeePassXC", "KeePassXC", true},
};

} // namespace

QSet<QString> SettingsStore::defaultExcludedAppBundleIDs(const ApplicationDirectory &applications)
{
    QSet<QString> result;
    for (const DefaultExclusion &exclusion : defaultExclusions) {
        const QString id = QLatin1String(exclusion.bundleId);
        if (!exclusion.onlyWhenInstalled || applications.isInstalled(id))
            result.insert(id);
    }
    return result;
}

QString SettingsStore::defaultExclusionName(const QString &bundleId)
{
    for (const DefaultExclusion &exclusion : defaultExclusions)
        if (bundleId == QLatin1String(exclusion.bundleId))
            return QLatin1String(exclusion.name);
    return {};
}

void SettingsStore::setMaxHistoryCount(qint64 value)
{
    emit aboutToChange();
    emit maxHistoryCountChanged(value);
    m_maxHistoryCount = value;
    m_defaults.setInteger(maxHistoryCountKey, value);
}

void SettingsStore::setMaxHistoryAgeDays(qint64 value)
{
    emit aboutToChange();
    emit maxHistoryAgeDaysChanged(value);
    m_maxHistoryAgeDays = value;
    m_defaults.setInteger(maxHistoryAgeDaysKey, value);
}

void SettingsStore::setMasterKeyModifiers(MasterKeyModifiers value)
{
    emit aboutToChange();
    emit masterKeyModifiersChanged(value);
    m_masterKeyModifiers = value;
    m_defaults.setInteger(masterKeyModifiersKey, value.rawValue);
}

void SettingsStore::setExcludedAppBundleIDs(const QSet<QString> &value)
{
    emit aboutToChange();
    emit excludedAppBundleIDsChanged(value);
    m_excludedAppBundleIDs = value;
    m_defaults.setStringArray(excludedAppBundleIDsKey, sortedList(value));
}

void SettingsStore::setHasCompletedOnboarding(bool value)
{
    emit aboutToChange();
    emit hasCompletedOnboardingChanged(value);
    m_hasCompletedOnboarding = value;
    m_defaults.setBool(hasCompletedOnboardingKey, value);
}

std::optional<double> SettingsStore::maxHistoryAgeInterval() const
{
    if (m_maxHistoryAgeDays < 1)
        return std::nullopt;
    return double(m_maxHistoryAgeDays) * 86400.0;
}

QMetaObject::Connection SettingsStore::subscribeMasterKeyModifiers(
    QObject *context, std::function<void(MasterKeyModifiers)> handler)
{
    handler(m_masterKeyModifiers);
    return connect(this, &SettingsStore::masterKeyModifiersChanged, context, std::move(handler));
}

QMetaObject::Connection SettingsStore::subscribeMaxHistoryCount(QObject *context,
                                                                std::function<void(qint64)> handler)
{
    handler(m_maxHistoryCount);
    return connect(this, &SettingsStore::maxHistoryCountChanged, context, std::move(handler));
}

QMetaObject::Connection
SettingsStore::subscribeMaxHistoryAgeDays(QObject *context, std::function<void(qint64)> handler)
{
    handler(m_maxHistoryAgeDays);
    return connect(this, &SettingsStore::maxHistoryAgeDaysChanged, context, std::move(handler));
}

QMetaObject::Connection SettingsStore::subscribeExcludedAppBundleIDs(
    QObject *context, std::function<void(const QSet<QString> &)> handler)
{
    handler(m_excludedAppBundleIDs);
    return connect(this, &SettingsStore::excludedAppBundleIDsChanged, context, std::move(handler));
}

QMetaObject::Connection
SettingsStore::subscribeHasCompletedOnboarding(QObject *context, std::function<void(bool)> handler)
{
    handler(m_hasCompletedOnboarding);
    return connect(this, &SettingsStore::hasCompletedOnboardingChanged, context,
                   std::move(handler));
}

} // namespace tolvi
