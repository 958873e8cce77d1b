// Without a tray the program still starts and records, and says once that it has no tray.

#include "support/ProgramUnderTest.h"

#include <QTest>

#include <csignal>
#include <gtest/gtest.h>

namespace tolvi {
namespace {

TEST(NoTrayTest, WithoutATrayTheProgramRunsAndSaysSo)
{
    test::ProgramUnderTest program;
    program.logEverything();
    program.start();
    // The monitor is running once the first retention sweep has been logged.
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("retention sweep: remaining="), 10000))
        << program.standardError().toStdString();
    EXPECT_EQ(program.standardError().count("No system tray is available"), 1)
        << program.standardError().toStdString();
    EXPECT_TRUE(program.standardOutput().contains(
        "[MenuBarController] [menuBar] No system tray is available"))
        << program.standardOutput().toStdString();
    ASSERT_TRUE(program.stop(SIGTERM));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
} // namespace tolvi
