#include "support/ProgramUnderTest.h"

#include <QTest>

#include <csignal>
#include <gtest/gtest.h>

namespace tolvi {
namespace {

TEST(ProgramLifecycleTest, TerminationSignalsEndTheProgramCleanly)
{
    for (int signal : {SIGTERM, SIGINT}) {
        test::ProgramUnderTest program;
        program.start();
        // Started means the defaults were written: the first launch records its exclusions.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !program.defaults({QStringLiteral("read"),
                                          QStringLiteral("tolvi.settings.hasAppliedDefaultExcludedApps")})
                            .isEmpty();
            },
            10000));
        ASSERT_TRUE(program.stop(signal)) << "signal " << signal;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.standardError().toStdString();
    }
}

} // namespace
} // namespace tolvi
