// In a Wayland session the program runs through XWayland: a real compositor (weston, nested
// in an X server of the test's own so that it stays off the shared test display) with
// XWayland, Qt's Wayland platform installed, and the session's variables set.

#include "support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace tolvi {
namespace {

const QString socketName = QStringLiteral("tolvi-test-wayland");
// Where the first row of the panel's list is, from the panel's top left corner.
constexpr QPoint firstRowOffset(160, 108);

class WaylandSessionEndToEndTest : public ::testing::Test
{
protected:
    // weston's shell: the kiosk shell keeps the test quick and plain.
    virtual QString shell() const { return QStringLiteral("kiosk-shell.so"); }

    void SetUp() override
    {
        QStringList missing;
        for (const char *tool : {"weston", "Xwayland", "Xvfb", "wl-copy", "xclip"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing << QString::fromLatin1(tool);
        }
        // Without Qt's Wayland platform Qt never picks Wayland, and the case does not arise.
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
        if (QDir(plugins + QStringLiteral("/platforms"))
                .entryList({QStringLiteral("libqwayland*.so")})
                .isEmpty())
            missing << QStringLiteral("Qt's Wayland platform plugin");
        if (!missing.isEmpty())
            GTEST_SKIP() << "a Wayland session needs " << missing.join(u", ").toStdString()
                         << " (Debian: weston xwayland wl-clipboard qt6-wayland)";

        // The X server weston draws into, numbered by itself.
        xvfb.start(QStringLiteral("Xvfb"),
                   {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return xvfb.canReadLine(); }, 20000))
            << "Xvfb did not start";
        const QString host = u':' + QString::fromLatin1(xvfb.readLine().trimmed());

        QProcessEnvironment compositorEnvironment = QProcessEnvironment::systemEnvironment();
        compositorEnvironment.insert(QStringLiteral("DISPLAY"), host);
        compositorEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                                     program.home().runtimeDir());
        compositorEnvironment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        weston.setProcessEnvironment(compositorEnvironment);
        weston.setProcessChannelMode(QProcess::MergedChannels);
        weston.start(QStringLiteral("weston"),
                     {"--backend=x11-backend.so", "--use-pixman", "--xwayland", "--no-config",
                      "--shell=" + shell(), "--idle-time=0", "--width=1024", "--height=640",
                      "--socket=" + socketName});
        const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        QRegularExpressionMatch match;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                westonLog += weston.readAll();
                match = listening.match(QString::fromUtf8(westonLog));
                return match.hasMatch() || weston.state() == QProcess::NotRunning;
            },
            20000));
        ASSERT_TRUE(match.hasMatch()) << westonLog.toStdString();
        xwaylandDisplay = match.captured(1);

        // The session as a Wayland desktop sets it up.
        QProcessEnvironment &environment = program.environment();
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socketName);
        environment.insert(QStringLiteral("DISPLAY"), xwaylandDisplay);
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.logEverything();
    }

    void TearDown() override
    {
        program.stop(SIGTERM);
        for (QProcess *process : {&wlCopy, &weston, &xvfb}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished(3000);
                }
            }
        }
    }

    QStringList titles() const
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {"-batch", "-noheader",
                      program.home().dataHome() + QStringLiteral("/Tolvi/tolvi.sqlite"),
                      "SELECT previewTitle FROM clipboard_item ORDER BY id"});
        sqlite.waitForFinished(10000);
        return QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    bool waitForTitles(const QStringList &expected)
    {
        return QTest::qWaitFor([&] { return titles() == expected; }, 10000);
    }

    // A copy by an X client of the XWayland display; xclip stays as the owner until the
    // display goes.
    void copyInX(const QByteArray &text)
    {
        QProcess xclip;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), xwaylandDisplay);
        xclip.setProcessEnvironment(environment);
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-i"});
        xclip.write(text);
        xclip.closeWriteChannel();
        xclip.waitForFinished(5000);
    }

    // xdotool on the XWayland display; its output, trimmed.
    QString xdotoolInX(const QStringList &arguments) const
    {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), xwaylandDisplay);
        xdotool.setProcessEnvironment(environment);
        xdotool.start(QStringLiteral("xdotool"), arguments);
        xdotool.waitForFinished(10000);
        return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
    }

    // A pastetarget window of the XWayland display, started and waited for until it has the
    // keyboard (weston activates an ordinary window as it appears); its id.
    QString startPasteTarget(QProcess &target)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), xwaylandDisplay);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        target.setProcessEnvironment(environment);
        target.start(QStringLiteral(PASTETARGET_BINARY), {"--title", "paste target"});
        return focusedWindowNamed(QStringLiteral("paste target"), 20000);
    }

    // The window with the keyboard once it is the one named so; empty when it is not by then.
    QString focusedWindowNamed(const QString &name, int timeoutMs) const
    {
        QString window;
        const bool focused = QTest::qWaitFor(
            [&] {
                window = xdotoolInX({"getwindowfocus"});
                return !window.isEmpty() && xdotoolInX({"getwindowname", window}) == name;
            },
            timeoutMs);
        return focused ? window : QString();
    }

    // What the target's field holds now.
    static QString targetText(QProcess &target)
    {
        ::kill(pid_t(target.processId()), SIGUSR1);
        QTest::qWait(100);
        const QString output = QString::fromUtf8(target.readAllStandardOutput());
        const qsizetype at = output.lastIndexOf(QStringLiteral("text: "));
        return at < 0 ? QString() : output.mid(at + 6).section(u'\n', 0, 0);
    }

    // Opens the panel with its shortcut and waits until it has the keyboard; its window id.
    QString openPanel()
    {
        xdotoolInX({"key", "shift+super+v"});
        const QString panel = focusedWindowNamed(QStringLiteral("Tolvi History"), 5000);
        QTest::qWait(150); // the search field takes the focus 50 ms after the show
        return panel;
    }

    test::ProgramUnderTest program;
    QProcess xvfb;
    QProcess weston;
    QProcess wlCopy;
    QByteArray westonLog;
    QString xwaylandDisplay;
};

