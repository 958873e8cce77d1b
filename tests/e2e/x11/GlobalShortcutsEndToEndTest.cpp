// The real program's global shortcuts: what a start stores, the panel shortcut's log line
// once per press, and a cleared panel shortcut that stays cleared. Quick paste under a
// stored modifier set is pressed in the capture tests, which have a window to paste into.

#include "support/ProgramUnderTest.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <gtest/gtest.h>

namespace tolvi {
namespace {

const QString firedLine = QStringLiteral("[AppDelegate] [shortcuts] Global hotkey fired");

class GlobalShortcutsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override { program.logEverything(); }
    void TearDown() override { program.stop(SIGTERM); }

    void write(const QString &key, const QString &type, const QString &value)
    {
        program.defaults({QStringLiteral("write"), key, type, value});
    }
    QString read(const QString &key) const
    {
        return program.defaults({QStringLiteral("read"), key}).trimmed();
    }
    // Start-up has bound the shortcuts once the first retention sweep has run.
    void startProgram()
    {
        program.start();
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("retention sweep: remaining="), 15000))
            << program.standardError().toStdString();
    }
    static void key(const QString &chord)
    {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), chord});
    }
    int firedCount() { return program.standardOutput().count(firedLine); }

    test::ProgramUnderTest program;
};

TEST_F(GlobalShortcutsEndToEndTest, FreshStartStoresTheShortcutsAndLogsEachPanelPressOnce)
{
    startProgram();
    // Start-up's preference writes reach the file together, at the end of its first turn of
    // the event loop.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return read("Chordkit_togglePanel") == R"({"carbonKeyCode":9,"carbonModifiers":768})";
        },
        5000))
        << read("Chordkit_togglePanel").toStdString();
    EXPECT_EQ(read("Chordkit_pasteItem5"), R"({"carbonKeyCode":23,"carbonModifiers":256})");

    key(QStringLiteral("shift+super+v"));
    ASSERT_TRUE(program.waitForOutput(firedLine, 5000));
    QTest::qWait(300);
    EXPECT_EQ(firedCount(), 1);
    key(QStringLiteral("shift+super+v"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return firedCount() == 2; }, 5000));
}

TEST_F(GlobalShortcutsEndToEndTest, ClearedPanelShortcutStaysClearedAndSilent)
{
    write("Chordkit_togglePanel", "-bool", "false");
    startProgram();
    EXPECT_EQ(read("Chordkit_togglePanel"), QStringLiteral("false"));
    key(QStringLiteral("shift+super+v"));
    QTest::qWait(500);
    EXPECT_EQ(firedCount(), 0);
}

} // namespace
} // namespace tolvi
