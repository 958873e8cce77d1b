// The shell's windows on the test display: dialogs that ask the window manager for a move
// and, where they have one, a close button, but never minimise, maximise or resize, and get
// just that from the window manager the tests run under (openbox, which keeps minimise for a
// dialog whatever its hints ask, is asked with a toolbar window instead).

#include "FeatureMenuBar/ShellWindow.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// A property of the window as xprop prints it.
QString property(const QWidget &window, const char *name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QString::fromLatin1(name)});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

TEST(ShellDialogX11Test, DialogsAskForNoMinimiseOrMaximise)
{
    for (const bool closable : {true, false}) {
        SCOPED_TRACE(closable ? "closable (About)" : "without a close button (onboarding)");
        ShellWindow window(QStringLiteral("Shell dialog probe"), QSize(280, 200), closable);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QString type = property(window, "_NET_WM_WINDOW_TYPE");
        EXPECT_TRUE(type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")) ||
                    type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLBAR")))
            << type.toStdString();
        // Functions and decorations given; the functions only moving (and closing), the
        // decorations a border and a title: no minimise, maximise or resize.
        const QString expected = closable ? QStringLiteral("= 0x3, 0x24, 0xa, 0x0, 0x0")
                                          : QStringLiteral("= 0x3, 0x4, 0xa, 0x0, 0x0");
        EXPECT_TRUE(property(window, "_MOTIF_WM_HINTS").contains(expected))
            << property(window, "_MOTIF_WM_HINTS").toStdString();
        // Resizing is not offered: the window has one size.
        QString actions;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                actions = property(window, "_NET_WM_ALLOWED_ACTIONS");
                return actions.contains(QStringLiteral("_NET_WM_ACTION_MOVE"));
            },
            5000))
            << actions.toStdString();
        for (const char *offered : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MINIMIZE",
                                    "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
            EXPECT_FALSE(actions.contains(QString::fromLatin1(offered))) << offered;
        if (closable) {
            EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")));
        }

        // Closing keeps the native window, and its hints with it.
        const WId native = window.winId();
        window.close();
        EXPECT_FALSE(window.isVisible());
        window.show();
        EXPECT_EQ(window.winId(), native);
        EXPECT_TRUE(property(window, "_MOTIF_WM_HINTS").contains(expected));
    }
}

} // namespace
} // namespace tolvi