TEST_F(WaylandSessionEndToEndTest, RunsThroughXWaylandSaysSoOnceAndRecordsCopiesOfBothKinds)
{
    program.start();
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("retention sweep: remaining="), 20000))
        << program.standardError().toStdString() << westonLog.toStdString();

    // The xcb platform, not Qt's Wayland one that the session would have given it.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libqxcb.so"));
    EXPECT_FALSE(mapped.contains("libqwayland"));
    EXPECT_EQ(program.standardError().count(QStringLiteral("This is a Wayland session: Tolvi runs "
                                                           "through XWayland")),
              1)
        << program.standardError().toStdString();

    copyInX("copied by an X program");
    EXPECT_TRUE(waitForTitles({QStringLiteral("copied by an X program")}));

    // A Wayland program's copy: the compositor hands the Wayland selection to X clients
    // through XWayland, so it is recorded too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), program.home().runtimeDir());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socketName);
    wlCopy.setProcessEnvironment(environment);
    wlCopy.start(QStringLiteral("wl-copy"), {"--foreground", "copied by a Wayland program"});
    EXPECT_TRUE(waitForTitles(
        {QStringLiteral("copied by an X program"), QStringLiteral("copied by a Wayland program")}))
        << titles().join(u'|').toStdString();
}

// weston's desktop shell, as a user starts it: the window manager it gives XWayland
// activates a window only as an ordinary window appears, and ignores the requests of X
// programs to activate theirs.
class WestonDesktopEndToEndTest : public WaylandSessionEndToEndTest
{
protected:
    QString shell() const override { return QStringLiteral("desktop-shell.so"); }
};

