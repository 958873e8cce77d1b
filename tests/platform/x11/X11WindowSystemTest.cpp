/*
 * Checks X11WindowSystem against real X clients on the test display. It names the frontmost
 * application from a desktop entry, matched by StartupWMClass, by file name, by a GTK or KDE id,
 * or by falling back to WM_CLASS. It also skips the test's own windows, re-activates a recorded
 * window, works on a display with no window manager, sees entries written later, and lists running
 * applications. TargetWindow starts the pastetarget helper and reads its window id from the first
 * line it prints. activateWithXdotool focuses that window. The fixture empties the writable
 * applications folder so each check sees only the entries it writes.
 */
#include "platform/x11/X11WindowSystem.h"
#include "platform/linux/desktop/DesktopEntryDirectory.h"

#include "X11ClientProcess.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tolvi;
using namespace tolvi::test;

namespace {

// A pastetarget window, run on the test display or on another one.
struct TargetWindow
{
    // Reads standard output until a newline arrives or five seconds pass with no data. Only a
    // first line of the form "window <id>" sets window; otherwise it stays 0, which the tests
    // assert against.
    explicit TargetWindow(const QStringList &arguments, const QString &display = {})
    {
        auto process = std::make_unique<QProcess>();
        // With no display given, the child inherits the test's environment; otherwise only DISPLAY
        // is replaced, on a copy of the system environment.
        if (!display.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("DISPLAY", display);
            process->setProcessEnvironment(environment);
        }
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(TOLVI_PASTETARGET), arguments);
        QByteArray output;
        while (!output.contains('\n') && process->waitForReadyRead(5000))
            output += process->readAllStandardOutput();
        const QByteArray line = output.left(output.indexOf('\n'));
        if (line.startsWith("window "))
            window = line.mid(7).toUInt();
        // The pid is read before the process moves into the member, and the tests compare it with
        // RunningApp::pid.
        pid = process->processId();
        this->process = std::move(process);
    }
    ~TargetWindow()
    {
        // The child is killed whether or not it is still running; pastetarget does not exit on its
        // own.
        process->kill();
        process->waitForFinished(2000);
    }

    std::unique_ptr<QProcess> process;
    quint32 window = 0;
    qint64 pid = 0;
};

void activateWithXdotool(quint32 window)
{
    // With --sync, xdotool exits only once the window is active, and waitForExit runs the event
    // loop meanwhile.
    X11ClientProcess xdotool(QStringLiteral("xdotool"),
                             {"windowactivate", "--sync", QString::number(window)});
    xdotool.waitForExit();
}

class X11WindowSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is deleted and created again, so entries from earlier tests or earlier loop
        // cases are gone; the table-driven test calls this again for each case.
        applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        QDir(applications).removeRecursively();
        QDir().mkpath(applications);
    }

    void writeDesktopEntry(const QString &fileName, const QString &keys)
    {
        QFile file(applications + QLatin1Char('/') + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each entry starts with Type=Application and Exec=true; keys holds the caller's further
        // lines, joined by newlines.
        file.write("[Desktop Entry]\nType=Application\nExec=true\n" + keys.toUtf8() + "\n");
    }

    QString applications;
    // Passed to each X11WindowSystem the tests build; lookups of desktop entries go through it.
    DesktopEntryDirectory directory;
};

} // namespace

