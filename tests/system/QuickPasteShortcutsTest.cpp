/*
 * Drives the numbered paste shortcuts and the panel toggle through a HotkeyRegistry built on
 * in-memory defaults, a notification bus, a fake key grabber and a US layout. The controller's
 * applyMasterKey rewrites the nine slot chords from a modifier set. The tests read back the JSON
 * stored per shortcut name, the display, key and range texts, and the change notices on the bus.
 * They also check which handlers a faked key press reaches.
 */
#include "chordkit/StoredShortcut.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/NotificationBus.h"
#include "platform/x11/UsKeyboardLayout.h"
#include "support/FakeKeyGrabber.h"
#include "system/NumberedPasteShortcut.h"
#include "system/NumberedShortcutsController.h"
#include "system/PanelToggleShortcut.h"
#include "system/ShortcutNames.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

class QuickPasteShortcutsTest : public ::testing::Test
{
protected:
    QString stored(const QString &name)
    {
        const auto value = defaults.object(StoredShortcut::key(name));
        return value ? value->toString() : QStringLiteral("<none>");
    }

    InMemoryDefaultsStore defaults;
    NotificationBus bus;
    UsKeyboardLayout layout;
    test::FakeKeyGrabber grabber;
    // Declared after the members it takes, and the controller after it, because members are
    // initialised in declaration order; reordering these lines would hand them unbuilt objects.
    HotkeyRegistry registry{defaults, bus, grabber, layout};
    NumberedShortcutsController controller{registry};
};

TEST_F(QuickPasteShortcutsTest, FreshStartHoldsThePanelDefaultAndCommandDigits)
{
    controller.applyMasterKey(MasterKeyModifiers::defaultSet());
    PanelToggleShortcut::registerHandler([] {}, registry);

    EXPECT_EQ(stored("togglePanel"), R"({"carbonKeyCode":9,"carbonModifiers":768})");
    EXPECT_EQ(PanelToggleShortcut::currentDisplayString(registry), QStringLiteral("Shift+Super+V"));
    // Expected key codes indexed by slot minus one. They are not in ascending order, so each slot
    // is checked against its own entry.
    const int digitCodes[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
    for (int slot = 1; slot <= 9; ++slot) {
        EXPECT_EQ(stored(QStringLiteral("pasteItem%1").arg(slot)),
                  QStringLiteral(R"({"carbonKeyCode":%1,"carbonModifiers":256})")
                      .arg(digitCodes[slot - 1]));
    }
    EXPECT_EQ(NumberedPasteShortcut::displayString(3, registry), QStringLiteral("Super+3"));
    EXPECT_EQ(NumberedPasteShortcut::modifierFlags(9, registry), EventModifierFlag::command);
    const auto menu = PanelToggleShortcut::menuKeyEquivalent(registry);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->key, QStringLiteral("v"));
}

TEST_F(QuickPasteShortcutsTest, ModifierSetDecidesTheSlotChords)
{
    struct Case
    {
        MasterKeyModifiers modifiers;
        QString slot3Stored;
        QString slot3Display;
        QString range;
    };
    // An empty set leaves the bare digit, and raw value 15 is expected to name all four modifiers,
    // in Ctrl, Alt, Shift, Super order.
    const Case cases[] = {
        {MasterKeyModifiers{MasterKeyModifiers::option, MasterKeyModifiers::shift},
         R"({"carbonKeyCode":20,"carbonModifiers":2560})", QStringLiteral("Alt+Shift+3"),
         QStringLiteral("Alt+Shift+1–9")},
        {MasterKeyModifiers(), R"({"carbonKeyCode":20,"carbonModifiers":0})", QStringLiteral("3"),
         QStringLiteral("1–9")},
        {MasterKeyModifiers(15), R"({"carbonKeyCode":20,"carbonModifiers":6912})",
         QStringLiteral("Ctrl+Alt+Shift+Super+3"), QStringLiteral("Ctrl+Alt+Shift+Super+1–9")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slot3Display.toStdString());
        controller.applyMasterKey(c.modifiers);
        EXPECT_EQ(stored("pasteItem3"), c.slot3Stored);
        EXPECT_EQ(NumberedPasteShortcut::displayString(3, registry), c.slot3Display);
        // A row shows the key alone; the modifiers are named once for all nine.
        EXPECT_EQ(NumberedPasteShortcut::keyText(3, registry), QStringLiteral("3"));
        EXPECT_EQ(NumberedPasteShortcut::rangeText(registry), c.range);
    }
}

