/*
 * Tests for ShortcutRecordingController against the fake registry, grabber and defaults that
 * RecorderFixture provides, with keys, clicks and window activation driven through the fixture's
 * helpers. The table test starts each case from the same point: the panel name holds panelDefault
 * and a new controller is recording. It then presses the case's keys and checks the feedback, the
 * stored chord, the recording and paused state, the beeps, the change callbacks and the posted
 * active-status values. The other tests cover stored defaults, starting twice, global chords while
 * recording, changes made by another controller, live modifiers, and the clicks and window changes
 * that end a recording.
 */
#include "RecorderFixture.h"

#include "chordkit/StoredShortcut.h"

#include <QTest>

namespace tolvi {
namespace {

using namespace test;
using Feedback = ShortcutRecordingController::Feedback;

constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers super = Qt::MetaModifier;
constexpr Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;

// Key code 9 with modifiers 768, the panel's default, which every table case restores before it
// starts; going by the cases below, 256 is the Super bit and 512 the Shift bit, so 768 carries
// both.
const Shortcut panelDefault{9, 768};
// Chords that another client of the desktop holds: the "reserved" ones.
const Shortcut reservedT{17, 0x1800}; // Ctrl+Alt+T
const Shortcut reservedL{37, 0x1800}; // Ctrl+Alt+L
// A press as the fixture takes it: the Qt key, the X key and the held modifiers; pressT and pressL
// produce the two reserved chords.
const Key pressT{Qt::Key_T, XKey::t, ctrlAlt};
const Key pressL{Qt::Key_L, XKey::l, ctrlAlt};
const Key shiftA{Qt::Key_A, XKey::a, shift};

const QString addModifier = QStringLiteral("Add Super, Alt or Ctrl");
const QString reserved = QStringLiteral("Reserved by the system. Press again to use it");

// One row of the key table: the keys pressed in order and what must hold after the last of them.
struct RecordingCase
{
    const char *what;
    std::vector<Key> keys;
    // Expected feedback after the last key only, since a later key replaces any earlier message.
    Feedback feedback;
    // Expected in both the registry and the controller; panelDefault means nothing was recorded.
    std::optional<Shortcut> stored;
    // Also the expected paused state of the registry, which pauses only while a recording runs.
    bool recording;
    // Whether the final press was passed on to the focused widget rather than consumed by the
    // recorder.
    bool lastPassedOn;
    // Beeps counted over the whole key sequence, not only the last key.
    int beeps;
    // Every value given to the change callback, in order; an empty list means it was never called.
    std::vector<std::optional<Shortcut>> onChange;
};

class ShortcutRecordingControllerTest : public RecorderFixture
{
protected:
    // Marks both reserved chords as taken by another client, so the first press of either only
    // warns and a repeat of the same chord records it.
    ShortcutRecordingControllerTest()
    {
        grabber.heldElsewhere = {{reservedT.carbonKeyCode, reservedT.carbonModifiers},
                                 {reservedL.carbonKeyCode, reservedL.carbonModifiers}};
    }
};

TEST_F(ShortcutRecordingControllerTest, KeyPressesDuringARecording)
{
    // In the reserved rows, a chord is recorded only when it comes twice in a row. In pressT,
    // shiftA, pressT the rejection drops the pending T, so the third press warns again, giving 3
    // beeps. In pressT, pressL, pressL the second L matches the pending L and is recorded after 2
    // beeps.
    const std::vector<RecordingCase> cases = {
        {"shift alone is not enough",
         {shiftA},
         Feedback::error(addModifier),
         panelDefault,
         true,
         false,
         1,
         {}},
        {"a bare letter",
         {{Qt::Key_A, XKey::a}},
         Feedback::error(addModifier),
         panelDefault,
         true,
         false,
         1,
         {}},
        {"command and a letter",
         {{Qt::Key_K, XKey::k, super}},
         Feedback::none(),
         Shortcut{40, 256},
         false,
         false,
         0,
         {Shortcut{40, 256}}},
        {"a function key needs no modifier",
         {{Qt::Key_F5, XKey::f5}},
         Feedback::none(),
         Shortcut{96, 0},
         false,
         false,
         0,
         {Shortcut{96, 0}}},
        {"shift and a function key",
         {{Qt::Key_F5, XKey::f5, shift}},
         Feedback::none(),
         Shortcut{96, 512},
         false,
         false,
         0,
         {Shortcut{96, 512}}},
        {"escape ends the recording",
         {{Qt::Key_Escape, XKey::escape}},
         Feedback::none(),
         panelDefault,
         false,
         false,
         0,
         {}},
        {"shift+escape is a chord",
         {{Qt::Key_Escape, XKey::escape, shift}},
         Feedback::error(addModifier),
         panelDefault,
         true,
         false,
         1,
         {}},
        {"command+escape is recorded",
         {{Qt::Key_Escape, XKey::escape, super}},
         Feedback::none(),
         Shortcut{53, 256},
         false,
         false,
         0,
         {Shortcut{53, 256}}},
        {"tab ends and moves focus on",
         {{Qt::Key_Tab, XKey::tab}},
         Feedback::none(),
         panelDefault,
         false,
         true,
         0,
         {}},
        {"shift+tab is a chord",
         {{Qt::Key_Backtab, XKey::tab, shift}},
         Feedback::error(addModifier),
         panelDefault,
         true,
         false,
         1,
         {}},
        {"backspace clears",
         {{Qt::Key_Backspace, XKey::backspace}},
         Feedback::none(),
         std::nullopt,
         false,
         false,
         0,
         {std::nullopt}},
        {"forward delete clears",
         {{Qt::Key_Delete, XKey::deleteKey}},
         Feedback::none(),
         std::nullopt,
         false,
         false,
         0,
         {std::nullopt}},
        {"shift+backspace is a chord",
         {{Qt::Key_Backspace, XKey::backspace, shift}},
         Feedback::error(addModifier),
         panelDefault,
         true,
         false,
         1,
         {}},
        {"a key without a key code",
         {{Qt::Key_K, 0, super}},
         Feedback::error(addModifier),
         panelDefault,
         true,
         false,
         1,
         {}},
        {"a reserved chord once",
         {pressT},
         Feedback::warning(reserved),
         panelDefault,
         true,
         false,
         1,
         {}},
        {"a reserved chord twice",
         {pressT, pressT},
         Feedback::none(),
         reservedT,
         false,
         false,
         1,
         {reservedT}},
        {"a rejection forgets the reserved chord",
         {pressT, shiftA, pressT},
         Feedback::warning(reserved),
         panelDefault,
         true,
         false,
         3,
         {}},
        {"a second reserved chord replaces the first",
         {pressT, pressL, pressT},
         Feedback::warning(reserved),
         panelDefault,
         true,
         false,
         3,
         {}},
        {"the replacing chord twice",
         {pressT, pressL, pressL},
         Feedback::none(),
         reservedL,
         false,
         false,
         2,
         {reservedL}},
        {"a rejection then a good chord",
         {shiftA, {Qt::Key_K, XKey::k, super}},
         Feedback::none(),
         Shortcut{40, 256},
         false,
         false,
         1,
         {Shortcut{40, 256}}},
    };

    // Each case resets the fixture's shared state and builds its own controller, so no case sees a
    // pending reserved chord, beeps or posts left by an earlier one.
    for (const RecordingCase &c : cases) {
        SCOPED_TRACE(c.what);
        registry.setShortcut(panelDefault, panel);
        beeps = 0;
        activeStatusPosts.clear();
        EventSink focus;
        std::vector<std::optional<Shortcut>> changes;
        ShortcutRecordingController controller(
            panel, [&](const std::optional<Shortcut> &s) { changes.push_back(s); }, services());

        // Starting must pause the registry; otherwise a chord such as the panel's own would fire
        // its handler instead of reaching the recorder.
        controller.startRecording();
        ASSERT_TRUE(registry.isPaused());
        bool passedOn = false;
        // Only the return of the final press is kept, which is what lastPassedOn describes.
        for (const Key &k : c.keys)
            passedOn = press(focus, k);

        // The streamed message shows the actual feedback text when the comparison fails.
        EXPECT_EQ(controller.feedback(), c.feedback) << controller.feedback().message.toStdString();
        EXPECT_EQ(registry.shortcut(panel), c.stored);
        EXPECT_EQ(controller.shortcut(), c.stored);
        EXPECT_EQ(controller.isRecording(), c.recording);
        EXPECT_EQ(registry.isPaused(), c.recording);
        EXPECT_EQ(passedOn, c.lastPassedOn);
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(changes, c.onChange);
        // Starting always posts true; a case that ended the recording by itself must also have
        // posted false, and nothing more.
        std::vector<QVariant> posts{true};
        if (!c.recording)
            posts.push_back(false);
        EXPECT_EQ(activeStatusPosts, posts);
        // Ends a recording still running so the registry is unpaused before the next case resets
        // it.
        controller.stopRecording();
    }
}

// Backspace on a name that has a default stores false under its key, so the cleared state is kept
// as a stored value.
TEST_F(ShortcutRecordingControllerTest, ClearingAKeyWithADefaultKeepsItClearedInTheDefaults)
{
    ShortcutRecordingController controller(panel, {}, services());
    controller.startRecording();
    EventSink focus;
    press(focus, {Qt::Key_Backspace, XKey::backspace});
    EXPECT_EQ(defaults.object(StoredShortcut::key(panel.rawValue)), QJsonValue(false));
}

// Stopping a controller that never started posts nothing, and a second start neither posts again
// nor adds a second key monitor.
TEST_F(ShortcutRecordingControllerTest, StartingTwiceMonitorsOnceAndStoppingIdlePostsNothing)
{
    ShortcutRecordingController controller(panel, {}, services());
    controller.stopRecording();
    EXPECT_TRUE(activeStatusPosts.empty());
    controller.startRecording();
    controller.startRecording();
    EXPECT_EQ(activeStatusPosts, std::vector<QVariant>{true});
    // One monitor: a reserved chord pressed once is seen once, so it only warns.
    grabber.heldElsewhere = {{reservedT.carbonKeyCode, reservedT.carbonModifiers}};
    EventSink focus;
    press(focus, pressT);
    EXPECT_EQ(controller.feedback(), Feedback::warning(reserved));
    EXPECT_TRUE(controller.isRecording());
}

// The registry's handler for the panel chord must stay silent while a recording holds the keys and
// fire again once it stops.
TEST_F(ShortcutRecordingControllerTest, GlobalShortcutsAreSilentOnlyWhileRecording)
{
    int fired = 0;
    registry.addKeyDownHandler(panel, [&] { ++fired; });
    ShortcutRecordingController controller(panel, {}, services());
    const HotKeyChord chord{9, 768};

    controller.startRecording();
    // While recording, the grabber holds no chords, so a press of the panel chord cannot reach the
    // registry's handler.
    EXPECT_TRUE(grabber.held.empty()); // the chord reaches the recorder, not the registry
    grabber.press(chord);
    EXPECT_EQ(fired, 0);

    controller.stopRecording();
    // After stopping, the registry grabs again, and the same chord fires its handler once.
    grabber.press(chord);
    EXPECT_EQ(fired, 1);
}

// Recording a chord through `other` updates this controller's shortcut; a change to a different
// name leaves it alone, and clearing the name empties it.
TEST_F(ShortcutRecordingControllerTest, FollowsChangesOfItsNameMadeElsewhere)
{
    int calls = 0;
    ShortcutRecordingController controller(
        panel, [&](const std::optional<Shortcut> &) { ++calls; }, services());
    ShortcutRecordingController other(panel, {}, services());
    const ShortcutName slot{QStringLiteral("pasteItem1"), std::nullopt};

    other.startRecording();
    EventSink focus;
    press(focus, {Qt::Key_K, XKey::k, super});
    EXPECT_EQ(controller.shortcut(), (Shortcut{40, 256}));

    registry.setShortcut(Shortcut{18, 256}, slot);
    EXPECT_EQ(controller.shortcut(), (Shortcut{40, 256}));
    registry.clearShortcut(panel);
    EXPECT_EQ(controller.shortcut(), std::nullopt);
    // The callback stays at 0: it reports only chords this controller records itself, not changes
    // it follows.
    EXPECT_EQ(calls, 0);
}

// Modifier keys pressed during a recording are passed on and tracked as live modifiers, and the
// error from the earlier shiftA stays until a real chord replaces it.
TEST_F(ShortcutRecordingControllerTest, ModifiersFollowTheKeysAndLeaveTheMessage)
{
    ShortcutRecordingController controller(panel, {}, services());
    controller.startRecording();
    EventSink focus;
    press(focus, shiftA);

    const Key shiftKey{Qt::Key_Shift, XKey::shiftL};
    const Key superKey{Qt::Key_Super_L, XKey::superL, shift};
    EXPECT_TRUE(press(focus, shiftKey)); // modifier keys are passed on
    EXPECT_EQ(controller.liveModifiers(), EventModifierFlag::shift);
    press(focus, superKey);
    EXPECT_EQ(controller.liveModifiers(), EventModifierFlag::shift | EventModifierFlag::command);
    release(focus, {Qt::Key_Super_L, XKey::superL, shift | super});
    release(focus, {Qt::Key_Shift, XKey::shiftL, shift});
    EXPECT_EQ(controller.liveModifiers(), 0u);
    EXPECT_EQ(controller.feedback(), Feedback::error(addModifier));

    press(focus, shiftKey);
    // Stopping while Shift is still down must reset the live modifiers, since no release will
    // arrive for them.
    controller.stopRecording();
    EXPECT_EQ(controller.liveModifiers(), 0u);
}

TEST_F(ShortcutRecordingControllerTest, ClicksNearTheAnchorKeepTheRecordingOthersEndItAndGoThrough)
{
    EventSink window;
    // The anchor spans x 100 to 249 and y 50 to 77 in the window, and the cases below probe its
    // edges.
    window.resize(400, 200);
    auto *anchor = new EventSink(&window);
    anchor->setGeometry(100, 50, 150, 28);
    EventSink otherWindow;
    otherWindow.resize(100, 100);
    window.show();
    otherWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&otherWindow));

