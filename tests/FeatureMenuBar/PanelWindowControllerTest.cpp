#include "FeatureMenuBar/PanelWindowController.h"
#include "../FeatureHistoryUI/PanelFixture.h"
#include "FeatureHistoryUI/PanelParts.h"
#include "FeatureMenuBar/TolviPanel.h"
#include "platform/MotionPreference.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

namespace tolvi {
namespace {

using namespace test;
using namespace std::chrono_literals;

TEST(PanelKeys, keysBecomePanelCommandsWhateverTheModifiers)
{
    struct Case
    {
        int key;
        const char *search;
        std::optional<HistoryPanelView::Command> command;
        bool hides;
        bool swallowed;
    };
    using Command = HistoryPanelView::Command;
    const Case cases[] = {
        {Qt::Key_Return, "", Command::confirm, false, true},
        {Qt::Key_Return, "x", Command::confirm, false, true},
        {Qt::Key_Escape, "text", std::nullopt, true, true},
        {Qt::Key_Left, "", Command::filterPrevious, false, true},
        {Qt::Key_Right, "", Command::filterNext, false, true},
        {Qt::Key_Left, " ", std::nullopt, false, false}, // a space is text: the caret moves
        {Qt::Key_Right, "abc", std::nullopt, false, false},
        {Qt::Key_Down, "abc", Command::navigateDown, false, true},
        {Qt::Key_Up, "", Command::navigateUp, false, true},
        {Qt::Key_Enter, "", std::nullopt, false, false}, // the keypad's Enter is not Return
        {Qt::Key_A, "", std::nullopt, false, false},
    };
    for (const Case &c : cases) {
        const auto command =
            PanelWindowController::commandForKey(c.key, QString::fromUtf8(c.search));
        EXPECT_EQ(command.command, c.command) << c.key << " " << c.search;
        EXPECT_EQ(command.hides, c.hides) << c.key << " " << c.search;
        EXPECT_EQ(command.swallowed, c.swallowed) << c.key << " " << c.search;
    }
}

TEST(PanelPlacement, centredOnTheAvailableAreaOfTheScreenUnderTheMouse)
{
    const std::vector<std::pair<QRect, QRect>> screens = {
        {QRect(0, 0, 1280, 800), QRect(0, 24, 1280, 776)},
        {QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1040)},
    };
    struct Case
    {
        QPoint mouse;
        std::optional<QPoint> origin;
    };
    const Case cases[] = {
        {QPoint(900, 500), QPoint(260, 172)},
        {QPoint(1279, 799), QPoint(260, 172)},  // the last pixel of the first screen
        {QPoint(1280, 0), QPoint(1860, 280)},   // the first of the second
        {QPoint(5000, 5000), QPoint(260, 172)}, // on no screen: the main screen
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelWindowController::originFor(c.mouse, screens, screens[0].second), c.origin)
            << c.mouse.x() << "," << c.mouse.y();
    EXPECT_EQ(PanelWindowController::originFor(QPoint(1, 1), {}, std::nullopt), std::nullopt);
}

class PanelWindowTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        storeText(QStringLiteral("alpha"), 30);
        storeText(QStringLiteral("beta"), 20);
        makeModel();
        settle();
        makeController(true);
    }

    void makeController(bool reduceMotion)
    {
        motion = std::make_unique<FixedMotionPreference>(reduceMotion);
        controller = std::make_unique<PanelWindowController>(
            *model, PanelWindowController::Services{
                        compositor,
                        WindowMotionContext{*motion, time, compositor},
                        nullptr,
                        [] { return quint32(0); },
                        [] { return QPoint(900, 500); },
                        [] {
                            return std::vector<std::pair<QRect, QRect>>{
                                {QRect(0, 0, 1280, 800), QRect(0, 24, 1280, 776)}};
                        },
                        [] { return std::optional<QRect>(); },
                        [this] { ++releases; },
                    });
        QObject::connect(controller.get(), &PanelWindowController::didHide,
                         [this](bool resetState) { didHide << resetState; });
    }
    // Let deferred deletions and queued hops run.
    static void drain()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FixedCompositorStatus compositor{false};
    std::unique_ptr<FixedMotionPreference> motion;
    std::unique_ptr<PanelWindowController> controller;
    QList<bool> didHide;
    int releases = 0;
};

TEST_F(PanelWindowTest, showBuildsAFreshPanelAndEveryHideReleasesIt)
{
    controller->show();
    QPointer<TolviPanel> first = controller->panel();
    ASSERT_TRUE(first);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Tolvi History"));
    EXPECT_EQ(first->pos(), QPoint(260, 172));
    EXPECT_EQ(first->size(), QSize(760, 480));
    EXPECT_EQ(first->windowType(), Qt::Tool); // not a popup, which would close on its dialog
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);

    controller->toggle(); // hides, state reset
    drain();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(first); // released
    EXPECT_EQ(didHide, QList<bool>{true});

    // Toggling three times leaves one panel.
    controller->toggle();
    controller->toggle();
    controller->toggle();
    drain();
    EXPECT_TRUE(controller->isVisible());
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(
        std::count_if(windows.begin(), windows.end(),
                      [](QWidget *w) { return qobject_cast<TolviPanel *>(w) && w->isVisible(); }),
        1);
}

