// The shell of the real program on the test display (openbox with an XEmbed tray): the tray
// icon docks; choosing the second recent item from its menu pastes that item into the window
// that was in front; the first run greets the user until "Get Started"; About opens one
// window however often it is chosen; a toast never takes the focus.

#include "support/HelperProcesses.h"
#include "support/ProgramUnderTest.h"
#include "support/Xdotool.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace tolvi {
namespace {

class ShellEndToEndTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        helpers.stopAll();
        program.stop(SIGTERM);
        xdotool({"key", "Escape"}); // a menu left open by a failed test
    }
    void write(const QString &key, const QString &type, const QString &value)
    {
        program.defaults({QStringLiteral("write"), key, type, value});
    }
    QString read(const QString &key) const
    {
        return program.defaults({QStringLiteral("read"), key}).trimmed();
    }
    void startProgram(bool onboarded = true)
    {
        if (onboarded)
            write("tolvi.settings.hasCompletedOnboarding", "-bool", "true");
        program.logEverything();
        ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
    }
    // The tray icon: the program's visible window inside the tray at the bottom of the screen.
    QString trayIcon()
    {
        QString icon;
        [[maybe_unused]] const bool docked = QTest::qWaitFor(
            [&] {
                for (const QString &window :
                     xdotool({"search", "--onlyvisible", "--classname", "^tolvi$"})
                         .split(u'\n', Qt::SkipEmptyParts)) {
                    const QRect frame = windowGeometry(window);
                    if (frame.width() <= 64 && frame.height() <= 64 && frame.top() > 900)
                        icon = window;
                }
                return !icon.isEmpty();
            },
            10000);
        return icon;
    }
    void openTrayMenu()
    {
        const QString icon = trayIcon();
        ASSERT_FALSE(icon.isEmpty()) << "the tray icon did not dock";
        const QRect frame = windowGeometry(icon);
        const auto shown = [] {
            return xdotool({"search", "--onlyvisible", "--classname", "^tolvi$"})
                .split(u'\n', Qt::SkipEmptyParts);
        };
        const QStringList before = shown();
        const auto menuMapped = [&] {
            const QStringList now = shown();
            return std::any_of(now.begin(), now.end(),
                               [&](const QString &window) { return !before.contains(window); });
        };
        // Keys sent before the menu is mapped and holds the keyboard go to another window, so
        // this waits for it. Under Xvfb with openbox and trayer, a click on the icon right
        // after a window of ours was hidden is now and then not delivered: one more click.
        for (int attempt = 0; attempt < 2; ++attempt) {
            xdotool({"mousemove", QString::number(frame.center().x()),
                     QString::number(frame.center().y()), "click", "1"});
            if (QTest::qWaitFor(menuMapped, 2500))
                break;
        }
        QTest::qWait(200);
    }
    QString pasteTarget(QProcess *&target)
    {
        target = &helpers.start(QStringLiteral(PASTETARGET_BINARY), {"--title", "paste target"});
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return helpers.outputOf(*target).contains("window "); }, 10000));
        QTest::qWait(300);
        const auto match =
            QRegularExpression("window (\\d+)").match(QString::fromUtf8(helpers.outputOf(*target)));
        return match.captured(1);
    }

    test::ProgramUnderTest program;
    test::HelperProcesses helpers;
};

TEST_F(ShellEndToEndTest, TheIconDocksAndItsSecondItemPastesIntoTheWindowInFront)
{
    startProgram();
    test::copy("alpha one");
    test::copy("beta two");
    test::copy("gamma three");
    QProcess *target = nullptr;
    const QString targetWindow = pasteTarget(target);
    // The icon's window is named, for screen readers and trays that list their icons.
    EXPECT_EQ(xdotool({"getwindowname", trayIcon()}), QStringLiteral("Tolvi"));

    openTrayMenu();
    // The menu lists gamma, beta, alpha: the second is "beta two".
    xdotool({"key", "Down", "Down", "Return"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            ::kill(pid_t(target->processId()), SIGUSR1);
            QTest::qWait(100);
            return helpers.outputOf(*target).contains("text: beta two");
        },
        5000))
        << helpers.outputOf(*target).toStdString();
    EXPECT_EQ(xdotool({"getactivewindow"}), targetWindow);
}

