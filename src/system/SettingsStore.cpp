/*
 * Keeps the user's preferences in members loaded from the defaults at construction, and writes
 * each setter's value straight back. It re-reads every key when the defaults reload or a value
 * changes, and announces only the values that differ. An exclusion list or onboarding flag that
 * cannot be known is replaced in memory by a harmless value, and that value is not written.
 * unreadableLimit() decides which history limits retentionLimits() leaves out and which problems
 * preferencesProblem() and reportPreferencesProblems() tell the user.
 */
#include "system/SettingsStore.h"

#include "platform/ApplicationDirectory.h"
#include "platform/DefaultsStore.h"
#include "system/TolviLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <array>
#include <limits>

namespace tolvi {

namespace {

// Bounds on the stored exclusions, far above any real list (applications are picked from
// the installed ones), so that the list can never make the preferences too large to read:
// at most about 26 MB, well under the preferences' read limit.
constexpr qsizetype maximumExclusions = 100000;
// An identifier longer than this is left out of the written list whole, not shortened.
constexpr qsizetype maximumIdentifierLength = 255;

// Builds the list written to the defaults. It drops overlong identifiers, sorts so the written
// order does not depend on set iteration, and then keeps only the first maximumExclusions in
// sorted order. An empty set gives an empty list.
QStringList sortedList(const QSet<QString> &set)
{
    QStringList list;
    for (const QString &identifier : set) {
        if (identifier.size() <= maximumIdentifierLength)
            list.append(identifier);
    }
    list.sort();
    if (list.size() > maximumExclusions)
        list.resize(maximumExclusions);
    return list;
}

} // namespace

SettingsStore::SettingsStore(DefaultsStore &defaults, const ApplicationDirectory &applications,
                             QObject *parent)
    : QObject(parent), m_defaults(defaults), m_applications(applications)
{
    // The built-in values apply when a key is absent or not an integer: 200 items, 30 days and
    // modifier raw value 1. followDefaults() uses the same fallbacks, so a key removed later
    // reverts to them too.
    m_maxHistoryCount = defaults.integerIfInteger(maxHistoryCountKey).value_or(200);
    m_maxHistoryAgeDays = defaults.integerIfInteger(maxHistoryAgeDaysKey).value_or(30);
    m_masterKeyModifiers =
        MasterKeyModifiers(int(defaults.integerIfInteger(masterKeyModifiersKey).value_or(1)));

    // storedExclusions() sets this; it stays true only when both the list and the applied-defaults
    // flag are known.
    bool known = true;
    QSet<QString> excluded = storedExclusions(&known);
    // When either value is unknown, the defaults are neither merged nor written and the flag stays
    // unset, so a later run that reads the file can still apply them once.
    if (known && !defaults.boolValue(hasAppliedDefaultExcludedAppsKey)) {
        // The default exclusions enter the list once; one the user removes stays removed.
        excluded.unite(defaultExcludedAppBundleIDs(applications));
        // Setting the flag marks the merge as done, so later runs skip this block even after the
        // user removes some of the defaults.
        defaults.setStringArray(excludedAppBundleIDsKey, sortedList(excluded));
        defaults.setBool(hasAppliedDefaultExcludedAppsKey, true);
    }
    m_excludedAppBundleIDs = excluded;
    m_hasCompletedOnboarding = storedOnboarding();

    // Both signals lead to a full re-read. followDefaults() compares each value itself, so a
    // signal about an unrelated key announces nothing.
    connect(&defaults, &DefaultsStore::reloaded, this, &SettingsStore::followDefaults);
    connect(&defaults, &DefaultsStore::valueChanged, this, &SettingsStore::followDefaults);
}

// Each property is compared with its stored value. Only when they differ is it announced with
// aboutToChange and its own signal, and then the member is updated, in the same order the setters
// use.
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
    // The known flag is not needed here. An unknown list still comes back as the stored entries
    // plus the defaults.
    const QSet<QString> excluded = storedExclusions(nullptr);
    if (excluded != m_excludedAppBundleIDs) {
        emit aboutToChange();
        emit excludedAppBundleIDsChanged(excluded);
        m_excludedAppBundleIDs = excluded;
    }
    const bool onboarded = storedOnboarding();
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
// An entry with onlyWhenInstalled false is excluded whether or not it is installed. The other is
// excluded only when ApplicationDirectory reports it installed.
constexpr std::array defaultExclusions{
    DefaultExclusion{"org.gnome.seahorse.Application", "Passwords and Keys", false},
    DefaultExclusion{"org.keepassxc.KeePassXC", "KeePassXC", true},
};

} // namespace

