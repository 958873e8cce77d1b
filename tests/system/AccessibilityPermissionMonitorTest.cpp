#include "system/AccessibilityPermissionMonitor.h"

#include "support/FakeTime.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace tolvi {
namespace {

using test::FakeTime;

// A trust check that answers from a script, one answer per call.
struct ScriptedTrust
{
    std::deque<bool> answers;
    int calls = 0;
    bool operator()()
    {
        ++calls;
        if (answers.empty()) {
            ADD_FAILURE() << "trust checked more often than scripted";
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

struct CheckStep
{
    bool granted;         // what the check finds
    int expectedCount;    // stableGrantedCheckCount afterwards
    double expectedDelay; // delay it schedules
};

// The rhythm of a long run: 30 s while freshly granted, 120 s from the fifth stable check,
// back to 3 s on losing access, and a fresh count when access comes back.
TEST(AccessibilityPermissionMonitor, SchedulesEachCheckByTheTrustHistory)
{
    const std::vector<CheckStep> steps = {
        {true, 1, 30}, {true, 2, 30}, {true, 3, 30}, {true, 4, 30}, {true, 5, 120}, {true, 6, 120},
        {false, 0, 3}, {false, 0, 3}, {true, 0, 30}, {true, 1, 30}, {false, 0, 3},
    };
    FakeTime time;
    auto trust = std::make_shared<ScriptedTrust>();
    trust->answers.push_back(true); // at construction
    for (const CheckStep &step : steps)
        trust->answers.push_back(step.granted);

    AccessibilityPermissionMonitor monitor([trust] { return (*trust)(); }, true, time);
    ASSERT_TRUE(monitor.isGranted());
    ASSERT_EQ(monitor.lastScheduledInterval(), 30.0);
    EXPECT_EQ(monitor.stableGrantedCheckCount(), 0);

    std::vector<bool> published;
    monitor.subscribeIsGranted(&monitor, [&](bool granted) { published.push_back(granted); });
    ASSERT_EQ(published, std::vector<bool>{true}); // the current value at once

    const QDateTime start = time.now();
    double expectedAt = 30;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "check " << i + 1 << " at " << expectedAt << " s");
        const double delay = *monitor.lastScheduledInterval();
        // Nothing happens a moment before the check is due...
        time.advanceSeconds(delay - 0.001);
        ASSERT_EQ(trust->calls, int(i) + 1);
        // ...and exactly one check when it is.
        time.advanceSeconds(0.001);
        ASSERT_EQ(trust->calls, int(i) + 2);
        EXPECT_EQ(start.msecsTo(time.now()), qint64(expectedAt * 1000));
        EXPECT_EQ(monitor.isGranted(), steps[i].granted);
        EXPECT_EQ(monitor.stableGrantedCheckCount(), steps[i].expectedCount);
        EXPECT_EQ(monitor.lastScheduledInterval(), steps[i].expectedDelay);
        EXPECT_EQ(time.pendingCount(), 1);
        expectedAt += steps[i].expectedDelay;
    }
    // Every check publishes, changed or not.
    EXPECT_EQ(published.size(), steps.size() + 1);
}

TEST(AccessibilityPermissionMonitor, DeniedAtConstructionChecksAgainAfterThreeSeconds)
{
    FakeTime time;
    auto trust = std::make_shared<ScriptedTrust>(ScriptedTrust{{false, false}});
    AccessibilityPermissionMonitor monitor([trust] { return (*trust)(); }, true, time);
    EXPECT_FALSE(monitor.isGranted());
    EXPECT_EQ(monitor.lastScheduledInterval(), 3.0);
    time.advanceSeconds(2.999);
    EXPECT_EQ(trust->calls, 1);
    time.advanceSeconds(0.001);
    EXPECT_EQ(trust->calls, 2);
    EXPECT_EQ(monitor.lastScheduledInterval(), 3.0);
}

TEST(AccessibilityPermissionMonitor, RecheckNowChecksAtOnceAndReplacesThePendingCheck)
{
    FakeTime time;
    auto trust = std::make_shared<ScriptedTrust>(ScriptedTrust{{true, true, true}});
    AccessibilityPermissionMonitor monitor([trust] { return (*trust)(); }, true, time);
    time.advanceSeconds(10);
    monitor.recheckNow();
    EXPECT_EQ(trust->calls, 2);
    EXPECT_EQ(monitor.stableGrantedCheckCount(), 1);
    EXPECT_EQ(time.pendingCount(), 1);
    // The cancelled check (due at 30 s) never runs; the fresh one comes 30 s after the recheck.
    time.advanceSeconds(29.999);
    EXPECT_EQ(trust->calls, 2);
    time.advanceSeconds(0.001);
    EXPECT_EQ(trust->calls, 3);
}

TEST(AccessibilityPermissionMonitor, WithoutPollingChecksOnlyWhenAsked)
{
    FakeTime time;
    auto trust = std::make_shared<ScriptedTrust>(ScriptedTrust{{false, true}});
    AccessibilityPermissionMonitor monitor([trust] { return (*trust)(); }, false, time);
    EXPECT_EQ(time.pendingCount(), 0);
    EXPECT_FALSE(monitor.lastScheduledInterval().has_value());
    time.advanceSeconds(3600);
    EXPECT_EQ(trust->calls, 1);

    monitor.recheckNow();
    EXPECT_TRUE(monitor.isGranted());
    EXPECT_EQ(monitor.stableGrantedCheckCount(), 0);
    EXPECT_EQ(monitor.lastScheduledInterval(), 30.0);
}

TEST(AccessibilityPermissionMonitor, AReleasedMonitorChecksNoMore)
{
    FakeTime time;
    auto trust = std::make_shared<ScriptedTrust>(ScriptedTrust{{false}});
    {
        AccessibilityPermissionMonitor monitor([trust] { return (*trust)(); }, true, time);
    }
    time.advanceSeconds(60);
    EXPECT_EQ(trust->calls, 1);
}

} // namespace
} // namespace tolvi