    ShortcutRecordingController controller(panel, {}, services());
    controller.setAnchorView(anchor);

    struct ClickCase
    {
        const char *what;
        QWidget *target;
        QPoint at; // in the target's coordinates
        Qt::MouseButton button;
        bool keepsRecording;
    };
    // 98 is 2 px left of x 100 and 79 is 2 px below y 77, and both keep the recording; 253 is 4 px
    // right of x 249 and ends it, so the tolerance lies between 2 and 4 px.
    const ClickCase cases[] = {
        {"inside", anchor, {10, 10}, Qt::LeftButton, true},
        {"2 px left of it", &window, {98, 60}, Qt::LeftButton, true},
        {"2 px below it", &window, {120, 79}, Qt::RightButton, true},
        {"4 px right of it", &window, {253, 60}, Qt::LeftButton, false},
        {"elsewhere in its window", &window, {10, 10}, Qt::RightButton, false},
        {"in another window", &otherWindow, {10, 10}, Qt::LeftButton, false},
    };
    for (const ClickCase &c : cases) {
        SCOPED_TRACE(c.what);
        controller.startRecording();
        // Every target is an EventSink, so its click counter can be read.
        auto *sink = static_cast<EventSink *>(c.target);
        const int clicksBefore = sink->clicks;
        click(*c.target, c.at, c.button);
        EXPECT_EQ(controller.isRecording(), c.keepsRecording);
        // Ending the recording must not swallow the click; the target still counts it.
        EXPECT_EQ(sink->clicks, clicksBefore + 1); // the click still takes effect
        controller.stopRecording();
    }

    // Without an anchor, every click ends the recording.
    controller.setAnchorView(nullptr);
    controller.startRecording();
    // With no anchor set, even a click on the former anchor ends the recording.
    click(*anchor, {10, 10});
    EXPECT_FALSE(controller.isRecording());
}

// Activating another window moves the keyboard away from the anchor's window, which must end the
// recording and unpause the registry.
TEST_F(ShortcutRecordingControllerTest, TheAnchorWindowLosingTheKeyboardEndsTheRecording)
{
    EventSink window;
    EventSink other;
    window.show();
    other.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ShortcutRecordingController controller(panel, {}, services());
    controller.setAnchorView(&window);
    controller.startRecording();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(controller.isRecording());
    EXPECT_FALSE(registry.isPaused());
}

} // namespace
} // namespace tolvi