TEST_F(X11WindowSystemTest, NamesTheFrontmostApplicationByItsDesktopEntry)
{
    struct Case
    {
        const char *what;
        QStringList arguments; // pastetarget's WM_CLASS is ("pastetarget", "pastetarget")
        QString desktopFile;
        QString desktopKeys;
        QString bundleId;
        QString name;
    };
    // For "an id without an entry, then StartupWMClass", the GTK id org.example.Suite has no
    // entry, so the StartupWMClass match gives org.example.Suite-writer. For "an id without any
    // entry", the id is kept as bundleId while the name falls back to pastetarget. For "no entry",
    // both fall back to pastetarget.
    const Case cases[] = {
        {"StartupWMClass",
         {},
         "org.example.PasteTarget.desktop",
         "Name=Paste Target\nStartupWMClass=pastetarget",
         "org.example.PasteTarget",
         "Paste Target"},
        {"file name",
         {"-name", "other"},
         "pastetarget.desktop",
         "Name=By Its File Name",
         "pastetarget",
         "By Its File Name"},
        {"_GTK_APPLICATION_ID",
         {"--gtk-application-id", "org.example.Gtk"},
         "org.example.Gtk.desktop",
         "Name=Gtk Editor",
         "org.example.Gtk",
         "Gtk Editor"},
        {"_KDE_NET_WM_DESKTOP_FILE",
         {"--kde-desktop-file", "org.example.Kde"},
         "org.example.Kde.desktop",
         "Name=Kde Editor",
         "org.example.Kde",
         "Kde Editor"},
        {"an id without an entry, then StartupWMClass",
         {"--gtk-application-id", "org.example.Suite"},
         "org.example.Suite-writer.desktop",
         "Name=Suite Writer\nStartupWMClass=pastetarget",
         "org.example.Suite-writer",
         "Suite Writer"},
        {"an id without any entry",
         {"--gtk-application-id", "org.example.Gone"},
         "unrelated.desktop",
         "Name=Unrelated",
         "org.example.Gone",
         "pastetarget"},
        {"no entry",
         {"-name", "unknown"},
         "unrelated.desktop",
         "Name=Unrelated",
         "pastetarget",
         "pastetarget"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Runs SetUp again so that only this case's entry exists when the window system looks it
        // up.
        SetUp();
        writeDesktopEntry(c.desktopFile, c.desktopKeys);
        const X11WindowSystem windows(directory);
        TargetWindow target(c.arguments);
        ASSERT_NE(target.window, 0u);
        activateWithXdotool(target.window);
        // Activation reaches the window system asynchronously, so the test polls until the
        // target's window is frontmost before checking its names.
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<RunningApp> app = windows.frontmostApp();
            return app && app->window == target.window;
        }));
        const RunningApp app = *windows.frontmostApp();
        EXPECT_EQ(app.bundleId, c.bundleId);
        EXPECT_EQ(app.localizedName, c.name);
        EXPECT_EQ(app.pid, target.pid);
    }
}

TEST_F(X11WindowSystemTest, OwnWindowsAreNeverTheFrontmostApplication)
{
    const X11WindowSystem windows(directory);
    QWidget own;
    own.resize(200, 100);
    own.show();
    activateWithXdotool(quint32(own.winId()));
    // The widget must really be active first; otherwise a nullopt could just mean no window had
    // the focus yet.
    ASSERT_TRUE(waitUntil([&] { return own.isActiveWindow(); }));
    EXPECT_EQ(windows.frontmostApp(), std::nullopt);
}

TEST_F(X11WindowSystemTest, ActivateBringsTheRecordedWindowBack)
{
    X11WindowSystem windows(directory);
    TargetWindow first({"--title", "first"});
    activateWithXdotool(first.window);
    ASSERT_TRUE(waitUntil([&] {
        const auto app = windows.frontmostApp();
        return app && app->window == first.window;
    }));
    const RunningApp recorded = *windows.frontmostApp();

    TargetWindow second({"--title", "second"});
    activateWithXdotool(second.window);
    ASSERT_TRUE(waitUntil([&] { return windows.frontmostApp()->window == second.window; }));

    // activate returns true for a recorded window that still exists; afterwards frontmostApp must
    // equal the whole recorded RunningApp, not just its window.
    EXPECT_TRUE(windows.activate(recorded));
    EXPECT_TRUE(waitUntil([&] { return windows.frontmostApp() == recorded; }));

    first.process->kill();
    first.process->waitForFinished(2000);
    // The killed client's window disappears asynchronously, so the test polls until activate
    // reports false.
    EXPECT_TRUE(waitUntil([&] { return !windows.activate(recorded); }))
        << "a window that is gone cannot be brought back";
    // A default RunningApp, with window 0, can never be activated.
    EXPECT_FALSE(windows.activate(RunningApp{}));
}

