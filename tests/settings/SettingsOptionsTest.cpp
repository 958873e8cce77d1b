/*
 * Tests the pure helpers behind the settings pickers: choosing the option nearest to a stored
 * number, writing translucency as a percent, and flipping one master-key modifier bit. Each test
 * walks a table of cases that includes the extremes of qint64 and double. Each failure is reported
 * with the input that caused it.
 */
#include "settings/SettingsOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolvi {
namespace {

// Used as stored values so that both ends of the integer range are checked against the option
// lists.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

// Pairs a stored setting value with the option text the picker should show for it.
struct PickerCase
{
    qint64 stored;
    const char *shown;
};

TEST(SettingsOptionsTest, HistoryLimitShowsTheNearestOptionAndTheEarlierOnATie)
{
    // 750 lies midway between 500 and 1,000 and shows the earlier 500, while 751 moves on to
    // 1,000. Zero and every negative value show Unlimited, and anything past the last option shows
    // 2,000.
    const PickerCase cases[] = {
        {150, "100 items"},      {25, "50 items"},   {0, "Unlimited"},
        {5000, "2,000 items"},   {200, "200 items"}, {int64Max, "2,000 items"},
        {int64Min, "Unlimited"}, {-1, "Unlimited"},  {751, "1,000 items"},
        {750, "500 items"},
    };
    for (const PickerCase &c : cases) {
        const int index = nearestOptionIndex(c.stored, historyLimitOptions);
        EXPECT_EQ(historyLimitOptions[size_t(index)].text(), QString::fromUtf8(c.shown))
            << c.stored;
    }
}

TEST(SettingsOptionsTest, RetentionShowsTheNearestOptionAndTheEarlierOnATie)
{
    // 135 sits on the tie between 3 and 6 months and takes the earlier one, and 136 is the first
    // value past it. Zero and negatives show Forever.
    const PickerCase cases[] = {
        {4, "1 day"},      {60, "1 month"},      {-3, "Forever"},       {400, "1 year"},
        {0, "Forever"},    {int64Max, "1 year"}, {int64Min, "Forever"}, {1, "1 day"},
        {135, "3 months"}, {136, "6 months"},
    };
    for (const PickerCase &c : cases) {
        const int index = nearestOptionIndex(c.stored, retentionOptions);
        EXPECT_EQ(retentionOptions[size_t(index)].text(), QString::fromUtf8(c.shown)) << c.stored;
    }
}

TEST(SettingsOptionsTest, TranslucencyPercentIsTruncatedAndSurvivesAnyStoredNumber)
{
    // The percent is truncated, not rounded, so 0.999 gives 99% and 0.005 gives 0%. NaN, negatives
    // and infinities still land inside 0% to 100%.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {0.7, "70%"},
        {0.999, "99%"},
        {1, "100%"},
        {0, "0%"},
        {0.005, "0%"},
        {std::nan(""), "0%"},
        {-4, "0%"},
        {1e300, "100%"},
        {std::numeric_limits<double>::infinity(), "100%"},
        {-std::numeric_limits<double>::infinity(), "0%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(translucencyPercentText(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(SettingsOptionsTest, ModifierToggleChangesOnlyTheTappedFlag)
{
    // From the table, Command is bit 1, Option bit 2, Control bit 4 and Shift bit 8. Any other bit
    // is carried through untouched.
    const struct
    {
        int stored;
        int flag;
        bool shownSelected;
        int expected;
    } cases[] = {
        {1, MasterKeyModifiers::shift, false, 9},        // add Shift to Command
        {1, MasterKeyModifiers::command, true, 0},       // the last modifier may go
        {0x31, MasterKeyModifiers::command, true, 0x30}, // unknown bits stay
        {0x30, MasterKeyModifiers::option, false, 0x32},
        {0, MasterKeyModifiers::control, false, 4},
        // Drawn selected but already gone from the store: nothing changes.
        {2, MasterKeyModifiers::command, true, 2},
        // Drawn unselected but already in the store: stays in.
        {3, MasterKeyModifiers::option, false, 3},
        {-1, MasterKeyModifiers::shift, true, ~8},
    };
    // shownSelected chooses the direction: a button drawn selected can only clear its flag and one
    // drawn unselected can only set it. A stale drawing therefore never flips the bit the other
    // way, and the last case clears just bit 8 from all-ones.
    for (const auto &c : cases)
        EXPECT_EQ(toggledModifiers(MasterKeyModifiers(c.stored), c.flag, c.shownSelected).rawValue,
                  c.expected)
            << c.stored << " flag " << c.flag;
}

} // namespace
} // namespace tolvi