TEST_F(WestonDesktopEndToEndTest, ThePanelTakesTheKeyboardFromTheXProgramInFront)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    program.defaults({"write", "tolvi.settings.hasCompletedOnboarding", "-bool", "true"});
    program.start();
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("retention sweep: remaining="), 20000))
        << program.standardError().toStdString() << westonLog.toStdString();

    // Twice: every show makes a new panel window, and each must take the keyboard. weston
    // gives the keyboard back to no window when one goes, so each round starts with a new X
    // program in front, which weston activates as it appears, as the user's editor would be.
    for (int round = 0; round < 2; ++round) {
        QProcess target;
        ASSERT_FALSE(startPasteTarget(target).isEmpty()) << "round " << round;

        EXPECT_FALSE(openPanel().isEmpty())
            << "round " << round << ": the keyboard is with "
            << xdotoolInX({"getwindowfocus", "getwindowname"}).toStdString();
        xdotoolInX({"key", "Escape"});
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return xdotoolInX({"search", "--onlyvisible", "--name", "^Tolvi History$"})
                    .isEmpty();
            },
            5000));
        target.terminate();
        target.waitForFinished(5000);
    }
}

// weston's window manager ignores the requests of X programs to activate a window and leaves
// the keyboard with no window when the panel goes: a paste from the panel brings the window
// that was in front back itself, by Return and by a double-click on a row alike, and pastes
// there once.
TEST_F(WestonDesktopEndToEndTest, ReturnAndADoubleClickPasteIntoTheXProgramInFront)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    program.defaults({"write", "tolvi.settings.hasCompletedOnboarding", "-bool", "true"});
    program.start();
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("retention sweep: remaining="), 20000))
        << program.standardError().toStdString() << westonLog.toStdString();
    copyInX("pasted by Return");
    ASSERT_TRUE(waitForTitles({QStringLiteral("pasted by Return")}));

    QProcess target;
    const QString targetWindow = startPasteTarget(target);
    // As large as an editor is, so that the second click of the double-click lands on it.
    xdotoolInX({"windowsize", targetWindow, "1000", "600"});
    ASSERT_FALSE(targetWindow.isEmpty())
        << "the paste target did not take the keyboard: it is with "
        << xdotoolInX({"getwindowfocus", "getwindowname"}).toStdString() << " "
        << xdotoolInX({"getwindowfocus"}).toStdString();

    ASSERT_FALSE(openPanel().isEmpty()) << "the panel did not take the keyboard";
    xdotoolInX({"key", "Return"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return targetText(target) == QStringLiteral("pasted by Return"); }, 5000))
        << program.standardError().toStdString();
    EXPECT_EQ(xdotoolInX({"getwindowfocus"}), targetWindow) << "the keyboard is with no window";

    copyInX("then by a double-click");
    ASSERT_TRUE(waitForTitles(
        {QStringLiteral("pasted by Return"), QStringLiteral("then by a double-click")}));
    const QString panel = openPanel();
    ASSERT_FALSE(panel.isEmpty()) << "the panel did not take the keyboard";
    // Searched for, so that it is the one row of the list, below the search and chip rows.
    xdotoolInX({"type", "--delay", "40", "double"});
    QTest::qWait(400); // the search debounce and the list update
    const QStringList geometry =
        xdotoolInX({"getwindowgeometry", "--shell", panel}).split(u'\n', Qt::SkipEmptyParts);
    const auto value = [&](const char *key) {
        for (const QString &line : geometry)
            if (line.startsWith(QLatin1String(key) + u'='))
                return line.section(u'=', 1).toInt();
        return 0;
    };
    xdotoolInX({"mousemove", QString::number(value("X") + firstRowOffset.x()),
                QString::number(value("Y") + firstRowOffset.y()), "click", "--repeat", "2",
                "--delay", "80", "1"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return targetText(target) == QStringLiteral("pasted by Returnthen by a double-click");
        },
        5000))
        << program.standardError().toStdString();
    QTest::qWait(300); // a second paste would show by now
    EXPECT_EQ(targetText(target), QStringLiteral("pasted by Returnthen by a double-click"));
    EXPECT_EQ(xdotoolInX({"getwindowfocus"}), targetWindow)
        << xdotoolInX({"getwindowfocus", "getwindowname"}).toStdString();
    target.terminate();
    target.waitForFinished(5000);
}

} // namespace
} // namespace tolvi
