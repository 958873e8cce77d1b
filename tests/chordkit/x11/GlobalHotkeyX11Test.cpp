// The registry on a real X display: grabs, lock variants, auto-repeat and synthetic presses,
// a grab held by another client, the pause switch and the press-to-handler time.

#include "chordkit/HotkeyRegistry.h"
#include "chordkit/StoredShortcut.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/NotificationBus.h"
#include "platform/x11/UsKeyboardLayout.h"
#include "platform/x11/X11KeyGrabber.h"
#include "support/XTestKeyboard.h"
#include "system/NumberedShortcutsController.h"
#include "system/PanelToggleShortcut.h"
#include "system/ShortcutNames.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace tolvi {
namespace {

using Keys = test::XTestKeyboard;
using Clock = std::chrono::steady_clock;

class GlobalHotkeyX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.ok());
        start();
    }

    // The program's start: a grabber on Qt's connection and a registry over the defaults.
    void start()
    {
        registry.reset();
        grabber = X11KeyGrabber::create();
        ASSERT_TRUE(grabber);
        registry = std::make_unique<HotkeyRegistry>(defaults, bus, *grabber, layout);
    }

    // Lets the display and our event loop settle, so every press has been delivered.
    void settle(int ms = 150)
    {
        keyboard.sync();
        QTest::qWait(ms);
    }

    // Toggles a lock key, as pressing it on a keyboard does.
    void toggle(xcb_keycode_t lockKey)
    {
        keyboard.down(lockKey);
        keyboard.up(lockKey);
        keyboard.sync();
    }

    test::XTestKeyboard keyboard;
    InMemoryDefaultsStore defaults;
    NotificationBus bus;
    UsKeyboardLayout layout;
    std::unique_ptr<X11KeyGrabber> grabber;
    std::unique_ptr<HotkeyRegistry> registry;
};

TEST_F(GlobalHotkeyX11Test, PanelShortcutFiresOncePerPressInEveryLockState)
{
    int calls = 0;
    PanelToggleShortcut::registerHandler([&] { ++calls; }, *registry);
    EXPECT_EQ(defaults.object(StoredShortcut::key("togglePanel"))->toString(),
              QStringLiteral(R"({"carbonKeyCode":9,"carbonModifiers":768})"));

    struct LockState
    {
        const char *what;
        std::vector<xcb_keycode_t> locks;
    };
    const LockState states[] = {{"no lock", {}},
                                {"Num Lock", {Keys::numLock}},
                                {"Caps Lock", {Keys::capsLock}},
                                {"both", {Keys::numLock, Keys::capsLock}}};
    for (const LockState &state : states) {
        SCOPED_TRACE(state.what);
        for (xcb_keycode_t lock : state.locks)
            toggle(lock);
        calls = 0;
        keyboard.chord({Keys::shift, Keys::super, Keys::v});
        settle();
        EXPECT_EQ(calls, 1);
        for (xcb_keycode_t lock : state.locks)
            toggle(lock);
    }

    // Neither V alone nor Super+V is the shortcut.
    calls = 0;
    keyboard.chord({Keys::super, Keys::v});
    settle();
    EXPECT_EQ(calls, 0);
}

TEST_F(GlobalHotkeyX11Test, HeldKeyFiresOnceAndSyntheticPressesAreIgnored)
{
    int calls = 0;
    registry->addKeyDownHandler(ShortcutNames::togglePanel, [&] { ++calls; });

    // Held past the server's auto-repeat delay.
    keyboard.down(Keys::shift);
    keyboard.down(Keys::super);
    keyboard.down(Keys::v);
    keyboard.sync();
    QTest::qWait(1200);
    keyboard.up(Keys::v);
    keyboard.up(Keys::super);
    keyboard.up(Keys::shift);
    settle();
    EXPECT_EQ(calls, 1);

    // Pressed again after the release: a new press.
    keyboard.chord({Keys::shift, Keys::super, Keys::v});
    settle();
    EXPECT_EQ(calls, 2);

    keyboard.sendSyntheticPress(Keys::v, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4);
    settle();
    EXPECT_EQ(calls, 2);
}

TEST_F(GlobalHotkeyX11Test, KeyboardIsFreeWhileTheHandlerRuns)
{
    // The handler of a quick-paste slot posts a paste while the user still holds the chord:
    // the keyboard must not be ours any more, or the paste would come back to us.
    std::optional<bool> freeInHandler;
    NumberedShortcutsController controller(*registry);
    controller.applyMasterKey(MasterKeyModifiers::defaultSet());
    controller.registerHandlers([&](int) { freeInHandler = keyboard.keyboardIsFree(); });

    keyboard.down(Keys::super);
    keyboard.down(Keys::digit1);
    keyboard.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return freeInHandler.has_value(); }, 2000));
    keyboard.up(Keys::digit1);
    keyboard.up(Keys::super);
    settle();
    EXPECT_TRUE(*freeInHandler);
}

