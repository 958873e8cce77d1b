/*
 * Tests how SettingsStore reads, derives and writes settings over an in-memory defaults store and
 * a fake application directory. On first construction it seeds the excluded applications from the
 * defaults for the installed applications and records that this was done; afterwards the stored
 * list is taken as is. Values are read strictly by type, with fallbacks, and setters publish to
 * subscribers and always write. Outside reloads are taken up and announced. Damaged or unreadable
 * preferences lead to retention limits that remove nothing, no write-back, and one problem message
 * per new problem.
 */
#include "system/SettingsStore.h"
#include "platform/InMemoryDefaultsStore.h"
#include "support/FakeApplicationDirectory.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <limits>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// The two application ids the tests expect among the default exclusions: the first always, the
// second only when installed.
const QString keyring = QStringLiteral("org.gnome.seahorse.Application");
const QString passwordManager = QStringLiteral("org.keepassxc.KeePassXC");

// Reads the stored exclusion list as a set, so the comparisons ignore order.
QSet<QString> storedExcluded(const DefaultsStore &defaults)
{
    const QStringList list = defaults.stringArray(SettingsStore::excludedAppBundleIDsKey).value();
    return QSet<QString>(list.cbegin(), list.cend());
}

class SettingsStoreTest : public ::testing::Test
{
protected:
    InMemoryDefaultsStore defaults;
    test::FakeApplicationDirectory applications;
};

TEST_F(SettingsStoreTest, FirstLaunchReadsDefaultsAndStoresTheDefaultExclusionsOnce)
{
    {
        // The first store lives in its own scope, so the checks below see what it left in the
        // defaults after it is gone.
        SettingsStore store(defaults, applications);
        EXPECT_EQ(store.maxHistoryCount(), 200);
        EXPECT_EQ(store.maxHistoryAgeDays(), 30);
        EXPECT_EQ(store.masterKeyModifiers(), MasterKeyModifiers({MasterKeyModifiers::command}));
        EXPECT_FALSE(store.hasCompletedOnboarding());
        EXPECT_EQ(store.excludedAppBundleIDs(), QSet<QString>{keyring});
    }
    EXPECT_EQ(storedExcluded(defaults), QSet<QString>{keyring});
    EXPECT_EQ(defaults.boolIfBool(SettingsStore::hasAppliedDefaultExcludedAppsKey), true);

    // A later install of the password manager does not re-add anything.
    applications.installed.insert(passwordManager);
    // The flag written on the first run stops the merge, so the newly installed password manager
    // is not added.
    SettingsStore again(defaults, applications);
    EXPECT_EQ(again.excludedAppBundleIDs(), QSet<QString>{keyring});
}

TEST_F(SettingsStoreTest, ExclusionMergeRules)
{
    struct Case
    {
        const char *name;
        std::optional<QStringList> storedList;
        std::optional<bool> appliedFlag;
        bool passwordManagerInstalled;
        QSet<QString> expected;
    };
    // Without the flag, or with it false, the default exclusions are merged into whatever list is
    // stored and written back. With it true, the stored list is taken as is (none stored gives an
    // empty set) and nothing is written.
    const Case cases[] = {
        {"other id, no flag",
         QStringList{QStringLiteral("org.x.Y")},
         std::nullopt,
         false,
         {QStringLiteral("org.x.Y"), keyring}},
        {"password manager installed",
         std::nullopt,
         std::nullopt,
         true,
         {keyring, passwordManager}},
        {"flag set, no list", std::nullopt, true, true, {}},
        {"flag set, removed default stays removed",
         QStringList{QStringLiteral("org.x.Y")},
         true,
         false,
         {QStringLiteral("org.x.Y")}},
        {"flag false merges", QStringList{}, false, false, {keyring}},
    };
    for (const Case &c : cases) {
        InMemoryDefaultsStore store;
        test::FakeApplicationDirectory apps;
        if (c.passwordManagerInstalled)
            apps.installed.insert(passwordManager);
        if (c.storedList)
            store.setStringArray(SettingsStore::excludedAppBundleIDsKey, *c.storedList);
        if (c.appliedFlag)
            store.setBool(SettingsStore::hasAppliedDefaultExcludedAppsKey, *c.appliedFlag);
        // Counted after seeding, so only writes made by the constructor show.
        const int writesBefore = store.writeCount();
        SettingsStore settings(store, apps);
        EXPECT_EQ(settings.excludedAppBundleIDs(), c.expected) << c.name;
        if (c.appliedFlag == true) {
            EXPECT_EQ(store.writeCount(), writesBefore) << c.name << ": nothing written back";
        } else {
            EXPECT_EQ(storedExcluded(store), c.expected) << c.name;
        }
    }
}

