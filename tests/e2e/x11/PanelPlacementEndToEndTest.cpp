// The panel of the real program opens centred on the monitor under the pointer, on a display
// of two monitors side by side. Xvfb shows the toolkit one monitor whatever it is asked, so
// this test starts an X server of its own with the dummy video driver, whose virtual outputs
// the toolkit sees as monitors; it is skipped where that server cannot start.

#include "support/ProgramUnderTest.h"
#include "support/Xdotool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace tolvi {
namespace {

// Each mode the server is asked to show must fit these sync ranges. For the `tall` mode added in
// start(), 83.5 MHz over 1680 total columns is about 49.7 kHz horizontal. Over 831 total lines
// that gives about 59.8 Hz vertical. Both lie inside the ranges given here.
constexpr const char *serverConfig = R"(Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 192000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
)";

// An X server with two monitors: 1920 × 1080 on the left, 1280 × 800 to its right, and
// openbox on it.
class TwoMonitorDisplay
{
public:
    // QRect::center() uses the last pixel, so this monitor's centre is (959, 539); the panel test
    // expects the panel's centre there.
    static constexpr QRect left{0, 0, 1920, 1080};
    // Starts where the left monitor ends, matching the `--pos 1920x0` given to DUMMY1; its centre
    // is (2559, 399).
    static constexpr QRect right{1920, 0, 1280, 800};

    // Empty when the server or its monitors could not be set up; `why` says what failed.
    bool start(QString &why)
    {
        // The configuration, its conf.d folder and the server log all live in m_folder, so they go
        // away with this object.
        const QString configPath = m_folder.filePath(QStringLiteral("xorg.conf"));
        QFile config(configPath);
        // The comma expression sets `why` and then returns false; every failure path below does
        // the same.
        if (!config.open(QIODevice::WriteOnly) || config.write(serverConfig) < 0)
            return why = QStringLiteral("cannot write the server configuration"), false;
        config.close();
        // An empty folder passed as -configdir, so the server reads its snippets from here rather
        // than from the system's.
        QDir(m_folder.path()).mkpath(QStringLiteral("conf.d"));
        // A display number nobody uses.
        for (m_number = 240; m_number < 300; ++m_number)
            if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(m_number)) &&
                !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(m_number)))
                break;
        // If all of 240–299 are taken, the loop leaves m_number at 300 and the start goes on with
        // :300. The server, openbox and every run() share this environment.
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), display());
        m_server.setProcessEnvironment(m_environment);
        // -noreset keeps the server alive when its last client leaves between tools.
        m_server.start(QStringLiteral("Xorg"),
                       {display(), "-config", configPath, "-configdir",
                        m_folder.filePath(QStringLiteral("conf.d")), "-noreset", "-nolisten", "tcp",
                        "-logfile", m_folder.filePath(QStringLiteral("xorg.log"))});
        // This only shows that the process launched, not that the display accepts clients.
        if (!m_server.waitForStarted(5000))
            return why = QStringLiteral("no Xorg server"), false;
        // The display is ready once `xrandr -q` succeeds on it. The server must also still be
        // running, so an early exit fails here instead of after the whole timeout.
        if (!QTest::qWaitFor(
                [&] { return run("xrandr", {"-q"}) && m_server.state() == QProcess::Running; },
                10000))
            return why = QStringLiteral("Xorg with the dummy driver did not start"), false;
        // Order matters: the mode must exist before it is added to DUMMY1, and added before DUMMY1
        // can use it at x = 1920.
        const bool monitors =
            run("xrandr", {"--newmode", "tall", "83.50", "1280", "1352", "1480", "1680", "800",
                           "803", "809", "831", "-hsync", "+vsync"}) &&
            run("xrandr", {"--addmode", "DUMMY1", "tall"}) &&
            run("xrandr", {"--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0", "--output",
                           "DUMMY1", "--mode", "tall", "--pos", "1920x0"});
        QString listed;
        // The result is not checked: after a failed run `listed` holds no "Monitors: 2" line, so
        // the check below fails.
        run("xrandr", {"--listmonitors"}, &listed);
        if (!monitors || !listed.startsWith(QStringLiteral("Monitors: 2")))
            return why = QStringLiteral("the dummy driver gave no second monitor: ") + listed,
                   false;
        m_windowManager.setProcessEnvironment(m_environment);
        // Nothing waits for openbox to be ready beyond the fixed pause, and its start is not
        // checked.
        m_windowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
        QTest::qWait(500);
        return true;
    }
    // Stops the window manager before the server. Each one gets 5 s after terminate() before it is
    // killed. Processes that never started, as on an early failure, are skipped.
    ~TwoMonitorDisplay()
    {
        for (QProcess *process : {&m_windowManager, &m_server}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(3000);
        }
    }

    // For example ":240".
    QString display() const { return QStringLiteral(":%1").arg(m_number); }
    const QProcessEnvironment &environment() const { return m_environment; }

    // Runs a tool on this display; true when it ended well.
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr) const
    {
        // Each call starts a fresh process on this display. The result is true only for a normal
        // exit with code 0 within 10 s. `output` is filled even when the call fails.
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(program, arguments);
        const bool ok = process.waitForFinished(10000) &&
                        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return ok;
    }

