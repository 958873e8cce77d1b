/*
 * Unit tests that drive HotkeyRegistry against an in-memory defaults store, a notification bus, a
 * US keyboard layout and a fake key grabber, so grabs and key presses are simulated rather than
 * sent to the display. The fixture builds a registry in its constructor, and restart() rebuilds
 * the registry and the grabber over the same defaults to stand for the next launch. In the fake
 * grabber, held is the set of chords the registry has grabbed, heldElsewhere marks chords another
 * client owns, and press() delivers a chord as a key press.
 */
#include "chordkit/HotkeyRegistry.h"
#include "chordkit/StoredShortcut.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/NotificationBus.h"
#include "platform/x11/UsKeyboardLayout.h"
#include "support/FakeKeyGrabber.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// 768 is 256 + 512: the bit that commandOne uses alone, plus one more.
const Shortcut shiftCommandV{9, 768};
const Shortcut commandOne{18, 256};
const Shortcut commandTwo{19, 256};

// Turns a Shortcut into the chord type that the fake grabber keys its sets by.
HotKeyChord chord(const Shortcut &s)
{
    return {s.carbonKeyCode, s.carbonModifiers};
}

class HotkeyRegistryTest : public ::testing::Test
{
protected:
    HotkeyRegistryTest() { restart(); }

    // A new registry over the same defaults: what the next launch of the program sees.
    void restart()
    {
        // The old registry is destroyed before the grabber it refers to is replaced, so it never
        // outlives its grabber.
        registry.reset();
        grabber = std::make_unique<test::FakeKeyGrabber>();
        registry = std::make_unique<HotkeyRegistry>(defaults, bus, *grabber, layout);
    }

    // The raw JSON kept under the name's storage key, or nullopt when there is no entry.
    std::optional<QJsonValue> stored(const QString &name)
    {
        return defaults.object(StoredShortcut::key(name));
    }

    InMemoryDefaultsStore defaults;
    NotificationBus bus;
    UsKeyboardLayout layout;
    std::unique_ptr<test::FakeKeyGrabber> grabber;
    std::unique_ptr<HotkeyRegistry> registry;

    // Only the panel name has a default; the two slots start with none.
    const ShortcutName panel{QStringLiteral("togglePanel"), shiftCommandV};
    const ShortcutName slot1{QStringLiteral("pasteItem1"), std::nullopt};
    const ShortcutName slot2{QStringLiteral("pasteItem2"), std::nullopt};
};

TEST_F(HotkeyRegistryTest, StoresTheDefaultOnlyWhenNothingIsStored)
{
    EXPECT_EQ(registry->shortcut(panel), shiftCommandV);
    // Asking for the shortcut wrote the default into the store as JSON.
    EXPECT_EQ(stored(panel.rawValue)->toString(),
              QStringLiteral(R"({"carbonKeyCode":9,"carbonModifiers":768})"));
    EXPECT_FALSE(registry->shortcut(slot1));
    EXPECT_FALSE(stored(slot1.rawValue));

    // Something unreadable is still something: the default does not overwrite it.
    defaults.setString(StoredShortcut::key(QStringLiteral("other")), QStringLiteral("junk"));
    const ShortcutName other{QStringLiteral("other"), shiftCommandV};
    EXPECT_FALSE(registry->shortcut(other));
    EXPECT_EQ(stored(other.rawValue)->toString(), QStringLiteral("junk"));
}

TEST_F(HotkeyRegistryTest, ClearedShortcutStaysClearedAcrossRestarts)
{
    registry->clearShortcut(panel);
    // A name with a default stores false when cleared, so the next start does not bring the
    // default back.
    ASSERT_EQ(stored(panel.rawValue), QJsonValue(false));
    restart();
    EXPECT_FALSE(registry->shortcut(panel));
    EXPECT_EQ(stored(panel.rawValue), QJsonValue(false));

    // Without a default, clearing removes the entry altogether.
    registry->setShortcut(commandOne, slot1);
    registry->clearShortcut(slot1);
    EXPECT_FALSE(stored(slot1.rawValue));
}

