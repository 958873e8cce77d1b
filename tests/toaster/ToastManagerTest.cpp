/*
 * Tests ToastManager's enabled switch and its toast timing. The fixture builds a manager over an
 * in-memory defaults store and one FakeTime, passed for both time arguments, so advanceSeconds
 * drives every timer without waiting. A toast stays current for 0.3 s after it stops being
 * presented, and only then is it cleared. Loading toasts appear only after a debounce and then
 * stay up for a minimum time before their outcome replaces them. ToastManager::defaultIsEnabled is
 * a static shared by all managers, so each test that changes it sets it back to true.
 */
#include "toaster/ToastManager.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/linux/files/JsonFileDefaultsStore.h"
#include "support/FakeTime.h"

#include <QJsonValue>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace tolvi {
namespace {

// Migration reads this old key but never removes it; the migration test checks the key is still
// present afterwards.
const QString legacyKey = QStringLiteral("tolvi.settings.showToastNotifications");

class ToastManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Members are built before SetUp runs, so the manager was constructed under the previous
        // value of the static. Writing true to the store makes the fixture's tests start enabled
        // regardless.
        ToastManager::defaultIsEnabled = true;
        defaults.setBool(ToastManager::enabledKey, true);
    }
    void TearDown() override { ToastManager::defaultIsEnabled = true; }

    QString currentMessage() const
    {
        return manager.current() ? manager.current()->message : QStringLiteral("<none>");
    }

    InMemoryDefaultsStore defaults;
    test::FakeTime time;
    // The same FakeTime fills both time parameters, so a single advance moves every clock and
    // timer the manager uses.
    ToastManager manager{defaults, time, time};
};

// Each case starts with a fresh store and runs the migration before building the manager. A
// boolean legacy value is copied only when the current key is absent. A current value of any type
// is kept unchanged. A non-boolean value, current or legacy, reads as the default, which is off
// here.
TEST(ToastStartupTest, LegacySettingMigrationAndStartupDefault)
{
    struct Case
    {
        const char *name;
        std::optional<QJsonValue> current;
        std::optional<QJsonValue> legacy;
        std::optional<QJsonValue> storedAfter;
        bool enabled;
    };
    const Case cases[] = {
        {"fresh installation", std::nullopt, std::nullopt, std::nullopt, false},
        {"legacy true copied", std::nullopt, QJsonValue(true), QJsonValue(true), true},
        {"legacy false copied", std::nullopt, QJsonValue(false), QJsonValue(false), false},
        {"current false wins", QJsonValue(false), QJsonValue(true), QJsonValue(false), false},
        {"legacy string ignored", std::nullopt, QJsonValue(QStringLiteral("yes")), std::nullopt,
         false},
        {"current of another type falls back to the default", QJsonValue(1), std::nullopt,
         QJsonValue(1), false},
    };
    for (const Case &c : cases) {
        InMemoryDefaultsStore defaults;
        test::FakeTime time;
        if (c.current)
            defaults.setObject(ToastManager::enabledKey, *c.current);
        if (c.legacy)
            defaults.setObject(legacyKey, *c.legacy);
        // Sets the default to off, so the cases with no usable boolean show the default rather
        // than the usual true.
        ToastManager::defaultIsEnabled = false;
        ToastManager::migrateLegacyEnabledSetting(legacyKey, defaults);
        ToastManager manager(defaults, time, time);
        EXPECT_EQ(defaults.object(ToastManager::enabledKey), c.storedAfter) << c.name;
        EXPECT_EQ(manager.isEnabled(), c.enabled) << c.name;
        manager.success(QStringLiteral("Copied"), 2.5);
        EXPECT_EQ(manager.current().has_value(), c.enabled) << c.name;
        EXPECT_TRUE(defaults.contains(legacyKey) == c.legacy.has_value()) << c.name;
    }
    // Restored outside the loop; EXPECT failures do not return early, so this line is always
    // reached.
    ToastManager::defaultIsEnabled = true;
}

TEST_F(ToastManagerTest, WritingEnabledAlwaysStoresTheKey)
{
    // setEnabled writes even when the value does not change: two identical calls raise the count
    // by exactly 2.
    const int writes = defaults.writeCount();
    manager.setEnabled(true);
    manager.setEnabled(true);
    EXPECT_EQ(defaults.writeCount(), writes + 2);
    manager.setEnabled(false);
    EXPECT_EQ(defaults.boolIfBool(ToastManager::enabledKey), false);
    // Once disabled, the manager drops new toasts, so current() stays empty.
    manager.info(QStringLiteral("History cleared"), 2.5);
    EXPECT_FALSE(manager.current());
}

