// The history panel of the real program on the test display: the global shortcut opens it
// with the focus in its search field, typing filters, Return pastes into the window that
// was in front and hides it; Escape and the toggle reset its state, a click elsewhere keeps
// it; the arrows switch the kind filter only while the search is empty; an image item's
// preview shows the image; a click on the panel's background leaves it open and a drag on
// the background moves it.

#include "support/HelperProcesses.h"
#include "support/ProgramUnderTest.h"
#include "support/Xdotool.h"

#include <QDir>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace tolvi {
namespace {

QStringList visiblePanels()
{
    return visibleWindows(QStringLiteral("Tolvi History"));
}

class PanelEndToEndTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        xdotool({"key", "Escape"});
        helpers.stopAll();
        program.stop(SIGTERM);
    }
    void startProgram()
    {
        program.defaults({"write", "tolvi.settings.hasCompletedOnboarding", "-bool", "true"});
        program.logEverything();
        ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
    }
    // The window pastes go to; its id.
    QString pasteTarget()
    {
        target = &helpers.start(QStringLiteral(PASTETARGET_BINARY), {"--title", "paste target"});
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return helpers.outputOf(*target).contains("window "); }, 10000));
        QTest::qWait(300);
        return QRegularExpression("window (\\d+)")
            .match(QString::fromUtf8(helpers.outputOf(*target)))
            .captured(1);
    }
    QString targetText()
    {
        ::kill(pid_t(target->processId()), SIGUSR1);
        QTest::qWait(100);
        const QString output = QString::fromUtf8(helpers.outputOf(*target));
        const qsizetype at = output.lastIndexOf(QStringLiteral("text: "));
        return at < 0 ? QString() : output.mid(at + 6).section(u'\n', 0, 0);
    }
    bool waitForTargetText(const QString &text)
    {
        return QTest::qWaitFor([&] { return targetText() == text; }, 5000);
    }
    // Presses the panel shortcut and waits for the panel; its window id.
    QString openPanel()
    {
        xdotool({"mousemove", "900", "500"});
        xdotool({"key", "shift+super+v"});
        QString panel;
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                const QStringList panels = visiblePanels();
                panel = panels.isEmpty() ? QString() : panels.first();
                return !panel.isEmpty() && xdotool({"getwindowfocus"}) == panel;
            },
            5000);
        QTest::qWait(150); // the search field takes the focus 50 ms after the show
        return panel;
    }
    bool waitForNoPanel()
    {
        return QTest::qWaitFor([] { return visiblePanels().isEmpty(); }, 3000);
    }
    void type(const QString &text)
    {
        xdotool({"type", "--delay", "40", text});
        QTest::qWait(400); // the search debounce and the list update
    }

    test::ProgramUnderTest program;
    test::HelperProcesses helpers;
    QProcess *target = nullptr;
};

TEST_F(PanelEndToEndTest, TheShortcutOpensThePanelWhereTypingFiltersAndReturnPastes)
{
    startProgram();
    test::copy("alpha one");
    test::copy("beta two");
    test::copy("gamma three");
    pasteTarget();

    const QString panel = openPanel();
    ASSERT_FALSE(panel.isEmpty()) << "no focused panel";
    EXPECT_EQ(windowGeometry(panel).size(), QSize(760, 480));
    // Centred on the screen's available area (the test display is 1920 × 1080).
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(windowGeometry(panel).center(), available.center()) << available.width();
    // On every workspace, as the window manager keeps it (0xFFFFFFFF: all desktops).
    const auto desktop = [&] {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {"-id", panel, "_NET_WM_DESKTOP"});
        xprop.waitForFinished(5000);
        return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(desktop(), QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295"));

    type(QStringLiteral("beta"));
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitForTargetText(QStringLiteral("beta two"))) << targetText().toStdString();
    EXPECT_TRUE(waitForNoPanel());
}

TEST_F(PanelEndToEndTest, EscapeResetsTheSearchAndAClickElsewhereKeepsIt)
{
    startProgram();
    test::copy("alpha one");
    test::copy("gamma three");
    const QString targetWindow = pasteTarget();

    ASSERT_FALSE(openPanel().isEmpty());
    type(QStringLiteral("alpha"));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitForNoPanel());
    ASSERT_FALSE(openPanel().isEmpty());
    xdotool({"key", "Return"}); // the search was reset: the newest item
    EXPECT_TRUE(waitForTargetText(QStringLiteral("gamma three")));
    ASSERT_TRUE(waitForNoPanel());

    ASSERT_FALSE(openPanel().isEmpty());
    type(QStringLiteral("alpha"));
    xdotool({"windowactivate", "--sync", targetWindow}); // focus to another application
    ASSERT_TRUE(waitForNoPanel());
    ASSERT_FALSE(openPanel().isEmpty());
    xdotool({"key", "Return"}); // the search was kept
    EXPECT_TRUE(waitForTargetText(QStringLiteral("gamma threealpha one")));
}

