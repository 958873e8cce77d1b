/*
 * Checks the Logbook's switches, level threshold, category filtering, ring buffer and query
 * filters. The fixture gives it an in-memory defaults store and a notification bus, and a print
 * sink that collects every printed line. Each test changes stored defaults and then queries the
 * logbook without rebuilding it, so the logbook reads its settings from the store at call time.
 * Printed lines carry local clock time, while lines kept in the ring carry ISO UTC timestamps.
 */
#include "logbook/Logbook.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/NotificationBus.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

class LogbookTest : public ::testing::Test
{
protected:
    InMemoryDefaultsStore defaults;
    NotificationBus bus;
    QStringList printed;
    // Every key the tests set begins with "Logbook", and the ring test shows that 500 is how many
    // lines are kept.
    Logbook logbook{defaults, QStringLiteral("Logbook"), 500, bus,
                    [this](const QString &line) { printed.append(line); }};

    // A stored minimum level of 0 reads as debug, so after this call every level is both printed
    // and kept.
    void enableAll()
    {
        defaults.setBool(QStringLiteral("Logbook.isEnabled"), true);
        defaults.setInteger(QStringLiteral("Logbook.minimumLevel"), 0);
    }
    QStringList everything(int limit = 1000) const
    {
        // Debug is the lowest level and every filter is absent. The default limit of 1000 is above
        // the ring's 500, so the whole ring comes back.
        return logbook.recentLogs(LogLevel::debug, std::nullopt, std::nullopt, std::nullopt, limit);
    }
};

// With nothing stored the logbook is off, so no message closure runs. Messages are built lazily
// and only for lines that will be logged.
TEST_F(LogbookTest, FreshInstallationPrintsAndKeepsNothingAndNeverEvaluatesMessages)
{
    int evaluations = 0;
    for (LogLevel level : allLogLevels)
        logbook.log(
            [&] {
                ++evaluations;
                return QStringLiteral("x");
            },
            level, QStringLiteral("S"), LogCategory::general);
    EXPECT_EQ(evaluations, 0);
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(everything().isEmpty());
}

// Only an integer within the level range counts. Anything else reads as warning, and the levels
// number from 0 for debug to 3 for error.
TEST_F(LogbookTest, MinimumLevelFallsBackToWarningWhenAbsentOrUnusable)
{
    struct Case
    {
        const char *name;
        std::optional<QJsonValue> stored;
        LogLevel expected;
    };
    const Case cases[] = {
        {"absent", std::nullopt, LogLevel::warning},
        {"out of range", QJsonValue(7), LogLevel::warning},
        {"negative", QJsonValue(-1), LogLevel::warning},
        {"a string", QJsonValue(QStringLiteral("0")), LogLevel::warning},
        {"a fraction", QJsonValue(0.5), LogLevel::warning},
        {"zero", QJsonValue(0), LogLevel::debug},
        {"three", QJsonValue(3), LogLevel::error},
    };
    for (const Case &c : cases) {
        // Every case rewrites or removes the same key, so the previous case leaves nothing behind.
        if (c.stored)
            defaults.setObject(QStringLiteral("Logbook.minimumLevel"), *c.stored);
        else
            defaults.removeObject(QStringLiteral("Logbook.minimumLevel"));
        EXPECT_EQ(logbook.minimumLevel(), c.expected) << c.name;
    }
}

TEST_F(LogbookTest, EnabledWithDefaultsKeepsWarningsAndErrorsOnly)
{
    // Only the switch is set, so the threshold falls back to warning and debug and info are
    // neither printed nor kept.
    defaults.setBool(QStringLiteral("Logbook.isEnabled"), true);
    logbook.debug(QStringLiteral("d"), QStringLiteral("S"), LogCategory::general);
    logbook.info(QStringLiteral("i"), QStringLiteral("S"), LogCategory::general);
    logbook.warning(QStringLiteral("w"), QStringLiteral("S"), LogCategory::general);
    logbook.error(QStringLiteral("e"), QStringLiteral("S"), LogCategory::general);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[0].endsWith(QStringLiteral("] [S] [general] w")));
    // The error line opens with its level symbol and then the bracketed time.
    EXPECT_TRUE(printed[1].startsWith(QStringLiteral("\u274C [")));
    EXPECT_EQ(everything().size(), 2);
}