TEST_F(ToastManagerTest, NewToastReplacesAndOwnsItsFullDuration)
{
    manager.success(QStringLiteral("Copied"), 2.5);
    time.advanceSeconds(1.0);
    manager.info(QStringLiteral("Deleted"), 2.5);
    EXPECT_EQ(currentMessage(), QStringLiteral("Deleted"));
    EXPECT_EQ(manager.current()->style, ToastStyle::info);

    // The second toast appeared at 1.0 s with 2.5 s, so it leaves at 3.5 s. At 3.4 s it is still
    // presented. At 3.5 s it is leaving but still current, and at 3.8 s it is cleared.
    time.advanceSeconds(2.4); // 3.4 s: the first toast's dismissal would have run
    EXPECT_TRUE(manager.isPresented());
    time.advanceSeconds(0.1); // 2.5 s after the second
    EXPECT_FALSE(manager.isPresented());
    EXPECT_EQ(currentMessage(), QStringLiteral("Deleted"));
    time.advanceSeconds(0.3);
    EXPECT_FALSE(manager.current());
}

TEST_F(ToastManagerTest, ToastRaisedWhileLeavingCancelsTheClearing)
{
    manager.success(QStringLiteral("Copied"), 1.0);
    // Copied left at 1.0 s, and its clearing would fall at 1.3 s. Pinned arrives at 1.1 s,
    // presents at once, leaves at 2.1 s and is cleared by 2.4 s.
    time.advanceSeconds(1.1);
    ASSERT_FALSE(manager.isPresented());
    manager.success(QStringLiteral("Pinned"), 1.0);
    EXPECT_TRUE(manager.isPresented());
    time.advanceSeconds(0.5); // past the first toast's clearing
    EXPECT_EQ(currentMessage(), QStringLiteral("Pinned"));
    time.advanceSeconds(0.5);
    EXPECT_FALSE(manager.isPresented());
    time.advanceSeconds(0.3);
    EXPECT_FALSE(manager.current());
}

TEST_F(ToastManagerTest, NonPositiveOrNaNDurationStaysUntilReplaced)
{
    // Zero, negative and NaN durations all mean no automatic dismissal. Each pass replaces the
    // toast left by the pass before.
    for (double duration : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        manager.success(QStringLiteral("stays"), duration);
        time.advanceSeconds(3600);
        EXPECT_TRUE(manager.isPresented());
        EXPECT_EQ(currentMessage(), QStringLiteral("stays"));
    }
    // Cancelling clears the toast at once, without the 0.3 s leaving phase.
    manager.cancelAllPendingWork();
    EXPECT_FALSE(manager.current());
    EXPECT_FALSE(manager.isPresented());
}

TEST_F(ToastManagerTest, LoadingToastIsDebouncedAndShownAtLeastItsMinimum)
{
    // Ends within the debounce: no loading toast, the outcome at once.
    manager.loading(QStringLiteral("Working"));
    time.advanceSeconds(0.2);
    EXPECT_FALSE(manager.current());
    // Completing inside the debounce means the loading toast never appears. The outcome shows at
    // once in success style, and its 2.5 s duration runs from this call.
    manager.completeLoading(QStringLiteral("Done"), 2.5, false);
    EXPECT_EQ(currentMessage(), QStringLiteral("Done"));
    EXPECT_EQ(manager.current()->style, ToastStyle::success);
    time.advanceSeconds(1.0);
    EXPECT_EQ(currentMessage(), QStringLiteral("Done"));

    // Ends 0.1 s after the loading toast appeared: the outcome waits 0.5 s more.
    manager.cancelAllPendingWork();
    manager.loading(QStringLiteral("Working"));
    time.advanceSeconds(0.5);
    ASSERT_EQ(manager.current()->style, ToastStyle::loading);
    time.advanceSeconds(0.1);
    manager.failLoading(QStringLiteral("Failed"), 2.5);
    // The loading toast appeared at 0.5 s and the failure came at 0.6 s. The error waits until 1.1
    // s, which keeps the loading toast up for 0.6 s in total.
    time.advanceSeconds(0.49);
    EXPECT_EQ(manager.current()->style, ToastStyle::loading);
    time.advanceSeconds(0.01);
    EXPECT_EQ(currentMessage(), QStringLiteral("Failed"));
    EXPECT_EQ(manager.current()->style, ToastStyle::error);
}