TEST_F(PanelEndToEndTest, ArrowsSwitchTheKindFilterOnlyWhileTheSearchIsEmpty)
{
    startProgram();
    test::copy("https://example.org/x");
    test::copy("alpha one");
    test::copy("gamma three");
    pasteTarget();

    ASSERT_FALSE(openPanel().isEmpty());
    xdotool({"key", "Right", "Right"}); // all kinds, text, link
    QTest::qWait(200);
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitForTargetText(QStringLiteral("https://example.org/x")));
    ASSERT_TRUE(waitForNoPanel());

    ASSERT_FALSE(openPanel().isEmpty());
    type(QStringLiteral("one"));
    xdotool({"key", "Right", "Right"}); // the caret moves; the filter stays
    QTest::qWait(200);
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitForTargetText(QStringLiteral("https://example.org/xalpha one")));
}

TEST_F(PanelEndToEndTest, TogglingThreeTimesLeavesOnePanel)
{
    startProgram();
    test::copy("alpha one");
    xdotool({"key", "shift+super+v", "shift+super+v", "shift+super+v"});
    EXPECT_TRUE(QTest::qWaitFor([] { return visiblePanels().size() == 1; }, 3000));
    QTest::qWait(500); // the hides' fades are over
    EXPECT_EQ(visiblePanels().size(), 1);
}

TEST_F(PanelEndToEndTest, AnImageItemsPreviewShowsItsPixels)
{
    startProgram();
    QImage image(800, 500, QImage::Format_RGB32);
    image.fill(QColor(0xD0, 0x20, 0xC0));
    const QString path = program.home().path() + QStringLiteral("/magenta.png");
    ASSERT_TRUE(image.save(path));
    QProcess &feed = helpers.start(QStringLiteral(CLIPFEED_BINARY),
                                   {"--seconds", "30", QStringLiteral("image/png=@") + path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return helpers.outputOf(feed).contains("ready"); }, 10000));
    QTest::qWait(1000);

    const QString panel = openPanel();
    ASSERT_FALSE(panel.isEmpty());
    const QRect frame = windowGeometry(panel);
    // The preview sits in the right part of the panel; its middle shows the image.
    const QPoint middle = frame.topLeft() + QPoint(560, 170);
    const bool shown = QTest::qWaitFor(
        [&] {
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            const QColor pixel = screen.pixelColor(middle);
            return std::abs(pixel.red() - 0xD0) < 8 && std::abs(pixel.green() - 0x20) < 8 &&
                   std::abs(pixel.blue() - 0xC0) < 8;
        },
        3000);
    EXPECT_TRUE(shown);
}

TEST_F(PanelEndToEndTest, ClicksOnTheBackgroundKeepThePanelAndADragMovesIt)
{
    startProgram();
    test::copy("alpha one");
    const QString panel = openPanel();
    ASSERT_FALSE(panel.isEmpty());
    const QRect start = windowGeometry(panel);

    // A click where no control takes the press (from the panel's top left corner) leaves
    // the panel open, active and in its place.
    const auto clickStays = [&](const char *name, QPoint at) {
        SCOPED_TRACE(name);
        const QPoint origin = windowGeometry(panel).topLeft();
        xdotool({"mousemove", QString::number(origin.x() + at.x()),
                 QString::number(origin.y() + at.y())});
        xdotool({"click", "1"});
        QTest::qWait(600); // longer than a hide's fade
        EXPECT_EQ(visiblePanels(), QStringList{panel});
        EXPECT_EQ(xdotool({"getwindowfocus"}), panel);
        EXPECT_EQ(windowGeometry(panel).topLeft(), origin);
    };
    clickStays("the footer's empty space", {560, 460});
    clickStays("the end of the chip row", {345, 66});
    // The metadata rows of a text item sit at the bottom of the preview: Kind, Copied, Size,
    // Characters and Words.
    clickStays("the preview's Kind label", {388, 347});

    // Held and dragged by the footer's empty space: the panel follows the pointer.
    const QPoint grip = start.topLeft() + QPoint(560, 460);
    const QPoint offset(-220, -130);
    xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y())});
    xdotool({"mousedown", "1"});
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = grip + offset * step / 10;
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(30);
    }
    QTest::qWait(300);
    // While it is held: the picture of a panel on the move.
    const QRect held = windowGeometry(panel);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    QDir().mkpath(QStringLiteral(TOLVI_GALLERY_DIR));
    screen.copy(held.adjusted(-160, -100, 160, 100))
        .save(QStringLiteral(TOLVI_GALLERY_DIR "/panel-while-dragged-light.png"));
    xdotool({"mouseup", "1"});
    QTest::qWait(600);
    EXPECT_EQ(held.topLeft(), start.topLeft() + offset);
    EXPECT_EQ(windowGeometry(panel).topLeft(), start.topLeft() + offset);
    EXPECT_EQ(visiblePanels(), QStringList{panel});
    EXPECT_EQ(xdotool({"getwindowfocus"}), panel);

    // A search without a result: its "No matches" area takes no press either.
    type(QStringLiteral("zzzz no such item"));
    clickStays("the No matches area", {180, 300});
}

} // namespace
} // namespace tolvi
