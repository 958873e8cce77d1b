#include "support/ProgramUnderTest.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <gtest/gtest.h>

namespace tolvi {
namespace {

// A hang-up (the terminal the program was started from closed, the session ended) is an
// ordinary end too, except under nohup, which asks for the program to outlive it.
TEST(ProgramLifecycleTest, TerminationSignalsEndTheProgramCleanly)
{
    struct Case
    {
        int signal;
        bool underNohup;
    };
    for (const Case c :
         {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false}, Case{SIGHUP, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "signal " << c.signal << (c.underNohup ? " under nohup" : ""));
        test::ProgramUnderTest program;
        program.ignoreHangUp(c.underNohup);
        program.start();
        // Started means the defaults were written: the first launch records its exclusions.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !program
                            .defaults(
                                {QStringLiteral("read"),
                                 QStringLiteral("tolvi.settings.hasAppliedDefaultExcludedApps")})
                            .isEmpty();
            },
            10000));
        if (c.underNohup) {
            ::kill(pid_t(program.processId()), c.signal);
            EXPECT_FALSE(program.waitForExit(1000));
            ASSERT_TRUE(program.stop(SIGTERM));
        } else {
            ASSERT_TRUE(program.stop(c.signal));
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.standardError().toStdString();
        // Closed cleanly: the history's write-ahead log went back into it.
        EXPECT_FALSE(
            QFileInfo(program.home().dataHome() + QStringLiteral("/Tolvi/tolvi.sqlite-wal"))
                .size() > 0);
    }
}

TEST(ProgramLifecycleTest, LogsReachStandardOutputOnlyWhenTheLogbookIsEnabled)
{
    // The same start with every level let through: only the logbook switch stays off.
    test::ProgramUnderTest quiet;
    quiet.defaults({QStringLiteral("write"), QStringLiteral("Logbook.minimumLevel"),
                    QStringLiteral("-int"), QStringLiteral("0")});
    quiet.start();
    // The start-up retention sweep, which logs at debug level, has run once the first
    // launch's preference writes have reached the file.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !quiet
                        .defaults({QStringLiteral("read"),
                                   QStringLiteral("tolvi.settings.hasAppliedDefaultExcludedApps")})
                        .isEmpty();
        },
        10000));
    ASSERT_TRUE(quiet.stop(SIGTERM));
    EXPECT_EQ(quiet.standardOutput(), QString());

    test::ProgramUnderTest logging;
    logging.logEverything();
    logging.start();
    ASSERT_TRUE(logging.waitForOutput(QStringLiteral("retention sweep: remaining=0"), 10000))
        << logging.standardOutput().toStdString();
    const QRegularExpression line(
        QStringLiteral("^\U0001F50D \\[\\d{1,2}:\\d\\d:\\d\\d[^\\]]*\\] \\[HistoryRetention\\] "
                       "\\[retention\\] retention sweep: remaining=0 "),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(logging.standardOutput()).hasMatch())
        << logging.standardOutput().toStdString();
    logging.stop(SIGTERM);
}

} // namespace
} // namespace tolvi