TEST_F(ToastManagerTest, LoadingCallsWithoutALoadingToastDoNothing)
{
    // With no loading toast, completeLoading and dismiss leave nothing behind.
    manager.completeLoading(QStringLiteral("Done"), 2.5, false);
    EXPECT_FALSE(manager.current());
    manager.dismiss();
    EXPECT_FALSE(manager.current());

    manager.success(QStringLiteral("Copied"), 2.5);
    const QUuid id = manager.current()->id;
    // updateLoading only touches a loading toast; the success toast keeps its id.
    manager.updateLoading(QStringLiteral("Other"));
    EXPECT_EQ(manager.current()->id, id);

    manager.loading(QStringLiteral("Working"));
    time.advanceSeconds(0.5);
    // Once the loading toast is showing, an update changes its message in place and keeps the
    // loading style.
    manager.updateLoading(QStringLiteral("Still working"));
    EXPECT_EQ(currentMessage(), QStringLiteral("Still working"));
    EXPECT_EQ(manager.current()->style, ToastStyle::loading);
}

TEST_F(ToastManagerTest, DismissLeavesThenClears)
{
    // A zero duration would never leave on its own, so dismiss is what starts the leave and the
    // clearing 0.3 s later.
    manager.success(QStringLiteral("Copied"), 0);
    manager.dismiss();
    EXPECT_FALSE(manager.isPresented());
    EXPECT_TRUE(manager.current());
    time.advanceSeconds(0.3);
    EXPECT_FALSE(manager.current());
}

TEST(ToastDataTest, EachRecordHasItsOwnIdentityAndStyleSymbol)
{
    const ToastData a(QStringLiteral("Copied"), ToastStyle::success, 2.5, false);
    const ToastData b(QStringLiteral("Copied"), ToastStyle::success, 2.5, false);
    // Records with identical fields still compare unequal, so equality follows each record's own
    // identity. The loading style has no symbol.
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a);
    EXPECT_EQ(toastSystemImageName(ToastStyle::success), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(toastSystemImageName(ToastStyle::error),
              QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_FALSE(toastSystemImageName(ToastStyle::loading));
}

TEST_F(ToastManagerTest, TheSwitchWrittenFromOutsideTakesEffectAtOnce)
{
    int announced = 0;
    // Counts isEnabledChanged signals, so the test can check that only real changes are announced.
    QObject::connect(&manager, &ToastManager::isEnabledChanged, [&](bool) { ++announced; });
    const int writes = defaults.writeCount();
    // An outside write is applied at once and announced exactly once.
    defaults.simulateOutsideWrite(ToastManager::enabledKey, QJsonValue(false));
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_EQ(announced, 1);
    manager.success(QStringLiteral("Copied"), 2.5);
    EXPECT_FALSE(manager.current());

    defaults.simulateOutsideWrite(ToastManager::enabledKey, QJsonValue(true));
    EXPECT_TRUE(manager.isEnabled());
    manager.success(QStringLiteral("Copied"), 2.5);
    EXPECT_EQ(currentMessage(), QStringLiteral("Copied"));
    // Another type reads as the default the manager was made with (on here); a reload that
    // changes nothing announces nothing.
    defaults.simulateOutsideWrite(ToastManager::enabledKey, QJsonValue(QStringLiteral("no")));
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(defaults.writeCount(), writes); // following writes nothing back
}

TEST(ToastOutsideChangeTest, AWriteToThePreferencesFileReachesARunningManager)
{
    QTemporaryDir folder;
    // The file sits in a temporary folder that is removed when the test ends.
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    JsonFileDefaultsStore program(path);
    test::FakeTime time;
    // The default is off only while the manager is built, so it starts disabled. It is set back at
    // once so other tests are unaffected.
    ToastManager::defaultIsEnabled = false;
    ToastManager manager(program, time, time);
    ToastManager::defaultIsEnabled = true;
    ASSERT_FALSE(manager.isEnabled());
    {
        // What tolvi-defaults write Toaster.isEnabled -bool true does, from another process.
        JsonFileDefaultsStore tool(path);
        tool.setBool(ToastManager::enabledKey, true);
        // Flushing puts the value in the file before the store is destroyed at the end of the
        // block.
        ASSERT_TRUE(tool.flush());
    }
    // The change arrives only through the file, not in this process. qWaitFor keeps processing
    // events for up to 5 s while the running manager picks it up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.isEnabled(); }, 5000));
}

} // namespace
} // namespace tolvi