// The keys shown in the menu act while it is open and holds the keyboard.
TEST_F(ShellEndToEndTest, TheMenusKeysActWhileItIsOpen)
{
    startProgram();
    test::copy("alpha one");
    test::copy("beta two");
    QProcess *target = nullptr;
    const QString targetWindow = pasteTarget(target);

    // The menu lists beta, alpha: Super+2 is shown beside "alpha one".
    openTrayMenu();
    xdotool({"key", "super+2"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            ::kill(pid_t(target->processId()), SIGUSR1);
            QTest::qWait(100);
            return helpers.outputOf(*target).contains("text: alpha one");
        },
        5000))
        << helpers.outputOf(*target).toStdString();
    EXPECT_EQ(xdotool({"getactivewindow"}), targetWindow);

    openTrayMenu();
    xdotool({"key", "ctrl+comma"});
    EXPECT_TRUE(QTest::qWaitFor([] { return !visibleWindows("Tolvi Settings").isEmpty(); }, 5000));
}

TEST_F(ShellEndToEndTest, FirstRunGreetsUntilGetStarted)
{
    startProgram(false);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return visibleWindows("Welcome to Tolvi").size() == 1; }, 5000));
    const QString window = visibleWindows("Welcome to Tolvi").first();
    xdotool({"windowactivate", "--sync", window});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleWindows("Welcome to Tolvi").isEmpty(); }, 5000));
    EXPECT_NE(read("tolvi.settings.hasCompletedOnboarding"), "1");
    EXPECT_NE(read("tolvi.settings.hasCompletedOnboarding"), "true");

    // The next start greets again; "Get Started" (the wide button at the bottom) records it.
    ASSERT_TRUE(program.stop(SIGTERM));
    startProgram(false);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return visibleWindows("Welcome to Tolvi").size() == 1; }, 5000));
    const QString again = visibleWindows("Welcome to Tolvi").first();
    // 480 x 540: the button spans the width 36 px above the bottom and is 36 px high.
    xdotool({"mousemove", "--window", again, "240", "486", "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleWindows("Welcome to Tolvi").isEmpty(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString value = read("tolvi.settings.hasCompletedOnboarding");
            return value == "1" || value == "true";
        },
        3000));
}

TEST_F(ShellEndToEndTest, AboutTwiceLeavesOneAboutWindow)
{
    startProgram();
    for (int i = 0; i < 2; ++i) {
        openTrayMenu();
        // An empty history: "Clipboard History", then "About Tolvi".
        xdotool({"key", "Down", "Down", "Return"});
        ASSERT_TRUE(QTest::qWaitFor([] { return !visibleWindows("About Tolvi").isEmpty(); }, 5000));
    }
    QTest::qWait(300);
    EXPECT_EQ(visibleWindows("About Tolvi").size(), 1);
}

TEST_F(ShellEndToEndTest, ACopyShowsASmallToastThatLeavesTheFocusAlone)
{
    write("Toaster.isEnabled", "-bool", "true");
    startProgram();
    QProcess *target = nullptr;
    const QString targetWindow = pasteTarget(target);
    QProcess copy;
    copy.start("xclip", {"-selection", "clipboard", "-t", "UTF8_STRING", "-i"});
    copy.write("hello toast");
    copy.closeWriteChannel();
    ASSERT_TRUE(copy.waitForFinished(10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return !visibleWindows("Tolvi Toast").isEmpty(); }, 3000));
    const QRect toast = windowGeometry(visibleWindows("Tolvi Toast").first());
    EXPECT_LT(toast.width(), 600);
    EXPECT_LT(toast.height(), 200);
    EXPECT_EQ(toast.top(), 0);
    EXPECT_EQ(xdotool({"getactivewindow"}), targetWindow);
    // It goes by itself.
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleWindows("Tolvi Toast").isEmpty(); }, 6000));
}

TEST_F(ShellEndToEndTest, SettingsOpensFromTheTrayAtItsSizeAndEscapeOnlyHidesIt)
{
    startProgram();
    const auto openSettings = [&] {
        openTrayMenu();
        // An empty history: "Clipboard History", "About Tolvi", then "Settings…".
        xdotool({"key", "Down", "Down", "Down", "Return"});
        return QTest::qWaitFor([] { return !visibleWindows("Tolvi Settings").isEmpty(); }, 5000);
    };
    ASSERT_TRUE(openSettings());
    const QString window = visibleWindows("Tolvi Settings").first();
    EXPECT_EQ(windowGeometry(window).size(), QSize(800, 550));

    xdotool({"windowactivate", "--sync", window});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleWindows("Tolvi Settings").isEmpty(); }, 5000));
    EXPECT_TRUE(program.standardError().isEmpty() || !program.standardError().contains("Failed"));

    ASSERT_TRUE(openSettings());
    EXPECT_EQ(visibleWindows("Tolvi Settings"), QStringList{window});
    // The window refuses to close (it only hides), which must not keep the program running.
    EXPECT_TRUE(program.stop(SIGTERM, 3000));
}

} // namespace
} // namespace tolvi
