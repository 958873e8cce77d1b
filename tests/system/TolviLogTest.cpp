/*
 * Checks that the logbook only builds and prints messages that its settings let through. With the
 * logbook off, the message closures are never called. With it on, a category named in
 * Logbook.disabledCategories silences only that category's lines. Each test writes to the
 * process-wide standard defaults store, and TearDown removes those keys afterwards.
 */
#include "system/TolviLog.h"
#include "platform/DefaultsStore.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// The shared logbook reads the process's defaults, which the test main points at a
// private folder.
class TolviLogTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The store is shared by the whole process, so the keys are removed rather than reset.
        // Later tests then read the store's own defaults, not whatever the last test left behind.
        auto &defaults = DefaultsStore::standard();
        defaults.removeObject(QStringLiteral("Logbook.isEnabled"));
        defaults.removeObject(QStringLiteral("Logbook.minimumLevel"));
        defaults.removeObject(QStringLiteral("Logbook.disabledCategories"));
    }
};

TEST_F(TolviLogTest, DisabledLogbookNeverEvaluatesTheMessage)
{
    // Counts calls to the message closures. Any nonzero count means a message was built even
    // though Logbook.isEnabled was never written and the logbook stayed off.
    int evaluations = 0;
    TolviLog::warning(
        [&] {
            ++evaluations;
            return QStringLiteral("w");
        },
        QStringLiteral("HistoryRetention"), LogCategories::retention);
    TolviLog::error(
        [&] {
            ++evaluations;
            return QStringLiteral("e");
        },
        QStringLiteral("AppDelegate"), LogCategories::appLifecycle);
    EXPECT_EQ(evaluations, 0);
}

TEST_F(TolviLogTest, DisabledRetentionCategoryDropsTheSweepButNotTheStorage)
{
    auto &defaults = DefaultsStore::standard();
    defaults.setBool(QStringLiteral("Logbook.isEnabled"), true);
    defaults.setStringArray(QStringLiteral("Logbook.disabledCategories"),
                            {QStringLiteral("retention")});
    // Captures stdout so the test can search the printed lines. A printed line has the form
    // "[source] [category] message", as the second expectation spells out.
    testing::internal::CaptureStdout();
    TolviLog::warning(QStringLiteral("sweep warning"), QStringLiteral("HistoryRetention"),
                      LogCategories::retention);
    TolviLog::warning(QStringLiteral("storage warning"), QStringLiteral("ImageStorage"),
                      LogCategories::clipboardStorage);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("sweep warning"), std::string::npos);
    EXPECT_NE(out.find("[ImageStorage] [clipboardStorage] storage warning"), std::string::npos);
}

} // namespace
} // namespace tolvi
