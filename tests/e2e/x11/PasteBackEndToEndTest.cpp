// Paste-back from the panel where the window manager does not grant activation requests: a
// display of the test's own with a stand-in manager that says it is there, activated the
// target window when it appeared, and then answers nothing. The program brings the window
// back itself and pastes there; the keyboard does not stay with no window, after a paste or
// after Escape.

#include "support/ProgramUnderTest.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

namespace tolvi {
namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

class IgnoringWindowManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool", "xclip"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << "needs " << tool;
        }
        xvfb.start(QStringLiteral("Xvfb"),
                   {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return xvfb.canReadLine(); }, 20000))
            << "Xvfb did not start";
        display = u':' + QString::fromLatin1(xvfb.readLine().trimmed());
        manager = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(manager));

        // The manager's check window, as EWMH has a manager announce itself; it supports
        // nothing, so programs set the focus of their own windows themselves.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
        const xcb_window_t check = xcb_generate_id(manager);
        xcb_create_window(manager, XCB_COPY_FROM_PARENT, check, root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t supportingCheck = atom(manager, "_NET_SUPPORTING_WM_CHECK");
        for (const xcb_window_t window : {root, check})
            xcb_change_property(manager, XCB_PROP_MODE_REPLACE, window, supportingCheck,
                                XCB_ATOM_WINDOW, 32, 1, &check);
        const char name[] = "Ignoring WM";
        xcb_change_property(manager, XCB_PROP_MODE_REPLACE, check, atom(manager, "_NET_WM_NAME"),
                            atom(manager, "UTF8_STRING"), 8, sizeof name - 1, name);
        xcb_flush(manager);

        program.environment().insert(QStringLiteral("DISPLAY"), display);
        program.logEverything();
    }

    void TearDown() override
    {
        program.stop(SIGTERM);
        for (QProcess *process : {&target, &xvfb}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
        if (manager)
            xcb_disconnect(manager);
    }

    QProcessEnvironment onDisplay() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        return environment;
    }

    QString xdotool(const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(onDisplay());
        process.start(QStringLiteral("xdotool"), arguments);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    void copy(const QByteArray &text)
    {
        QProcess xclip;
        xclip.setProcessEnvironment(onDisplay());
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-i"});
        xclip.write(text);
        xclip.closeWriteChannel();
        xclip.waitForFinished(5000);
    }

    // The target window, made the active one as a manager does when a window appears.
    quint32 startTarget()
    {
        target.setProcessEnvironment(onDisplay());
        target.start(QStringLiteral(PASTETARGET_BINARY), {"--title", "paste target"});
        QByteArray output;
        while (!output.contains('\n') && target.waitForReadyRead(10000))
            output += target.readAllStandardOutput();
        const quint32 window = QRegularExpression(QStringLiteral("window (\\d+)"))
                                   .match(QString::fromUtf8(output))
                                   .captured(1)
                                   .toUInt();
        if (window == 0)
            return 0;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
        xcb_change_property(manager, XCB_PROP_MODE_REPLACE, root,
                            atom(manager, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_set_input_focus(manager, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(manager);
        return window;
    }

    QString targetText()
    {
        ::kill(pid_t(target.processId()), SIGUSR1);
        QTest::qWait(100);
        const QString output = QString::fromUtf8(target.readAllStandardOutput());
        const qsizetype at = output.lastIndexOf(QStringLiteral("text: "));
        if (at >= 0)
            lastText = output.mid(at + 6).section(u'\n', 0, 0);
        return lastText;
    }

    test::ProgramUnderTest program;
    QProcess xvfb;
    QProcess target;
    QString display;
    QString lastText;
    xcb_connection_t *manager = nullptr;
};

TEST_F(IgnoringWindowManagerTest, ReturnInThePanelPastesIntoTheWindowThatWasInFront)
{
    program.defaults({"write", "tolvi.settings.hasCompletedOnboarding", "-bool", "true"});
    program.start();
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("retention sweep: remaining="), 20000))
        << program.standardError().toStdString();
    copy("brought back and pasted");
    const quint32 window = startTarget();
    ASSERT_NE(window, 0u);
    QTest::qWait(500); // the copy recorded

    // Away from the target: keys that reach no focused window go to the one under the mouse.
    xdotool({"mousemove", "1200", "700"});
    xdotool({"key", "shift+super+v"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return xdotool({"getwindowfocus", "getwindowname"}) == "Tolvi History";
        },
        5000))
        << "the panel did not take the keyboard";
    QTest::qWait(150); // the search field takes the focus 50 ms after the show
    xdotool({"key", "Return"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return targetText() == QStringLiteral("brought back and pasted"); }, 5000))
        << program.standardError().toStdString();
    EXPECT_EQ(xdotool({"getwindowfocus"}), QString::number(window));

    // Closed with Escape, the panel leaves the keyboard with that window too.
    xdotool({"key", "shift+super+v"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return xdotool({"getwindowfocus", "getwindowname"}) == "Tolvi History";
        },
        5000));
    QTest::qWait(150);
    xdotool({"key", "Escape"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return xdotool({"getwindowfocus"}) == QString::number(window); }, 3000))
        << "the keyboard is with " << xdotool({"getwindowfocus"}).toStdString();
}

} // namespace
} // namespace tolvi