TEST_F(HotkeyRegistryTest, AnnouncesEveryStoredChangeButNotAClearOfNothing)
{
    QStringList names;
    auto subscription =
        bus.observe(HotkeyRegistry::shortcutByNameDidChange, [&](const Notification &n) {
            EXPECT_EQ(n.object, nullptr);
            names << n.userInfo.value(QStringLiteral("name")).toString();
        });
    registry->setShortcut(commandOne, slot1);
    registry->setShortcut(commandOne, slot1);
    registry->clearShortcut(slot1);
    registry->clearShortcut(slot1);
    registry->clearShortcut(slot2);
    // Three announcements: both sets, even the repeat of the same chord, and the first clear;
    // clearing slot1 again and clearing slot2, which never had a chord, announce nothing.
    EXPECT_EQ(names, (QStringList{"pasteItem1", "pasteItem1", "pasteItem1"}));
}

TEST_F(HotkeyRegistryTest, HandlersRunInOrderOnEveryPressOfTheCurrentShortcut)
{
    QStringList calls;
    registry->addKeyDownHandler(panel, [&] { calls << "first"; });
    registry->addKeyDownHandler(panel, [&] { calls << "second"; });
    // Adding the handlers has grabbed the panel's default chord.
    EXPECT_TRUE(grabber->held.count(chord(shiftCommandV)));

    grabber->press(chord(shiftCommandV));
    EXPECT_EQ(calls, (QStringList{"first", "second"}));

    // Moving the shortcut moves the grab; the old chord no longer fires.
    calls.clear();
    registry->setShortcut(commandTwo, panel);
    EXPECT_FALSE(grabber->held.count(chord(shiftCommandV)));
    grabber->press(chord(shiftCommandV));
    grabber->press(chord(commandTwo));
    // Only the press of commandTwo ran the handlers, so the list holds the same pair as before,
    // not four entries.
    EXPECT_EQ(calls, (QStringList{"first", "second"}));

    // A cleared name gives its grab back.
    registry->clearShortcut(panel);
    EXPECT_TRUE(grabber->held.empty());
}

TEST_F(HotkeyRegistryTest, TwoNamesOnOneChordBothFireAndKeepTheirGrab)
{
    int slot1Calls = 0, slot2Calls = 0;
    registry->setShortcut(commandOne, slot1);
    registry->setShortcut(commandOne, slot2);
    registry->addKeyDownHandler(slot1, [&] { ++slot1Calls; });
    registry->addKeyDownHandler(slot2, [&] { ++slot2Calls; });
    grabber->press(chord(commandOne));
    EXPECT_EQ(slot1Calls, 1);
    EXPECT_EQ(slot2Calls, 1);

    // Moving one of them away must not take the chord from the other.
    registry->setShortcut(commandTwo, slot1);
    grabber->press(chord(commandOne));
    EXPECT_EQ(slot2Calls, 2);
    EXPECT_EQ(slot1Calls, 1);
}

TEST_F(HotkeyRegistryTest, PauseSilencesEveryHandlerAndGivesTheKeysBack)
{
    int calls = 0;
    registry->addKeyDownHandler(panel, [&] { ++calls; });
    registry->setShortcut(commandOne, slot1);
    registry->addKeyDownHandler(slot1, [&] { ++calls; });

    registry->setPaused(true);
    EXPECT_TRUE(registry->isPaused());
    EXPECT_TRUE(grabber->held.empty());
    // A change while paused is stored but grabbed only after the pause.
    registry->setShortcut(commandTwo, slot1);
    EXPECT_TRUE(grabber->held.empty());

    registry->setPaused(false);
    // On resume, both current chords are grabbed: the panel default and slot1's new commandTwo;
    // commandOne, which slot1 left during the pause, is not.
    EXPECT_EQ(grabber->held, (std::set<HotKeyChord>{chord(shiftCommandV), chord(commandTwo)}));
    grabber->press(chord(shiftCommandV));
    grabber->press(chord(commandTwo));
    EXPECT_EQ(calls, 2);
}

TEST_F(HotkeyRegistryTest, AHandlerThatPausesStopsTheRestOfThatPress)
{
    int later = 0;
    // The first handler pauses during the press; the second, added after it, must then be skipped.
    registry->addKeyDownHandler(panel, [&] { registry->setPaused(true); });
    registry->addKeyDownHandler(panel, [&] { ++later; });
    grabber->press(chord(shiftCommandV));
    EXPECT_EQ(later, 0);
}