TEST_F(SettingsStoreTest, StrictIntegerReadsAndDerivedValues)
{
    struct Case
    {
        QJsonValue count;
        QJsonValue days;
        QJsonValue modifiers;
        qint64 expectedCount;
        std::optional<double> expectedInterval;
        int expectedModifiers;
        quint64 expectedFlags;
    };
    // Through the rows: the count must be a JSON integer, so "500" and true fall back to 200 while
    // 0 and -5 are kept. Seven days become 7 × 86400 = 604800 seconds, and 0 or a negative day
    // count gives no interval. The raw modifier value is kept as read, with 1.5 becoming 1.
    const Case cases[] = {
        {QJsonValue(QStringLiteral("500")), QJsonValue(7), QJsonValue(12), 200, 604800.0, 12,
         (1u << 18) | (1u << 17)},
        {QJsonValue(0), QJsonValue(0), QJsonValue(0), 0, std::nullopt, 0, 0},
        {QJsonValue(-5), QJsonValue(-3), QJsonValue(1.5), -5, std::nullopt, 1, 1u << 20},
        {QJsonValue(true), QJsonValue(1), QJsonValue(16 + 2), 200, 86400.0, 18, 1u << 19},
    };
    for (const Case &c : cases) {
        InMemoryDefaultsStore store;
        store.setObject(SettingsStore::maxHistoryCountKey, c.count);
        store.setObject(SettingsStore::maxHistoryAgeDaysKey, c.days);
        store.setObject(SettingsStore::masterKeyModifiersKey, c.modifiers);
        SettingsStore settings(store, applications);
        EXPECT_EQ(settings.maxHistoryCount(), c.expectedCount);
        EXPECT_EQ(settings.maxHistoryAgeInterval(), c.expectedInterval);
        EXPECT_EQ(settings.masterKeyModifiers().rawValue, c.expectedModifiers);
        EXPECT_EQ(settings.masterKeyModifiers().eventModifierFlags(), c.expectedFlags);
    }
}

