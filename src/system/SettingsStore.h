#pragma once

#include "system/MasterKeyModifiers.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tolvi {

class ApplicationDirectory;
class DefaultsStore;

// The user's general preferences, held in memory and written through to the defaults.
// Each change is announced (aboutToChange, then the property's signal with the new value)
// before the property holds it, so listeners must use the value they are given. Values
// changed in the defaults from outside (another process editing the file) are taken up and
// announced the same way.
//
// Preferences that could not be read (a damaged file) never cost the user anything: a
// history limit that was not read from the user's file, or that is not a whole number there,
// removes nothing (retentionLimits()); the exclusions fall back to the default ones without
// writing them, and the first-run window is not shown again. The user is told once
// (reportPreferencesProblems()).
class SettingsStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 maxHistoryCount READ maxHistoryCount WRITE setMaxHistoryCount NOTIFY
                   maxHistoryCountChanged)
    Q_PROPERTY(qint64 maxHistoryAgeDays READ maxHistoryAgeDays WRITE setMaxHistoryAgeDays NOTIFY
                   maxHistoryAgeDaysChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding WRITE
                   setHasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)

public:
    static inline const QString maxHistoryCountKey =
        QStringLiteral("tolvi.settings.maxHistoryCount");
    static inline const QString maxHistoryAgeDaysKey =
        QStringLiteral("tolvi.settings.maxHistoryAgeDays");
    static inline const QString masterKeyModifiersKey =
        QStringLiteral("tolvi.settings.masterKeyModifiers");
    static inline const QString excludedAppBundleIDsKey =
        QStringLiteral("tolvi.settings.excludedAppBundleIDs");
    static inline const QString hasAppliedDefaultExcludedAppsKey =
        QStringLiteral("tolvi.settings.hasAppliedDefaultExcludedApps");
    static inline const QString hasCompletedOnboardingKey =
        QStringLiteral("tolvi.settings.hasCompletedOnboarding");

    SettingsStore(DefaultsStore &defaults, const ApplicationDirectory &applications,
                  QObject *parent = nullptr);

    qint64 maxHistoryCount() const { return m_maxHistoryCount; }
    qint64 maxHistoryAgeDays() const { return m_maxHistoryAgeDays; }
    MasterKeyModifiers masterKeyModifiers() const { return m_masterKeyModifiers; }
    QSet<QString> excludedAppBundleIDs() const { return m_excludedAppBundleIDs; }
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }

    void setMaxHistoryCount(qint64 value);
    void setMaxHistoryAgeDays(qint64 value);
    void setMasterKeyModifiers(MasterKeyModifiers value);
    void setExcludedAppBundleIDs(const QSet<QString> &value);
    void setHasCompletedOnboarding(bool value);

    // The retention period in seconds; none when the day count is below 1.
    std::optional<double> maxHistoryAgeInterval() const;

    // The limits the retention sweep enforces: the largest count of unpinned items (the
    // largest qint64 for none) and the age in seconds (none). A limit the user's preferences
    // do not hold readably (the file could not be read in full and the value was not
    // recovered, or the value is not a whole number of 0 or more) is none: built-in values
    // never delete anything. Read on the GUI thread, like the properties.
    struct RetentionLimits
    {
        qint64 maxCount = 0;
        std::optional<double> maxAge;
    };
    RetentionLimits retentionLimits() const;

    // What the user must know about the preferences, naming the file; empty when nothing.
    QString preferencesProblem() const;
    // Calls `tell` with preferencesProblem() now when there is one, and later whenever
    // something new is found wrong (each problem is told once), for as long as `context` lives.
    void reportPreferencesProblems(QObject *context, std::function<void(const QString &)> tell);

    // The applications excluded on a first launch: the keyring manager, and the password
    // manager when it is installed. Computed afresh on every call.
    static QSet<QString> defaultExcludedAppBundleIDs(const ApplicationDirectory &applications);
    // A readable name for an application excluded by default, for when it is not installed
    // and no desktop entry names it; empty for any other id.
    static QString defaultExclusionName(const QString &bundleId);

    // Calls `handler` at once with the current value and then with every new one, for as
    // long as `context` lives.
    QMetaObject::Connection
    subscribeMasterKeyModifiers(QObject *context, std::function<void(MasterKeyModifiers)> handler);
    QMetaObject::Connection subscribeMaxHistoryCount(QObject *context,
                                                     std::function<void(qint64)> handler);
    QMetaObject::Connection subscribeMaxHistoryAgeDays(QObject *context,
                                                       std::function<void(qint64)> handler);
    QMetaObject::Connection
    subscribeExcludedAppBundleIDs(QObject *context,
                                  std::function<void(const QSet<QString> &)> handler);
    QMetaObject::Connection subscribeHasCompletedOnboarding(QObject *context,
                                                            std::function<void(bool)> handler);

signals:
    void aboutToChange();
    void maxHistoryCountChanged(qint64 value);
    void maxHistoryAgeDaysChanged(qint64 value);
    void masterKeyModifiersChanged(tolvi::MasterKeyModifiers value);
    void excludedAppBundleIDsChanged(const QSet<QString> &value);
    void hasCompletedOnboardingChanged(bool value);

private:
    // Takes up what changed in the defaults behind the store's back (the file edited by
    // another process, or a key written by other code) and announces each changed value.
    void followDefaults();
    // The stored exclusions, or the default ones where the stored list cannot be known.
    QSet<QString> storedExclusions(bool *known) const;
    bool storedOnboarding() const;
    // Why the limit under `key` is not enforced ("" when it is).
    QString unreadableLimit(const QString &key) const;
    // The separate things preferencesProblem() reports, to tell each once.
    QStringList problemParts() const;

    DefaultsStore &m_defaults;
    const ApplicationDirectory &m_applications;
    qint64 m_maxHistoryCount = 200;
    qint64 m_maxHistoryAgeDays = 30;
    MasterKeyModifiers m_masterKeyModifiers = MasterKeyModifiers::defaultSet();
    QSet<QString> m_excludedAppBundleIDs;
    bool m_hasCompletedOnboarding = false;
    QSet<QString> m_toldProblems;
};

} // namespace tolvi