TEST_F(HotkeyRegistryTest, RefusedGrabKeepsTheStoredShortcutWithoutFiring)
{
    grabber->heldElsewhere.insert(chord(shiftCommandV));
    QStringList refusals;
    registry->setRefusalReporter([&](const QString &text) { refusals.append(text); });
    int calls = 0;
    registry->addKeyDownHandler(panel, [&] { ++calls; });
    // The refusal is reported once, as readable text, and the stored shortcut is kept.
    EXPECT_EQ(refusals, QStringList{QStringLiteral("Shift+Super+V")});
    EXPECT_EQ(registry->shortcut(panel), shiftCommandV);
    EXPECT_TRUE(grabber->held.empty());
    grabber->press(chord(shiftCommandV));
    EXPECT_EQ(calls, 0);
    // The refusal is remembered, not retried on every unrelated change.
    const int attempts = grabber->grabCalls;
    registry->setShortcut(commandOne, slot1);
    // Setting slot1 makes exactly one grab attempt, for commandOne; the refused panel chord is not
    // tried again.
    EXPECT_EQ(grabber->grabCalls, attempts + 1);
}

TEST_F(HotkeyRegistryTest, ReservedMeansHeldByAnotherClient)
{
    grabber->heldElsewhere.insert(chord(commandTwo));
    // This chord is held elsewhere too, yet the check below still reports it as free.
    grabber->heldElsewhere.insert(HotKeyChord{111, 0});
    EXPECT_TRUE(registry->isReservedBySystem(commandTwo));
    EXPECT_FALSE(registry->isReservedBySystem(commandOne));
    EXPECT_FALSE(registry->isReservedBySystem(Shortcut{111, 0})); // F12 alone never counts
    // No menu item uses commandOne, and the chord checked with isDisallowed is allowed.
    EXPECT_FALSE(registry->menuItemTitleUsing(commandOne));
    EXPECT_FALSE(registry->isDisallowed(Shortcut{0, 2048}));
}

TEST_F(HotkeyRegistryTest, ShortcutFromKeyEventUsesThePhysicalKeyAndFourModifiers)
{
    // X keycode 55 is the key of V; Super is Command.
    const QKeyEvent press(QEvent::KeyPress, Qt::Key_V,
                          Qt::ShiftModifier | Qt::MetaModifier | Qt::KeypadModifier, 55, 0, 0);
    // The keypad modifier is dropped, so the result is the same as for Shift+Super alone.
    EXPECT_EQ(registry->shortcutFromKeyEvent(&press), shiftCommandV);
    // On another layout the same key types something else; the shortcut stays the key's.
    const QKeyEvent other(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, 24, 0,
                          0);
    // Control and Alt give two modifier bits, 0x1000 | 0x800 = 0x1800; key code 12 follows from X
    // keycode 24 alone, whatever the event's Qt key.
    EXPECT_EQ(registry->shortcutFromKeyEvent(&other), (Shortcut{12, 0x1000 | 0x800}));
    const QMouseEvent click(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    // Anything other than a key event, and a null event, gives no shortcut.
    EXPECT_FALSE(registry->shortcutFromKeyEvent(&click));
    EXPECT_FALSE(registry->shortcutFromKeyEvent(nullptr));
}

} // namespace
} // namespace tolvi

namespace tolvi {
namespace {

TEST_F(HotkeyRegistryTest, TellsWhichNamesTheDesktopRefused)
{
    grabber->heldElsewhere.insert(chord(commandOne));
    registry->setShortcut(commandOne, slot1);
    registry->setShortcut(commandTwo, slot2);
    // Only slot1's chord is held by another client, so only slot1 counts as refused.
    EXPECT_TRUE(registry->isRefused(slot1));
    EXPECT_FALSE(registry->isRefused(slot2));
    // Not registered with the desktop (only stored by default): nothing was refused.
    EXPECT_FALSE(registry->isRefused(panel));

    // A paused registry holds no grabs, so nothing counts as refused until it resumes.
    registry->setPaused(true);
    EXPECT_FALSE(registry->isRefused(slot1));
    registry->setPaused(false);
    // Resuming tries the grabs again, and slot1's chord is refused once more.
    EXPECT_TRUE(registry->isRefused(slot1));

    // Moving the name to a free chord clears it; clearing the shortcut too.
    registry->setShortcut(Shortcut{20, 256}, slot1);
    EXPECT_FALSE(registry->isRefused(slot1));
    registry->setShortcut(commandOne, slot1);
    registry->clearShortcut(slot1);
    EXPECT_FALSE(registry->isRefused(slot1));
}

} // namespace
} // namespace tolvi