TEST_F(QuickPasteShortcutsTest, EveryApplyAnnouncesAllNineSlots)
{
    QStringList names;
    auto subscription =
        bus.observe(HotkeyRegistry::shortcutByNameDidChange,
                    [&](const Notification &n) { names << n.userInfo.value("name").toString(); });
    controller.applyMasterKey(MasterKeyModifiers::defaultSet());
    controller.applyMasterKey(MasterKeyModifiers::defaultSet());
    // Two applies of the same set give 18 notices: every apply announces all nine slots, changed
    // or not, in slot order starting at pasteItem1.
    ASSERT_EQ(names.size(), 18);
    EXPECT_EQ(names.first(), QStringLiteral("pasteItem1"));
    EXPECT_EQ(names.at(8), QStringLiteral("pasteItem9"));
}

TEST_F(QuickPasteShortcutsTest, SlotPressesCallTheirZeroBasedIndexUnlessPaused)
{
    controller.applyMasterKey(MasterKeyModifiers::defaultSet());
    std::vector<int> indexes;
    controller.registerHandlers([&](int index) { indexes.push_back(index); });
    grabber.press({18, 256});
    grabber.press({25, 256});
    EXPECT_EQ(indexes, (std::vector<int>{0, 8}));

    // Presses while paused are dropped, not held back: the next expectation shows none of them
    // arriving after unpausing.
    registry.setPaused(true);
    grabber.press({18, 256});
    EXPECT_EQ(indexes.size(), 2u);
    registry.setPaused(false);

    // Handlers add up: a second registration makes each press call twice.
    controller.registerHandlers([&](int index) { indexes.push_back(index + 100); });
    grabber.press({19, 256});
    EXPECT_EQ(indexes, (std::vector<int>{0, 8, 1, 101}));

    // Re-binding moves the presses to the new chords.
    controller.applyMasterKey(MasterKeyModifiers(MasterKeyModifiers::control));
    // After re-binding, the old chord {18, 256} reaches no handler. The new one calls both
    // registered handlers, so one press yields 0 and then 100.
    indexes.clear();
    grabber.press({18, 256});
    grabber.press({18, 0x1000});
    EXPECT_EQ(indexes, (std::vector<int>{0, 100}));
}

TEST_F(QuickPasteShortcutsTest, ClearedPanelShortcutAndSlotsOutOfRangeGiveNothing)
{
    registry.clearShortcut(ShortcutNames::togglePanel);
    EXPECT_FALSE(PanelToggleShortcut::currentDisplayString(registry));
    EXPECT_FALSE(PanelToggleShortcut::menuKeyEquivalent(registry));

    controller.applyMasterKey(MasterKeyModifiers::defaultSet());
    // Slot numbers run from 1 to 9; 0, 10 and -1 give no value rather than a clamped one.
    EXPECT_FALSE(NumberedPasteShortcut::displayString(0, registry));
    EXPECT_FALSE(NumberedPasteShortcut::displayString(10, registry));
    EXPECT_FALSE(NumberedPasteShortcut::modifierFlags(-1, registry));
    // numberedPasteSlots is zero-based, so entry 4 is slot 5.
    registry.clearShortcut(ShortcutNames::numberedPasteSlots[4]);
    EXPECT_FALSE(NumberedPasteShortcut::displayString(5, registry));
}

} // namespace
} // namespace tolvi
