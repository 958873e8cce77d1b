/*
 * Tests the shortcuts pane. Its four modifier buttons each flip one master-key bit, store it, and
 * rebind the quick-paste chords at once. The pane also lists the chords the desktop grabber
 * refused. Cases that seed settingsDefaults rebuild the store before making a pane, so the pane
 * starts from the seeded value.
 */
#include "SettingsFixture.h"

#include "DesignSystem/TolviShortcutRecorder.h"
#include "chordkit/StoredShortcut.h"
#include "settings/ShortcutSettingsView.h"
#include "system/ShortcutNames.h"

#include <QLabel>
#include <QTest>

namespace tolvi {
namespace {

class ShortcutSettingsViewTest : public test::SettingsFixture
{
protected:
    // The pane is sized and shown, and pending events are processed, so its layout has run before
    // the test inspects it.
    std::unique_ptr<ShortcutSettingsView> makePane()
    {
        auto pane = std::make_unique<ShortcutSettingsView>(*store, *numbered, services());
        pane->resize(620, 550);
        pane->show();
        QCoreApplication::processEvents();
        return pane;
    }
    // The chord bound to quick-paste slot 1 now.
    std::optional<Shortcut> slotOne()
    {
        return registry->shortcut(ShortcutNames::numberedPasteSlots[0]);
    }
};

TEST_F(ShortcutSettingsViewTest, ModifierButtonsToggleTheirBitAndRebindAtOnce)
{
    // Bits 0x10 and 0x20 lie outside the four flags: they stay in the stored value but add no
    // modifier to the chord. For example, 0x39 with Shift tapped keeps 0x31 and binds Command
    // alone.
    const struct
    {
        int stored;
        size_t button; // 0 command, 1 option, 2 control, 3 shift
        int expected;
        int expectedCarbon; // modifiers of the slot-1 chord afterwards
    } cases[] = {
        {1, 3, 9, CarbonModifier::command | CarbonModifier::shift},
        {1, 0, 0, 0},
        {0x31, 0, 0x30, 0}, // unknown bits stay and bind nothing
        {0x30, 1, 0x32, CarbonModifier::option},
        {0x39, 3, 0x31, CarbonModifier::command},
        {6, 2, 2, CarbonModifier::option},
    };
    for (const auto &c : cases) {
        // makeStore after seeding makes the new store and the new pane read c.stored.
        settingsDefaults.setInteger(SettingsStore::masterKeyModifiersKey, c.stored);
        makeStore();
        auto pane = makePane();
        const auto &buttons = pane->modifierButtons();
        // Named as a Linux keyboard names the keys.
        QStringList names;
        for (ModifierButton *button : buttons) {
            names << button->text();
            EXPECT_FALSE(button->toolTip().isEmpty());
        }
        EXPECT_EQ(names, (QStringList{"Super", "Alt", "Ctrl", "Shift"}));
        // Before any click, each button's drawn state matches whether its flag is in the stored
        // value.
        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->isShownSelected(),
                      MasterKeyModifiers(c.stored).contains(buttons[i]->flag()));
        QTest::mouseClick(buttons[c.button], Qt::LeftButton);
        QCoreApplication::processEvents();
        // The click writes straight through to the defaults.
        EXPECT_EQ(settingsDefaults.integerIfInteger(SettingsStore::masterKeyModifiersKey),
                  c.expected)
            << c.stored;
        EXPECT_EQ(buttons[c.button]->isShownSelected(),
                  MasterKeyModifiers(c.expected).contains(buttons[c.button]->flag()));
        ASSERT_TRUE(slotOne());
        EXPECT_EQ(slotOne()->carbonModifiers, c.expectedCarbon) << c.stored;
        // Only the modifiers change; the key stays slot 1's digit.
        EXPECT_EQ(slotOne()->carbonKeyCode, ShortcutNames::digitKeyCodes[0]);
    }
}

TEST_F(ShortcutSettingsViewTest, ShowsWhichChordsTheDesktopRefused)
{
    // Another program holds Super+1 and Super+2; the panel chord is free.
    const auto superDigit = [](int slot) {
        return HotKeyChord{ShortcutNames::digitKeyCodes[size_t(slot)], CarbonModifier::command};
    };
    // heldElsewhere lists the chords the test grabber refuses, as if another program held them.
    grabber.heldElsewhere = {superDigit(0), superDigit(1)};
    // Handlers are registered and the master key applied before the pane exists, so the refusals
    // are already known when it is built.
    registry->addKeyDownHandler(ShortcutNames::togglePanel, [] {});
    numbered->registerHandlers([](int) {});
    numbered->applyMasterKey(store->masterKeyModifiers());
    auto pane = makePane();
    EXPECT_FALSE(pane->panelRefusedLabel()->isVisibleTo(pane.get()));
    ASSERT_TRUE(pane->quickPasteRefusedLabel()->isVisibleTo(pane.get()));
    const QString text = pane->quickPasteRefusedLabel()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Super+1, Super+2"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Super+3")));
    // The notice also suggests a modifier combination to try.
    EXPECT_TRUE(text.contains(QStringLiteral("for example Alt+Super."))) << text.toStdString();

    // Picking Option as well moves the chords off the taken ones: the notice goes at once.
    QTest::mouseClick(pane->modifierButtons()[1], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->quickPasteRefusedLabel()->isVisibleTo(pane.get()));

    // A panel chord taken elsewhere is named too.
    grabber.heldElsewhere.insert(HotKeyChord{9, CarbonModifier::command | CarbonModifier::control});
    registry->setShortcut(
        Shortcut::fromCarbon(9, CarbonModifier::command | CarbonModifier::control),
        ShortcutNames::togglePanel);
    // The pane reacts to the rebinding without being rebuilt once the queued events run.
    QCoreApplication::processEvents();
    ASSERT_TRUE(pane->panelRefusedLabel()->isVisibleTo(pane.get()));
    EXPECT_TRUE(pane->panelRefusedLabel()->text().contains(QStringLiteral("Ctrl+Super+V")));
}

} // namespace
} // namespace tolvi