TEST_F(PanelWindowTest, memoryIsReleasedOnceThePanelHasStayedHidden)
{
    const auto waitOutTheDelay = [] { QTest::qWait(PanelWindowController::releaseDelayMs + 500); };
    controller->show();
    controller->toggle();
    controller->toggle(); // shown again straight away: nothing is released under it
    waitOutTheDelay();
    EXPECT_EQ(releases, 0);

    controller->toggle();
    EXPECT_EQ(releases, 0);
    waitOutTheDelay();
    EXPECT_EQ(releases, 1);
    waitOutTheDelay();
    EXPECT_EQ(releases, 1); // once per hide
}

TEST_F(PanelWindowTest, theHidesOfEachTrigger)
{
    // Escape (the hide that resets) and the settings button reset; a paste-back hides on
    // the next turn.
    controller->show();
    controller->hide(true);
    drain();
    EXPECT_FALSE(controller->panel());

    int settings = 0;
    controller->setOnOpenSettings([&] { ++settings; });
    controller->show();
    controller->panel()->view()->settingsButton()->click();
    drain();
    EXPECT_EQ(settings, 1);
    EXPECT_FALSE(controller->isVisible());

    controller->show();
    emit controller->panel()->view()->didPasteBack();
    EXPECT_TRUE(controller->panel()); // not yet
    drain();
    EXPECT_FALSE(controller->panel());
    EXPECT_EQ(didHide, (QList<bool>{true, true, true}));

    // An animated hide with no panel announces nothing.
    controller->hide(true);
    EXPECT_EQ(didHide.size(), 3);
}

// With motion on, Escape fades the panel out where a compositor shows the fade, and hides
// it at once where none does: the window does not linger unchanged for the fade's length.
TEST_F(PanelWindowTest, escapeHidesAtOnceWithoutACompositorAndAfterTheFadeWithOne)
{
    makeController(false);
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing ? "compositor" : "no compositor");
        compositor.setCompositing(compositing);
        didHide.clear();
        controller->show();
        QPointer<TolviPanel> panel = controller->panel();
        panel->show();
        time.advance(250ms); // shown whole
        drain();
        const int pending = time.pendingCount();
        controller->hide(true); // Escape
        EXPECT_EQ(panel && panel->isVisible(), compositing);
        EXPECT_EQ(didHide.size(), compositing ? 0 : 1);
        EXPECT_EQ(time.pendingCount(), pending + (compositing ? 1 : 0)); // only a seen fade waits
        time.advance(180ms);
        drain();
        EXPECT_FALSE(panel);
        EXPECT_EQ(didHide, QList<bool>{true});
    }
}

TEST_F(PanelWindowTest, losingTheFocusKeepsTheStateUnlessTheDeleteConfirmationTookIt)
{
    controller->show();
    QPointer<TolviPanel> panel = controller->panel();
    model->setSearchQuery(QStringLiteral("alp"));
    panel->view()->requestDelete(model->items().first());
    emit panel->didResignKey(); // while the question is open
    EXPECT_TRUE(controller->isVisible());
    panel->view()->deleteConfirmation()->cancel();
    drain();

    // A click into another application. Where nothing takes the focus back when the dialog
    // closes (the offscreen platform has no window manager), that was the focus loss already,
    // and the panel is gone.
    if (panel)
        emit panel->didResignKey();
    drain();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(didHide, QList<bool>{false});
    EXPECT_EQ(model->searchQuery(), QStringLiteral("alp")); // kept for the next show
}

TEST_F(PanelWindowTest, showingDuringTheExitFadeReplacesThePanelWithoutAStrayHide)
{
    makeController(false);
    compositor.setCompositing(true); // the fade-out is seen, so it really runs
    controller->show();
    QPointer<TolviPanel> first = controller->panel();
    first->show();
    controller->hide(true);
    EXPECT_TRUE(first); // still fading
    controller->show();
    drain();
    EXPECT_FALSE(first);
    time.advance(1s); // the old fade's completion finds the panel shown again
    drain();
    EXPECT_TRUE(controller->panel());
    EXPECT_TRUE(didHide.isEmpty());
}

TEST_F(PanelWindowTest, keysReachThePanelOnlyWhileItIsActive)
{
    controller->show();
    TolviPanel *panel = controller->panel();
    panel->activateWindow();
    if (!QTest::qWaitForWindowActive(panel))
        GTEST_SKIP() << "this platform does not activate windows";
    QLineEdit *field = panel->view()->searchField();
    QTest::keyClick(field, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(model->selectedIndex(), 1);
    QTest::keyClick(field, Qt::Key_Right);
    EXPECT_EQ(model->selectedKindFilter(), ClipboardItemKind::text);
    QTest::keyClicks(field, QStringLiteral("a"));
    QTest::keyClick(field, Qt::Key_Left); // moves the caret
    EXPECT_EQ(model->selectedKindFilter(), ClipboardItemKind::text);
    EXPECT_EQ(field->cursorPosition(), 0);
    QTest::keyClick(field, Qt::Key_Escape);
    drain();
    EXPECT_FALSE(controller->isVisible());
}

} // namespace
} // namespace tolvi