// scripts/test runs a second display with no window manager (and no XTEST).
TEST_F(X11WindowSystemTest, WithoutWindowManagerTheFocusedWindowIsFrontmost)
{
    const QByteArray display = qgetenv("TOLVI_NOXTEST_DISPLAY");
    if (display.isEmpty())
        GTEST_SKIP() << "TOLVI_NOXTEST_DISPLAY is not set";
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    // owner is declared before windows, so it is destroyed after windows and the connection
    // outlives every use.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owner(connection,
                                                                             &xcb_disconnect);
    writeDesktopEntry("org.example.PasteTarget.desktop",
                      "Name=Paste Target\nStartupWMClass=pastetarget");
    // The window system is given the second display's connection in place of the default one.
    X11WindowSystem windows(directory, connection);

    TargetWindow target({}, QString::fromLocal8Bit(display));
    ASSERT_NE(target.window, 0u);
    RunningApp recorded;
    recorded.window = target.window;
    // No xdotool is used here; activate itself must focus the window, and it is retried until
    // pastetarget's window is mapped.
    ASSERT_TRUE(waitUntil([&] { return windows.activate(recorded); }))
        << "the window is mapped and can take the focus";
    ASSERT_TRUE(waitUntil([&] {
        const auto app = windows.frontmostApp();
        return app && app->window == target.window;
    }));
    EXPECT_EQ(windows.frontmostApp()->bundleId, QStringLiteral("org.example.PasteTarget"));
    EXPECT_EQ(windows.frontmostApp()->pid, target.pid);
}

TEST_F(X11WindowSystemTest, AnApplicationInstalledLaterIsKnownAtTheNextLookup)
{
    const X11WindowSystem windows(directory);
    TargetWindow target({});
    activateWithXdotool(target.window);
    ASSERT_TRUE(waitUntil([&] {
        const auto app = windows.frontmostApp();
        return app && app->window == target.window;
    }));
    // No entry exists yet, so the lookup falls back to WM_CLASS.
    EXPECT_EQ(windows.frontmostApp()->bundleId, QStringLiteral("pastetarget"));

    // The same X11WindowSystem that already answered "pastetarget" must switch to the new entry
    // without being built again.
    writeDesktopEntry("org.example.Later.desktop",
                      "Name=Installed Later\nStartupWMClass=pastetarget");
    // The desktop-file index hears of the new file from a file monitor, a moment later.
    EXPECT_TRUE(waitUntil(
        [&] { return windows.frontmostApp()->bundleId == QStringLiteral("org.example.Later"); }));
    EXPECT_EQ(windows.frontmostApp()->localizedName, QStringLiteral("Installed Later"));
}

TEST_F(X11WindowSystemTest, RunningApplicationsAreTheClientListNamedLikeTheFrontmostOne)
{
    writeDesktopEntry("org.example.PasteTarget.desktop",
                      "Name=Paste Target\nStartupWMClass=pastetarget");
    writeDesktopEntry("org.example.Other.desktop", "Name=Other");
    const X11WindowSystem windows(directory);
    TargetWindow first({});
    TargetWindow second({}); // the same application twice: listed once
    TargetWindow other({"--gtk-application-id", "org.example.Other"});
    ASSERT_NE(first.window, 0u);
    ASSERT_NE(other.window, 0u);
    QWidget own; // this program's window is never offered
    own.setWindowTitle(QStringLiteral("own"));
    own.show();

    QList<RunningApp> apps;
    // The client list is filled asynchronously, so the test polls for two entries. Exactly two are
    // then expected: both pastetarget windows collapse into one org.example.PasteTarget, other
    // gives org.example.Other, and the test's own widget is absent.
    ASSERT_TRUE(waitUntil([&] {
        apps = windows.runningApps();
        return apps.size() >= 2;
    }));
    QStringList ids;
    for (const RunningApp &app : apps)
        ids << app.bundleId;
    EXPECT_EQ(ids.count(QStringLiteral("org.example.PasteTarget")), 1)
        << ids.join(' ').toStdString();
    EXPECT_EQ(ids.count(QStringLiteral("org.example.Other")), 1);
    EXPECT_EQ(apps.size(), 2);

    // The ids are those the clipboard monitor records for the same windows.
    activateWithXdotool(other.window);
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<RunningApp> app = windows.frontmostApp();
        return app && app->window == other.window;
    }));
    // runningApps and frontmostApp must name the same window with the same id.
    EXPECT_TRUE(ids.contains(windows.frontmostApp()->bundleId));
}
