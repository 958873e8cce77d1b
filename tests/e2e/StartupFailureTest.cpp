#include "support/ProgramUnderTest.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

TEST(StartupFailureTest, AnUnopenableHistoryEndsTheProgramWithItsReason)
{
    test::ProgramUnderTest program;
    // A plain file where the data folder belongs: the database cannot be made.
    QFile blocker(program.home().dataHome() + QStringLiteral("/Tolvi"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    program.start();
    ASSERT_TRUE(program.waitForExit(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.standardError().contains(QStringLiteral("Failed to start: ")))
        << program.standardError().toStdString();
}

} // namespace
} // namespace tolvi