TEST_F(LogbookTest, PrintedLineHasLevelSymbolLocalTimeServiceCategoryAndMessage)
{
    enableAll();
    logbook.debug(QStringLiteral("Global hotkey fired"), QStringLiteral("AppDelegate"),
                  LogCategory(QStringLiteral("shortcuts")));
    ASSERT_EQ(printed.size(), 1);
    // The hour may take one or two digits, and anything but ']' may follow the seconds, which
    // allows for locale time formats.
    const QRegularExpression form(QStringLiteral(
        "^\U0001F50D \\[\\d{1,2}:\\d\\d:\\d\\d[^\\]]*\\] \\[AppDelegate\\] \\[shortcuts\\] "
        "Global hotkey fired$"));
    EXPECT_TRUE(form.match(printed[0]).hasMatch()) << printed[0].toStdString();
}

TEST_F(LogbookTest, UserDefaultsBooleanReadingEnablesTheLogbook)
{
    // True, 1 and "YES" turn the logbook on. "no", 0 and an array do not.
    const std::pair<QJsonValue, bool> cases[] = {
        {QJsonValue(true), true},
        {QJsonValue(1), true},
        {QJsonValue(QStringLiteral("YES")), true},
        {QJsonValue(QStringLiteral("no")), false},
        {QJsonValue(0), false},
        {QJsonValue(QJsonArray{true}), false},
    };
    for (const auto &[stored, expected] : cases) {
        defaults.setObject(QStringLiteral("Logbook.isEnabled"), stored);
        EXPECT_EQ(logbook.isEnabled(), expected) << stored.toVariant().toString().toStdString();
    }
}

TEST_F(LogbookTest, RingKeepsTheLast500InIsoUtcForm)
{
    enableAll();
    // Writing 501 lines into a ring of 500 drops m1, so the oldest line kept is m2 and the newest
    // is m501.
    for (int i = 1; i <= 501; ++i)
        logbook.debug(QStringLiteral("m%1").arg(i), QStringLiteral("S"), LogCategory::general);
    const QStringList lines = everything();
    ASSERT_EQ(lines.size(), 500);
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("] m2")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("] m501")));
    // Kept lines use an ISO date, milliseconds and a trailing Z, unlike the local time of printed
    // lines.
    const QRegularExpression form(QStringLiteral(
        "^\U0001F50D \\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\\] \\[S\\] "
        "\\[general\\] m\\d+$"));
    for (const QString &line : lines)
        ASSERT_TRUE(form.match(line).hasMatch()) << line.toStdString();
}

