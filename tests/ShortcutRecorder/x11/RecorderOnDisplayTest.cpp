// The recorder with the real registry on the test display: while it records, the global
// shortcuts let go of their keys, so the panel's own chord reaches the recorder instead of
// the panel, and the recorded chord is what fires afterwards.

#include "ShortcutRecorder/ShortcutRecorderView.h"
#include "chordkit/HotkeyRegistry.h"
#include "platform/InMemoryDefaultsStore.h"
#include "platform/KeyboardLayout.h"
#include "platform/NotificationBus.h"
#include "platform/x11/X11KeyGrabber.h"
#include "support/XTestKeyboard.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

using Keys = test::XTestKeyboard;
// A raw X key code sent through XTest; with Super held it is recorded as key code 40 with
// modifiers 256.
constexpr xcb_keycode_t keyK = 45;

TEST(RecorderOnDisplay, RecordsThePanelChordItselfAndThenANewOne)
{
    Keys keyboard;
    ASSERT_TRUE(keyboard.ok());
    InMemoryDefaultsStore defaults;
    NotificationBus bus;
    // Creation can fail, for example without a usable display, so the test stops early in that
    // case.
    auto grabber = X11KeyGrabber::create();
    ASSERT_TRUE(grabber);
    HotkeyRegistry registry(defaults, bus, *grabber, KeyboardLayout::current());
    // Shortcut{9, 768} is the chord the keyboard sends below as Shift+Super+V.
    const ShortcutName panel{QStringLiteral("togglePanel"), Shortcut{9, 768}};
    int fired = 0;
    registry.addKeyDownHandler(panel, [&] { ++fired; });

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    std::vector<std::optional<Shortcut>> changes;
    auto *recorder = new ShortcutRecorderView(
        panel, QStringLiteral("Record Shortcut"),
        [&](const std::optional<Shortcut> &s) { changes.push_back(s); },
        ShortcutRecorderServices{registry, bus, {}});
    layout->addWidget(recorder);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Sends the chord through XTest and then waits 150 ms so the X events reach the program before
    // anything is checked.
    const auto pressAndSettle = [&](std::initializer_list<xcb_keycode_t> keys) {
        keyboard.chord(keys);
        QTest::qWait(150);
    };

    pressAndSettle({Keys::shift, Keys::super, Keys::v});
    ASSERT_EQ(fired, 1) << "the panel chord should fire before any recording";

    // A click on the recorder starts a recording, which makes the registry let go of its grabbed
    // chords.
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->controller().isRecording());
    // The panel's own chord now reaches the recorder: the handler count stays at 1, the recording
    // ends, and the change callback receives the same chord.
    pressAndSettle({Keys::shift, Keys::super, Keys::v});
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(recorder->controller().isRecording());
    EXPECT_EQ(changes, (std::vector<std::optional<Shortcut>>{Shortcut{9, 768}}));

    QTest::mouseClick(recorder, Qt::LeftButton);
    // Super and Shift are held without a key so the pill can show them as live modifiers before
    // anything is recorded.
    keyboard.down(Keys::super);
    keyboard.down(Keys::shift);
    keyboard.sync();
    // Waits up to 2000 ms for the pill's text; on failure the actual text is printed.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return recorder->pill().liveModifiers == u"Shift+Super+"; }, 2000))
        << recorder->pill().liveModifiers.toStdString();
    // Shift is released before K, so the chord recorded below is Super+K only, not Shift+Super+K.
    keyboard.up(Keys::shift);
    keyboard.sync();
    QTest::qWait(100);
    pressAndSettle({keyK});
    keyboard.up(Keys::super);
    keyboard.sync();
    EXPECT_EQ(registry.shortcut(panel), (Shortcut{40, 256}));
    EXPECT_EQ(recorder->pill().shortcutText, QStringLiteral("Super+K"));

    // The new chord fires; the old one is free again.
    pressAndSettle({Keys::super, keyK});
    // The count of 2 comes from Super+K alone; the old Shift+Super+V no longer fires anything.
    pressAndSettle({Keys::shift, Keys::super, Keys::v});
    EXPECT_EQ(fired, 2);
}

} // namespace
} // namespace tolvi