private:
    QTemporaryDir m_folder;
    int m_number = 240;
    QProcessEnvironment m_environment;
    QProcess m_server;
    QProcess m_windowManager;
};

// Its xdotool goes through screen.run(), so it acts on the two-monitor display rather than the
// default one. `program` is declared after `screen`, so it is destroyed first, while the display
// still exists.
class PanelPlacementEndToEndTest : public ::testing::Test
{
protected:
    QString xdotool(const QStringList &arguments)
    {
        QString output;
        screen.run(QStringLiteral("xdotool"), arguments, &output);
        return output;
    }
    QString visiblePanel()
    {
        // The anchors match the exact title; only the first listed window counts.
        return xdotool({"search", "--onlyvisible", "--name", "^Tolvi History$"})
            .section(u'\n', 0, 0);
    }
    QRect geometry(const QString &window)
    {
        return geometryFromShellOutput(xdotool({"getwindowgeometry", "--shell", window}));
    }

    TwoMonitorDisplay screen;
    test::ProgramUnderTest program;
};

TEST_F(PanelPlacementEndToEndTest, ThePanelOpensCentredOnTheMonitorUnderThePointer)
{
    QString why;
    if (!screen.start(why))
        GTEST_SKIP() << why.toStdString();
    // This must be set before the start, so the program connects to the two-monitor display.
    program.environment().insert(QStringLiteral("DISPLAY"), screen.display());
    program.defaults({"write", "tolvi.settings.hasCompletedOnboarding", "-bool", "true"});
    program.logEverything();
    ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();

    struct Case
    {
        const char *name;
        QPoint pointer;
        QRect monitor;
    };
    // A pointer at (2500, 300) expects the centre (2559, 399) and one at (100, 900) expects (959,
    // 539). (3199, 799) is the right monitor's last pixel and checks the edge case.
    const Case cases[] = {
        {"right monitor", {2500, 300}, TwoMonitorDisplay::right},
        {"left monitor", {100, 900}, TwoMonitorDisplay::left},
        {"right monitor's corner", {3199, 799}, TwoMonitorDisplay::right},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        xdotool({"mousemove", QString::number(c.pointer.x()), QString::number(c.pointer.y())});
        xdotool({"key", "shift+super+v"});
        QString panel;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(panel = visiblePanel()).isEmpty(); }, 5000));
        QTest::qWait(200);
        const QRect frame = geometry(panel);
        EXPECT_EQ(frame.size(), QSize(760, 480));
        EXPECT_EQ(frame.center(), c.monitor.center());
        // Each case waits for the panel to hide, so the next shortcut opens it afresh instead of
        // toggling it off.
        xdotool({"key", "Escape"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return visiblePanel().isEmpty(); }, 3000));
    }
    program.stop(SIGTERM);
}

} // namespace
} // namespace tolvi