TEST_F(LogbookTest, RecentLogsFiltersInOrder)
{
    enableAll();
    const LogCategory retention(QStringLiteral("retention"));
    logbook.debug(QStringLiteral("Sweep started"), QStringLiteral("HistoryRetention"), retention);
    logbook.warning(QStringLiteral("could not trash x.png"), QStringLiteral("ImageStorage"),
                    LogCategory(QStringLiteral("clipboardStorage")));
    for (int i = 0; i < 12; ++i)
        logbook.error(QStringLiteral("failure %1").arg(i), QStringLiteral("AppDelegate"),
                      LogCategory::general);

    // A limit of 0 returns nothing. An empty category set matches no category, while nullopt
    // matches all of them.
    EXPECT_TRUE(
        logbook.recentLogs(LogLevel::debug, std::nullopt, std::nullopt, std::nullopt, 0).isEmpty());
    EXPECT_TRUE(
        logbook.recentLogs(LogLevel::debug, QSet<LogCategory>{}, std::nullopt, std::nullopt, 30)
            .isEmpty());
    // The level works as a minimum. Error gives the 12 failures, and warning adds the one warning
    // for 13.
    const QStringList errors =
        logbook.recentLogs(LogLevel::error, std::nullopt, std::nullopt, std::nullopt, 30);
    ASSERT_EQ(errors.size(), 12);
    EXPECT_TRUE(errors.first().endsWith(QStringLiteral("failure 0")));
    EXPECT_EQ(
        logbook.recentLogs(LogLevel::warning, std::nullopt, std::nullopt, std::nullopt, 30).size(),
        13);
    EXPECT_EQ(logbook
                  .recentLogs(LogLevel::debug, QSet<LogCategory>{retention}, std::nullopt,
                              std::nullopt, 30)
                  .size(),
              1);
    EXPECT_EQ(logbook
                  .recentLogs(LogLevel::debug, std::nullopt, QStringLiteral("ImageStorage"),
                              std::nullopt, 30)
                  .size(),
              1);
    // The service filter needs an exact match, so the prefix "Image" finds nothing.
    EXPECT_EQ(
        logbook.recentLogs(LogLevel::debug, std::nullopt, QStringLiteral("Image"), std::nullopt, 30)
            .size(),
        0);
    // The text filter ignores case and matches any substring, so "SWEEP" finds "Sweep started".
    EXPECT_EQ(
        logbook.recentLogs(LogLevel::debug, std::nullopt, std::nullopt, QStringLiteral("SWEEP"), 30)
            .size(),
        1);
    // The limit keeps the newest lines, still oldest first, so the second of the two is failure
    // 11.
    const QStringList lastTwo =
        logbook.recentLogs(LogLevel::debug, std::nullopt, std::nullopt, std::nullopt, 2);
    ASSERT_EQ(lastTwo.size(), 2);
    EXPECT_TRUE(lastTwo[1].endsWith(QStringLiteral("failure 11")));
}

TEST_F(LogbookTest, DisabledCategoryIsDroppedAtEveryLevelUntilAllAreEnabled)
{
    enableAll();
    int notifications = 0;
    // The subscription lives to the end of the test, and each settings change adds one to the
    // count.
    auto subscription = bus.observe(Logbook::settingsChangedNotification,
                                    [&](const Notification &) { ++notifications; });
    const LogCategory retention(QStringLiteral("retention"));
    // Disabling writes the category name into the stored string array, and it blocks every level,
    // even error.
    logbook.disable(retention);
    EXPECT_EQ(defaults.stringArray(QStringLiteral("Logbook.disabledCategories")),
              QStringList{QStringLiteral("retention")});
    for (LogLevel level : allLogLevels)
        EXPECT_FALSE(logbook.willLog(level, retention));
    EXPECT_TRUE(
        logbook.willLog(LogLevel::warning, LogCategory(QStringLiteral("clipboardStorage"))));

    // Enabling a category that was never disabled still notifies. The total of 3 is one each for
    // disable, enable and enableAllCategories.
    logbook.enable(LogCategory(QStringLiteral("never-disabled")));
    logbook.enableAllCategories();
    EXPECT_TRUE(logbook.willLog(LogLevel::debug, retention));
    EXPECT_EQ(defaults.stringArray(QStringLiteral("Logbook.disabledCategories")), QStringList{});
    EXPECT_EQ(notifications, 3);

    // Both setters notify even when the value is already in place, which brings the count to 5.
    // The error level is stored as the integer 3.
    logbook.setEnabled(true);
    logbook.setMinimumLevel(LogLevel::error);
    EXPECT_EQ(notifications, 5);
    EXPECT_EQ(defaults.integerIfInteger(QStringLiteral("Logbook.minimumLevel")), 3);
}

TEST_F(LogbookTest, OverlongMessageIsCutWithAnEllipsis)
{
    enableAll();
    logbook.error(QString(Logbook::maxMessageLength + 100, QLatin1Char('a')), QStringLiteral("S"),
                  LogCategory::general);
    ASSERT_EQ(printed.size(), 1);
    // The cut keeps the leading characters and ends in an ellipsis. The printed line, prefix
    // included, is still shorter than the message alone, which proves the cut happened.
    EXPECT_TRUE(printed[0].endsWith(QString(10, QLatin1Char('a')) + QStringLiteral("\u2026")));
    EXPECT_LT(printed[0].size(), Logbook::maxMessageLength + 100);
}

} // namespace
} // namespace tolvi
