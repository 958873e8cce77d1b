// How the tolvi-defaults tool answers a write: what it stores, what it refuses and why, and
// the key it does not know.

#include "support/FileSystemSnapshot.h"
#include "support/ProgramUnderTest.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>
#include <gtest/gtest.h>

namespace tolvi {
namespace {

struct ToolRun
{
    int status = -1;
    QString output;
    QString error;
};

ToolRun runTool(const QStringList &arguments,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TOLVI_DEFAULTS_TOOL), arguments);
    EXPECT_TRUE(process.waitForFinished(10000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(DefaultsToolTest, AWriteStoresAValueOrSaysWhatIsWrongWithIt)
{
    struct Case
    {
        QStringList arguments; // after "write"
        int status;
        QString error;  // the start of standard error; empty for none
        QString stored; // what `read` then gives; empty when nothing may be written
    };
    const QString unknownKey = QStringLiteral("tolvi-defaults: warning: %1 is not a key Tolvi "
                                              "reads\n");
    const Case cases[] = {
        {{"Logbook.isEnabled", "-bool", "yes"}, 0, {}, "true"},
        {{"tolvi.settings.maxHistoryCount", "-int", "-3"}, 0, {}, "-3"},
        {{"tolvi.settings.vibrancyTranslucency", "-float", "0.5"}, 0, {}, "0.5"},
        {{"tolvi.settings.excludedAppBundleIDs", "-array", "a", "b"}, 0, {}, "[\"a\",\"b\"]"},
        {{"Chordkit_pasteItem9", "-bool", "false"}, 0, {}, "false"},
        // A misspelt key is written all the same, and named.
        {{"Logbook.isEnbled", "-bool", "true"}, 0, unknownKey.arg("Logbook.isEnbled"), "true"},
        {{"maxHistoryCount", "-int", "5"}, 0, unknownKey.arg("maxHistoryCount"), "5"},
        // A value the type cannot hold is refused, naming what was wrong.
        {{"tolvi.settings.maxHistoryCount", "-int", "abc"},
         2,
         "tolvi-defaults: abc is not a whole number\n",
         {}},
        {{"tolvi.settings.maxHistoryCount", "-int", "1.5"},
         2,
         "tolvi-defaults: 1.5 is not a whole number\n",
         {}},
        {{"tolvi.settings.vibrancyTranslucency", "-float", "x"},
         2,
         "tolvi-defaults: x is not a number\n",
         {}},
        {{"tolvi.settings.vibrancyTranslucency", "-float", "inf"},
         2,
         "tolvi-defaults: inf is not a number\n",
         {}},
        {{"Logbook.isEnabled", "-bool", "maybe"},
         2,
         "tolvi-defaults: maybe is not a boolean (true, false, yes, no, 1 or 0)\n",
         {}},
        {{"Logbook.isEnabled", "-integer", "5"},
         2,
         "tolvi-defaults: unknown type -integer (use -bool, -int, -float, -string or -array)\n",
         {}},
        {{"Logbook.minimumLevel", "-int", "1", "2"},
         2,
         "tolvi-defaults: -int takes one value\n",
         {}},
        {{"Logbook.minimumLevel", "-int"}, 2, "tolvi-defaults: -int takes one value\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        test::PrivateHome home;
        // A file already there, which a refused write must leave exactly as it was.
        ASSERT_EQ(runTool({"write", "Toaster.isEnabled", "-bool", "true"}).status, 0);
        const std::string before = test::fileSystemSnapshot(home.configHome());

        const ToolRun run = runTool(QStringList{QStringLiteral("write")} + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.error, c.error);
        if (c.stored.isEmpty()) {
            EXPECT_EQ(test::fileSystemSnapshot(home.configHome()), before);
        } else {
            EXPECT_EQ(runTool({"read", c.arguments.first()}).output, c.stored);
        }
    }
}

// The keys the program itself writes on a first start are keys it reads: the tool takes each
// without a warning.
TEST(DefaultsToolTest, TheKeysAFirstStartWritesAreKnown)
{
    test::ProgramUnderTest program;
    program.logEverything();
    ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
    ASSERT_TRUE(program.stop(SIGTERM));
    QFile file(program.home().configHome() + QStringLiteral("/Tolvi/defaults.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    ASSERT_FALSE(written.isEmpty());
    for (auto it = written.begin(); it != written.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const ToolRun run =
            runTool({QStringLiteral("write"), it.key(), QStringLiteral("-string"), {}},
                    program.environment());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.error, QString());
    }
}

} // namespace
} // namespace tolvi