// The stored array becomes the set, or an empty one when the key is absent or not a string array.
// known reports whether the defaults know both the list and the applied-defaults flag.
QSet<QString> SettingsStore::storedExclusions(bool *known) const
{
    const QStringList stored =
        m_defaults.stringArray(excludedAppBundleIDsKey).value_or(QStringList());
    QSet<QString> excluded(stored.cbegin(), stored.cend());
    const bool listKnown = m_defaults.isValueKnown(excludedAppBundleIDsKey) &&
                           m_defaults.isValueKnown(hasAppliedDefaultExcludedAppsKey);
    if (known)
        *known = listKnown;
    // A list lost to a damaged file: the safe exclusions stand in for it, and nothing is
    // written, so that the user's own list can still come back.
    if (!listKnown)
        excluded.unite(defaultExcludedAppBundleIDs(m_applications));
    return excluded;
}

bool SettingsStore::storedOnboarding() const
{
    // A file that could not be read was written by an earlier run: the first-run window is
    // not shown again for a flag lost with it.
    if (!m_defaults.isValueKnown(hasCompletedOnboardingKey))
        return true;
    return m_defaults.boolValue(hasCompletedOnboardingKey);
}

// Empty means the limit is enforced: the key is absent, or it holds a whole number of 0 or more,
// or, for the age, any whole number, since an age below 1 day already gives no age limit.
// Otherwise the message names the key and, for a wrong value, shows that value as JSON.
QString SettingsStore::unreadableLimit(const QString &key) const
{
    if (!m_defaults.isValueKnown(key))
        return QStringLiteral("%1 could not be read").arg(key);
    const std::optional<QJsonValue> stored = m_defaults.object(key);
    if (!stored)
        return {}; // truly absent: the built-in limit is the user's
    const std::optional<qint64> number = DefaultsStore::integerOf(*stored);
    if (number && (*number >= 0 || key == maxHistoryAgeDaysKey))
        return {};
    // Wrapping the value in an array lets any JSON value, even a bare string or number, be
    // serialized. mid() strips the brackets and caps the shown text at 40 characters. Example: the
    // string abc serializes as ["abc"] and is shown as "abc".
    const QByteArray text = QJsonDocument(QJsonArray{*stored}).toJson(QJsonDocument::Compact);
    return QStringLiteral("%1 holds %2, not a whole number of 0 or more")
        .arg(key, QString::fromUtf8(text.mid(1, std::min<qsizetype>(text.size() - 2, 40))));
}

SettingsStore::RetentionLimits SettingsStore::retentionLimits() const
{
    RetentionLimits limits;
    // The largest qint64 stands for no count limit. It stays when the count is unreadable or is 0
    // or less, so a count of 0 removes nothing.
    limits.maxCount = std::numeric_limits<qint64>::max();
    const QString countProblem = unreadableLimit(maxHistoryCountKey);
    const QString ageProblem = unreadableLimit(maxHistoryAgeDaysKey);
    if (countProblem.isEmpty() && m_maxHistoryCount > 0)
        limits.maxCount = m_maxHistoryCount;
    // maxAge is left as none when the age is unreadable; maxHistoryAgeInterval() also gives none
    // for fewer than 1 day.
    if (ageProblem.isEmpty())
        limits.maxAge = maxHistoryAgeInterval();
    // Every call logs each problem again, not just once; each message is built only if the logbook
    // keeps the warning.
    for (const QString &problem : {countProblem, ageProblem}) {
        if (!problem.isEmpty())
            TolviLog::warning(
                [&] { return problem + QStringLiteral(": no item is removed by it"); },
                QStringLiteral("HistoryRetention"), LogCategories::retention);
    }
    return limits;
}