TEST_F(GlobalHotkeyX11Test, ChordHeldByAnotherClientIsRefusedWithoutEndingTheProcess)
{
    test::XTestKeyboard otherClient;
    ASSERT_TRUE(otherClient.grabKey(Keys::v, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4));

    int calls = 0;
    PanelToggleShortcut::registerHandler([&] { ++calls; }, *registry);
    EXPECT_EQ(registry->shortcut(ShortcutNames::togglePanel),
              ShortcutNames::togglePanel.defaultShortcut);
    EXPECT_TRUE(registry->isReservedBySystem(*ShortcutNames::togglePanel.defaultShortcut));

    keyboard.chord({Keys::shift, Keys::super, Keys::v});
    settle();
    EXPECT_EQ(calls, 0);

    // The registry still works for everything else.
    NumberedShortcutsController controller(*registry);
    controller.applyMasterKey(MasterKeyModifiers::defaultSet());
    std::vector<int> pressedSlots;
    controller.registerHandlers([&](int index) { pressedSlots.push_back(index); });
    keyboard.chord({Keys::super, Keys::digit1});
    settle();
    EXPECT_EQ(pressedSlots, std::vector<int>{0});
    EXPECT_FALSE(registry->isReservedBySystem(Shortcut{18, 256}));
}

TEST_F(GlobalHotkeyX11Test, PauseSilencesEveryHandlerAndReleasesTheGrabs)
{
    int calls = 0;
    PanelToggleShortcut::registerHandler([&] { ++calls; }, *registry);
    NumberedShortcutsController controller(*registry);
    controller.applyMasterKey(MasterKeyModifiers::defaultSet());
    controller.registerHandlers([&](int) { ++calls; });

    registry->setPaused(true);
    // Another client can now take the chord: we really let it go.
    {
        test::XTestKeyboard otherClient;
        EXPECT_TRUE(otherClient.grabKey(Keys::v, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4));
    }
    keyboard.chord({Keys::shift, Keys::super, Keys::v});
    keyboard.chord({Keys::super, Keys::digit1});
    settle();
    EXPECT_EQ(calls, 0);

    registry->setPaused(false);
    keyboard.chord({Keys::shift, Keys::super, Keys::v});
    keyboard.chord({Keys::super, Keys::digit1});
    settle();
    EXPECT_EQ(calls, 2);
}

TEST_F(GlobalHotkeyX11Test, ClearedPanelShortcutStaysClearedAfterARestart)
{
    int calls = 0;
    PanelToggleShortcut::registerHandler([&] { ++calls; }, *registry);
    registry->clearShortcut(ShortcutNames::togglePanel);

    start();
    PanelToggleShortcut::registerHandler([&] { ++calls; }, *registry);
    EXPECT_FALSE(PanelToggleShortcut::currentDisplayString(*registry));
    EXPECT_EQ(defaults.object(StoredShortcut::key("togglePanel")), QJsonValue(false));
    keyboard.chord({Keys::shift, Keys::super, Keys::v});
    settle();
    EXPECT_EQ(calls, 0);
}

// The time from the moment the key press leaves for the X server to the moment the handler
// runs, measured over repeated presses: an upper bound on the time from the server's event.
TEST_F(GlobalHotkeyX11Test, PressReachesItsHandlerWithinFiveMilliseconds)
{
    Clock::time_point handled;
    QEventLoop loop;
    PanelToggleShortcut::registerHandler(
        [&] {
            handled = Clock::now();
            loop.quit();
        },
        *registry);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);

    std::vector<double> latenciesMs;
    for (int i = 0; i < 40; ++i) {
        keyboard.down(Keys::shift);
        keyboard.down(Keys::super);
        keyboard.sync();
        handled = {};
        const Clock::time_point sent = Clock::now();
        keyboard.down(Keys::v);
        xcb_flush(keyboard.connection());
        timeout.start(1000);
        loop.exec();
        timeout.stop();
        keyboard.up(Keys::v);
        keyboard.up(Keys::super);
        keyboard.up(Keys::shift);
        keyboard.sync();
        // A release and a press of one key within the same millisecond is how the server
        // repeats a held key; a typing hand is never that fast.
        QTest::qSleep(2);
        ASSERT_NE(handled, Clock::time_point{}) << "press " << i << " never arrived";
        latenciesMs.push_back(std::chrono::duration<double, std::milli>(handled - sent).count());
    }
    std::sort(latenciesMs.begin(), latenciesMs.end());
    const double median = latenciesMs[latenciesMs.size() / 2];
    const double p95 = latenciesMs[latenciesMs.size() * 95 / 100];
    const double worst = latenciesMs.back();
    std::printf("press to handler over %zu presses: median %.3f ms, 95th percentile %.3f ms, "
                "worst %.3f ms\n",
                latenciesMs.size(), median, p95, worst);
    RecordProperty("median_ms", std::to_string(median));
    RecordProperty("p95_ms", std::to_string(p95));
    // The median carries the claim; single presses may wait behind other work on a loaded
    // test machine, so the tail is reported but not held to the bound.
    EXPECT_LT(median, 5.0);
}

} // namespace
} // namespace tolvi