TEST_F(SettingsStoreTest, SettersPublishTheNewValueBeforeHoldingItAndAlwaysWrite)
{
    SettingsStore store(defaults, applications);
    // Each pair holds the value delivered and what maxHistoryCount() returned during delivery,
    // which shows the order of publishing and storing.
    std::vector<std::pair<qint64, qint64>> seen; // (delivered, held at delivery)
    QObject context;
    store.subscribeMaxHistoryCount(
        &context, [&](qint64 value) { seen.emplace_back(value, store.maxHistoryCount()); });
    ASSERT_EQ(seen.size(), 1u); // the current value, at once
    EXPECT_EQ(seen[0].first, 200);

    QSignalSpy aboutToChange(&store, &SettingsStore::aboutToChange);
    store.setMaxHistoryCount(-4); // stored unchanged, no clamping
    ASSERT_EQ(seen.size(), 2u);
    // Subscribers get -4 while the store still answers 200: the new value is published before it
    // is held.
    EXPECT_EQ(seen[1], std::make_pair(qint64(-4), qint64(200)));
    EXPECT_EQ(store.maxHistoryCount(), -4);
    EXPECT_EQ(defaults.integerIfInteger(SettingsStore::maxHistoryCountKey), -4);

    const int writes = defaults.writeCount();
    // Setting the same value again still writes once more and emits aboutToChange again.
    store.setMaxHistoryCount(-4);
    EXPECT_EQ(defaults.writeCount(), writes + 1);
    EXPECT_EQ(aboutToChange.count(), 2);

    store.setMasterKeyModifiers(
        MasterKeyModifiers({MasterKeyModifiers::control, MasterKeyModifiers::shift}));
    EXPECT_EQ(defaults.integerIfInteger(SettingsStore::masterKeyModifiersKey), 12);
    store.setHasCompletedOnboarding(true);
    EXPECT_EQ(defaults.boolIfBool(SettingsStore::hasCompletedOnboardingKey), true);
    store.setExcludedAppBundleIDs({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(storedExcluded(defaults), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(SettingsStoreTest, ValuesChangedBehindItsBackAreTakenUpAndAnnounced)
{
    SettingsStore store(defaults, applications);
    QSet<QString> excluded;
    qint64 count = 0;
    int announcements = 0;
    QObject context;
    store.subscribeExcludedAppBundleIDs(&context, [&](const QSet<QString> &value) {
        excluded = value;
        ++announcements;
    });
    store.subscribeMaxHistoryCount(&context, [&](qint64 value) { count = value; });
    // Reset after subscribing, since each subscription delivers the current value at once.
    announcements = 0;

    // As when another process edited the file and the store read it again.
    defaults.setStringArray(SettingsStore::excludedAppBundleIDsKey,
                            {keyring, QStringLiteral("org.example.Vault")});
    defaults.setInteger(SettingsStore::maxHistoryCountKey, 5);
    // Both values were changed directly in the defaults; emitting reloaded makes the store take
    // them up.
    emit defaults.reloaded();
    EXPECT_EQ(excluded, (QSet<QString>{keyring, QStringLiteral("org.example.Vault")}));
    EXPECT_EQ(store.excludedAppBundleIDs(), excluded);
    EXPECT_EQ(announcements, 1); // an unchanged value is not announced again
    EXPECT_EQ(count, 5);
    EXPECT_EQ(store.maxHistoryCount(), 5);

    // A key removed outside falls back to its default.
    defaults.removeObject(SettingsStore::maxHistoryCountKey);
    // A key removed from the defaults reads as the built-in 200 without reloaded being emitted.
    EXPECT_EQ(store.maxHistoryCount(), 200);
}

TEST_F(SettingsStoreTest, LimitsNotReadFromTheUsersPreferencesRemoveNothing)
{
    // The largest qint64 stands for no count limit.
    const qint64 none = std::numeric_limits<qint64>::max();
    struct Case
    {
        const char *name;
        std::optional<QJsonValue> count;
        std::optional<QJsonValue> days;
        QSet<QString> lost; // keys a damaged file did not give back
        qint64 maxCount;
        std::optional<double> maxAge;
        const char *told; // in the message; "" when nothing is told
    };
    // Absent keys give the built-in 200 and 30 days, and 0 means no limit. A value that is
    // unreadable, or not a non-negative whole number, also gives no limit rather than the default.
    // Each problem appears in preferencesProblem along with the file's location. A bad count
    // leaves a good age in force: 2.5 or -3 with 1 day still keeps 86400 s.
    const Case cases[] = {
        {"fresh: the built-in limits are the user's", {}, {}, {}, 200, 30 * 86400.0, ""},
        {"stored", QJsonValue(50), QJsonValue(2), {}, 50, 2 * 86400.0, ""},
        {"unlimited", QJsonValue(0), QJsonValue(0), {}, none, std::nullopt, ""},
        {"both lost to damage",
         {},
         {},
         {SettingsStore::maxHistoryCountKey, SettingsStore::maxHistoryAgeDaysKey},
         none,
         std::nullopt,
         "tolvi.settings.maxHistoryCount could not be read"},
        {"age lost, count recovered",
         QJsonValue(50),
         {},
         {SettingsStore::maxHistoryAgeDaysKey},
         50,
         std::nullopt,
         "tolvi.settings.maxHistoryAgeDays could not be read"},
        {"count a string",
         QJsonValue(QStringLiteral("0")),
         QJsonValue(0),
         {},
         none,
         std::nullopt,
         "tolvi.settings.maxHistoryCount holds \"0\", not a whole number"},
        {"count a fraction",
         QJsonValue(2.5),
         QJsonValue(1),
         {},
         none,
         86400.0,
         "holds 2.5, not a whole number"},
        {"count negative", QJsonValue(-3), QJsonValue(1), {}, none, 86400.0, "holds -3"},
        {"age a list",
         QJsonValue(10),
         QJsonValue(QJsonArray{1}),
         {},
         10,
         std::nullopt,
         "tolvi.settings.maxHistoryAgeDays holds [1]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryDefaultsStore store;
        if (c.count)
            store.setObject(SettingsStore::maxHistoryCountKey, *c.count);
        if (c.days)
            store.setObject(SettingsStore::maxHistoryAgeDaysKey, *c.days);
        // Marks the listed keys as lost to damage, with no message about the file itself.
        store.simulateUnreadable(c.lost, {});
        SettingsStore settings(store, applications);
        const SettingsStore::RetentionLimits limits = settings.retentionLimits();
        EXPECT_EQ(limits.maxCount, c.maxCount);
        EXPECT_EQ(limits.maxAge, c.maxAge);
        const QString problem = settings.preferencesProblem();
        // An empty `told` means no problem may be reported at all.
        if (QByteArray(c.told).isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.told))) << problem.toStdString();
            EXPECT_TRUE(problem.contains(store.location())) << problem.toStdString();
        }
    }
}

TEST_F(SettingsStoreTest, LostPreferencesFallBackSafelyWithoutWritingAndAreToldOnce)
{
    defaults.setStringArray(SettingsStore::excludedAppBundleIDsKey, {QStringLiteral("org.x.Y")});
    // Three keys are lost while the exclusion list stays readable, and the defaults report the
    // file as damaged.
    defaults.simulateUnreadable(
        {SettingsStore::hasAppliedDefaultExcludedAppsKey, SettingsStore::hasCompletedOnboardingKey,
         SettingsStore::maxHistoryCountKey},
        QStringLiteral("The preferences file /prefs/defaults.json is damaged (x at byte 3)."));
    const int writes = defaults.writeCount();
    SettingsStore store(defaults, applications);
    // The exclusions that could be read, with the safe ones; the first-run window not again.
    EXPECT_EQ(store.excludedAppBundleIDs(), (QSet<QString>{QStringLiteral("org.x.Y"), keyring}));
    EXPECT_TRUE(store.hasCompletedOnboarding());
    // The fallbacks stay in memory only: the write count is unchanged.
    EXPECT_EQ(defaults.writeCount(), writes);

    QStringList told;
    QObject context;
    store.reportPreferencesProblems(&context, [&](const QString &text) { told.append(text); });
    // One message collects the file problem and every key problem, and names the damaged file's
    // path with .unreadable appended.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("is damaged"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("/prefs/defaults.json.unreadable")));
    EXPECT_TRUE(told[0].contains(QStringLiteral("maxHistoryCount could not be read")));
    // The same again (the file read once more) is not told again; the file written whole
    // again (no file problem left) neither.
    emit defaults.reloaded();
    // The same key lost again, now with no file message, is not a new problem and is not told.
    defaults.simulateUnreadable({SettingsStore::maxHistoryCountKey}, {});
    EXPECT_EQ(told.size(), 1);
    // Something new is.
    defaults.simulateOutsideWrite(SettingsStore::maxHistoryAgeDaysKey,
                                  QJsonValue(QStringLiteral("7")));
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[1].contains(QStringLiteral("maxHistoryAgeDays holds \"7\"")));
    // A day count stored as the string "7" is not a whole number, so the age limit is dropped.
    EXPECT_FALSE(store.retentionLimits().maxAge.has_value());
    // Set in the settings, the limit is the user's again.
    store.setMaxHistoryCount(300);
    store.setMaxHistoryAgeDays(7);
    EXPECT_EQ(store.retentionLimits().maxCount, 300);
    EXPECT_EQ(store.retentionLimits().maxAge, 7 * 86400.0);
    // Values set through the store replace the bad ones, and with them the problem report clears.
    EXPECT_TRUE(store.preferencesProblem().isEmpty());
}

TEST_F(SettingsStoreTest, TheStoredExclusionsAreBounded)
{
    SettingsStore store(defaults, applications);
    QSet<QString> many;
    // Six-digit padding makes text order follow numeric order, so the first stored id can be
    // checked as App000000.
    for (int i = 0; i < 100500; ++i)
        many.insert(QStringLiteral("org.example.App%1").arg(i, 6, 10, QLatin1Char('0')));
    many.insert(QString(300, u'x'));
    store.setExcludedAppBundleIDs(many);
    const QStringList stored = defaults.stringArray(SettingsStore::excludedAppBundleIDsKey).value();
    // Of the 100501 ids given (100500 numbered ones and one of 300 characters), 100000 are stored.
    EXPECT_EQ(stored.size(), 100000);
    EXPECT_EQ(stored.first(), QStringLiteral("org.example.App000000"));
}

} // namespace
} // namespace tolvi