// Gives the same pieces that preferencesProblem() assembles, the file problem first and then each
// limit, as separate strings that reportPreferencesProblems() can remember one by one.
QStringList SettingsStore::problemParts() const
{
    QStringList parts;
    const QString file = m_defaults.readProblem();
    if (!file.isEmpty())
        parts.append(file);
    for (const QString &key : {maxHistoryCountKey, maxHistoryAgeDaysKey}) {
        const QString limit = unreadableLimit(key);
        if (!limit.isEmpty())
            parts.append(limit);
    }
    return parts;
}

QString SettingsStore::preferencesProblem() const
{
    QString text;
    const QString file = m_defaults.readProblem();
    if (!file.isEmpty())
        text = file + QStringLiteral(" Tolvi uses the settings it could read, and never writes "
                                     "over the file without keeping it as %1.unreadable.")
                          .arg(m_defaults.location());
    QStringList limits;
    for (const QString &key : {maxHistoryCountKey, maxHistoryAgeDaysKey}) {
        const QString limit = unreadableLimit(key);
        if (!limit.isEmpty())
            limits.append(limit);
    }
    if (!limits.isEmpty())
        text += QStringLiteral(" In %1, %2. A history limit that could not be read removes no "
                               "items until it is set again in Settings.")
                    .arg(m_defaults.location(), limits.join(QStringLiteral("; ")));
    // trimmed() drops the leading space that the limits sentence carries when there is no file
    // problem. With no problems at all the result is empty.
    return text.trimmed();
}

void SettingsStore::reportPreferencesProblems(QObject *context,
                                              std::function<void(const QString &)> tell)
{
    // check captures this and a copy of tell. It runs once now, then again on every reload or
    // value change for as long as context lives.
    auto check = [this, tell] {
        const QStringList parts = problemParts();
        // A single part not told before makes the whole current message be told, including parts
        // already told, because preferencesProblem() is rebuilt in full.
        bool fresh = false;
        for (const QString &part : parts)
            fresh = fresh || !m_toldProblems.contains(part);
        // Each thing found wrong is told once in a run, also when the file changes again.
        for (const QString &part : parts)
            m_toldProblems.insert(part);
        if (fresh)
            tell(preferencesProblem());
    };
    check();
    connect(&m_defaults, &DefaultsStore::reloaded, context, check);
    connect(&m_defaults, &DefaultsStore::valueChanged, context, check);
}

QSet<QString> SettingsStore::defaultExcludedAppBundleIDs(const ApplicationDirectory &applications)
{
    QSet<QString> result;
    // An entry marked onlyWhenInstalled joins only while applications reports it installed, so the
    // result can differ between calls.
    for (const DefaultExclusion &exclusion : defaultExclusions) {
        const QString id = QLatin1String(exclusion.bundleId);
        if (!exclusion.onlyWhenInstalled || applications.isInstalled(id))
            result.insert(id);
    }
    return result;
}

// A linear search over the fixed table; the name returned is the table's own text.
QString SettingsStore::defaultExclusionName(const QString &bundleId)
{
    for (const DefaultExclusion &exclusion : defaultExclusions)
        if (bundleId == QLatin1String(exclusion.bundleId))
            return QLatin1String(exclusion.name);
    return {};
}

// Announces first, updates the member, then writes through. If that write raises valueChanged,
// followDefaults() finds the member already equal and announces nothing again.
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

// The member keeps the whole set. The defaults get sortedList(value), which can leave out overlong
// identifiers or entries past the limit.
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

// Example: 30 days gives 30 × 86400 = 2,592,000 seconds. A day count of 0 or less gives none,
// which means no age limit.
std::optional<double> SettingsStore::maxHistoryAgeInterval() const
{
    if (m_maxHistoryAgeDays < 1)
        return std::nullopt;
    return double(m_maxHistoryAgeDays) * 86400.0;
}

QMetaObject::Connection
SettingsStore::subscribeMasterKeyModifiers(QObject *context,
                                           std::function<void(MasterKeyModifiers)> handler)
{
    // The current value is delivered at once, synchronously. Only after that is the connection
    // made, and it delivers each later change.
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

QMetaObject::Connection
SettingsStore::subscribeExcludedAppBundleIDs(QObject *context,
                                             std::function<void(const QSet<QString> &)> handler)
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
