#include "support/ProgramUnderTest.h"

#include <QRegularExpression>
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

TEST(ProgramLifecycleTest, LogsReachStandardOutputOnlyWhenTheLogbookIsEnabled)
{
    test::ProgramUnderTest quiet;
    quiet.start();
    // The start-up retention sweep has run once the first launch has stored its flags.
    quiet.waitForExit(1500);
    ASSERT_TRUE(quiet.stop(SIGTERM));
    EXPECT_EQ(quiet.standardOutput(), QString());

    test::ProgramUnderTest logging;
    logging.defaults({QStringLiteral("write"), QStringLiteral("Logbook.isEnabled"),
                      QStringLiteral("-bool"), QStringLiteral("true")});
    logging.defaults({QStringLiteral("write"), QStringLiteral("Logbook.minimumLevel"),
                      QStringLiteral("-int"), QStringLiteral("0")});
    logging.start();
    ASSERT_TRUE(logging.waitForOutput(QStringLiteral("retention sweep: remaining=0"), 10000))
        << logging.standardOutput().toStdString();
    const QRegularExpression line(QStringLiteral(
        "^\U0001F50D \\[\\d{1,2}:\\d\\d:\\d\\d[^\\]]*\\] \\[HistoryRetention\\] "
        "\\[retention\\] retention sweep: remaining=0 "),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(logging.standardOutput()).hasMatch())
        << logging.standardOutput().toStdString();
    logging.stop(SIGTERM);
}

} // namespace
} // namespace tolvi
