// How the real program answers its command line and keeps to one running instance.

#include "support/FileSystemSnapshot.h"
#include "support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tolvi {
namespace {

const QString startedLine = QStringLiteral("retention sweep: remaining=");

TEST(ProgramLaunchTest, HelpAndVersionAnswerAndEndWithoutStarting)
{
    struct Case
    {
        QString argument;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("--help"), QStringLiteral("Usage: tolvi [--demo-data]")},
        {QStringLiteral("-h"), QStringLiteral("--demo-data")},
        {QStringLiteral("--version"), QStringLiteral("Tolvi 1.0.0\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        test::ProgramUnderTest program;
        // Without a display the program could not start: these must not need one.
        program.environment().remove(QStringLiteral("DISPLAY"));
        program.environment().remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.start({c.argument});
        ASSERT_TRUE(program.waitForExit(5000));
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(program.standardOutput().contains(c.expected))
            << program.standardOutput().toStdString();
        EXPECT_EQ(program.standardError(), QString());
        EXPECT_TRUE(
            QDir(program.home().configHome()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries));
        EXPECT_TRUE(
            QDir(program.home().dataHome()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries));
    }
}

// An argument the program does not know is refused with the usage on standard error and
// exit status 2, before anything is read or written; Qt's own options and their values are
// left to Qt.
TEST(ProgramLaunchTest, UnknownArgumentsAreRefusedWithTheUsage)
{
    struct Case
    {
        QStringList arguments;
        int status;
        QString output;
        QString error;
    };
    const Case cases[] = {
        {{"--demo"}, 2, {}, "tolvi: unknown option '--demo'"},
        {{"--demo-data=yes"}, 2, {}, "tolvi: unknown option '--demo-data=yes'"},
        {{"history.sqlite"}, 2, {}, "tolvi: unexpected argument 'history.sqlite'"},
        {{"-platform", "offscreen", "--version"}, 0, "Tolvi 1.0.0\n", {}},
        {{"--style=Fusion", "-reverse", "--help"}, 0, "Usage: tolvi", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        test::ProgramUnderTest program;
        program.environment().remove(QStringLiteral("DISPLAY"));
        program.environment().remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.start(c.arguments);
        ASSERT_TRUE(program.waitForExit(5000));
        EXPECT_EQ(program.exitCode(), c.status);
        if (c.error.isEmpty()) {
            EXPECT_EQ(program.standardError(), QString());
        } else {
            EXPECT_TRUE(program.standardError().startsWith(c.error))
                << program.standardError().toStdString();
            EXPECT_TRUE(program.standardError().contains(QStringLiteral("Usage: tolvi")));
            EXPECT_EQ(program.standardOutput(), QString());
        }
        if (!c.output.isEmpty()) {
            EXPECT_TRUE(program.standardOutput().contains(c.output));
        }
        EXPECT_TRUE(
            QDir(program.home().dataHome()).isEmpty(QDir::NoDotAndDotDot | QDir::AllEntries));
    }
}

TEST(ProgramLaunchTest, ASecondStartLeavesTheRunningInstanceAndItsDataAlone)
{
    test::ProgramUnderTest first;
    first.logEverything();
    first.start({QStringLiteral("--demo-data")});
    ASSERT_TRUE(first.waitForOutput(startedLine, 15000)) << first.standardError().toStdString();
    const QString demoDatabase =
        first.home().runtimeDir() + QStringLiteral("/tolvi-demo/tolvi.sqlite");
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(demoDatabase).constData(), &before), 0);

    // The second start shares the home, so it would reset the same demonstration folder.
    test::ProgramUnderTest second;
    second.environment() = first.environment();
    second.start({QStringLiteral("--demo-data")});
    ASSERT_TRUE(second.waitForExit(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.standardError().contains(QStringLiteral("Tolvi is already running")))
        << second.standardError().toStdString();
    EXPECT_FALSE(second.standardOutput().contains(startedLine));

    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(demoDatabase).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(first.waitForExit(0));

    // An instance that crashed leaves nothing that stops the next start.
    ASSERT_TRUE(first.stop(SIGKILL));
    test::ProgramUnderTest third;
    third.environment() = first.environment();
    third.start();
    EXPECT_TRUE(third.waitForOutput(startedLine, 15000)) << third.standardError().toStdString();
    third.stop(SIGTERM);
}

// Another history on the same display (same runtime folder) is refused for the display's
// shortcuts, before its data folder, its lock or anything else of its home is made.
TEST(ProgramLaunchTest, AStartRefusedForTheDisplayMakesNothing)
{
    test::ProgramUnderTest first;
    first.logEverything();
    first.start();
    ASSERT_TRUE(first.waitForOutput(startedLine, 15000)) << first.standardError().toStdString();

    test::ProgramUnderTest second;
    second.environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), first.home().runtimeDir());
    const std::string before = test::fileSystemSnapshot(second.home().path());
    second.start();
    ASSERT_TRUE(second.waitForExit(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.standardError().contains(QStringLiteral("Tolvi is already running")))
        << second.standardError().toStdString();
    EXPECT_EQ(test::fileSystemSnapshot(second.home().path()), before);
    EXPECT_FALSE(QFile::exists(second.home().dataHome() + QStringLiteral("/Tolvi")));
    first.stop(SIGTERM);
}

TEST(ProgramLaunchTest, ARuntimeFolderOpenToOthersStillAllowsOneInstance)
{
    test::ProgramUnderTest first;
    first.logEverything();
    ::chmod(QFile::encodeName(first.home().runtimeDir()).constData(), 0755);
    // The private folder that stands in for it goes into a temporary folder of this test.
    QTemporaryDir temp;
    first.environment().insert(QStringLiteral("TMPDIR"), temp.path());
    first.start();
    ASSERT_TRUE(first.waitForOutput(startedLine, 15000)) << first.standardError().toStdString();

    test::ProgramUnderTest second;
    second.environment() = first.environment();
    second.start();
    ASSERT_TRUE(second.waitForExit(10000));
    EXPECT_TRUE(second.standardError().contains(QStringLiteral("Tolvi is already running")))
        << second.standardError().toStdString();
    first.stop(SIGTERM);
}

} // namespace
} // namespace tolvi
