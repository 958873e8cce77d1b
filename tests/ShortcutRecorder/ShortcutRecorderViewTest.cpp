/*
 * Drives ShortcutRecorderView with Qt events sent straight to it inside a shown window, and checks
 * what its pill reports (label text, colour, font, border and fill), the clear button,
 * accessibility and the style it inherits, all against the fixture's registry and grabber. Fixture
 * tests must call makeRecorder first: it builds the window and the control and records every value
 * the control's callback reports. Helpers fake key presses and releases, hover enter and leave,
 * and render the control offscreen to read drawn pixels. A last free test checks how modifierNames
 * orders and names modifiers.
 */
#include "RecorderFixture.h"

#include "ShortcutRecorder/ShortcutRecorderView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace tolvi {
namespace {

using namespace test;
using Feedback = ShortcutRecordingController::Feedback;

// Unlike the fixture's press, this works on any widget and reports nothing, so it serves releases
// as well as presses.
void sendKey(QWidget &receiver, QEvent::Type type, const Key &k)
{
    QKeyEvent event(type, k.key, k.modifiers, k.xKeycode, 0, 0);
    QApplication::sendEvent(&receiver, &event);
}

// The enter position is fixed at (5,5), which lies inside any control at least as large as the
// 150×28 checked below. Leave carries no position.
void hover(QWidget &widget, bool over)
{
    if (over) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(widget.mapToGlobal(QPoint(5, 5))));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// The colour of one pixel of the control drawn over transparency.
QColor pixelAt(QWidget &widget, QPoint at)
{
    // A premultiplied image filled with transparency keeps, in each pixel's alpha, only what the
    // control painted. The disabled-opacity check depends on this, and DrawChildren alone leaves
    // the window background unpainted.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(at);
}

class ShortcutRecorderViewTest : public RecorderFixture
{
protected:
    // A control for a name without a default, in a shown window.
    ShortcutRecorderView &makeRecorder()
    {
        // Each call replaces the previous window. addWidget reparents the recorder into the
        // window, so the window owns it and the recorder pointer does not.
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        recorder = new ShortcutRecorderView(
            name, QStringLiteral("Record Shortcut"),
            [this](const std::optional<Shortcut> &s) { changes.push_back(s); }, services());
        layout->addWidget(recorder);
        window->show();
        window->activateWindow();
        // This is EXPECT rather than ASSERT because gtest's ASSERT macros need a void function. A
        // failure is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *recorder;
    }

    // No default shortcut: an empty control shows the placeholder, and clearing leaves nothing
    // stored.
    const ShortcutName name{QStringLiteral("pasteItem1"), std::nullopt};
    const ShortcutRecorderStyle &style = ShortcutRecorderStyle::defaultStyle();
    std::unique_ptr<QWidget> window;
    ShortcutRecorderView *recorder = nullptr;
    // One entry per callback call; std::nullopt records a clear.
    std::vector<std::optional<Shortcut>> changes;
};

TEST_F(ShortcutRecorderViewTest, ShowsEachStateOfARecording)
{
    ShortcutRecorderView &view = makeRecorder();

    // Nothing stored: the placeholder, a thin border in the border colour.
    auto label = view.pill().label(style);
    EXPECT_EQ(label.text, QStringLiteral("Record Shortcut"));
    EXPECT_EQ(label.color, style.secondaryText);
    EXPECT_EQ(label.font, style.font);
    EXPECT_EQ(view.pill().borderWidth(style), 1.0);
    EXPECT_GE(view.width(), 150);
    EXPECT_GE(view.height(), 28);

    // A click records: the prompt and border in the accent colour, no hover fill.
    hover(view, true);
    // The pointer is already over the control, yet while recording the fill below stays the plain
    // background rather than the hover fill.
    QTest::mouseClick(&view, Qt::LeftButton);
    ASSERT_TRUE(view.controller().isRecording());
    // Starting a recording pauses the registry. Every way a recording ends must unpause it, as
    // ARecordingEndsWhenTheControlIsDisabledHiddenOrDestroyed checks.
    EXPECT_TRUE(registry.isPaused());
    label = view.pill().label(style);
    EXPECT_EQ(label.text, QStringLiteral("Press shortcut…"));
    EXPECT_EQ(label.color, style.accent);
    EXPECT_EQ(view.pill().borderColor(style), style.accent);
    EXPECT_EQ(view.pill().borderWidth(style), 1.5);
    EXPECT_EQ(view.pill().fill(style), style.background);
    EXPECT_FALSE(view.clearButton()->isVisible());

    // Held modifiers, in the field's shortcut font with tracking.
    sendKey(view, QEvent::KeyPress, {Qt::Key_Shift, XKey::shiftL});
    // The second press carries ShiftModifier because Shift is already held. The label shows the
    // held modifiers followed by an ellipsis.
    sendKey(view, QEvent::KeyPress, {Qt::Key_Super_L, XKey::superL, Qt::ShiftModifier});
    label = view.pill().label(style);
    EXPECT_EQ(label.text, QStringLiteral("Shift+Super+…"));
    EXPECT_EQ(label.font.pointSizeF(), style.shortcutFont.pointSizeF());
    EXPECT_EQ(label.font.pixelSize(), style.shortcutFont.pixelSize());
    EXPECT_EQ(label.font.letterSpacing(), 1.5);
    // Super's release carries MetaModifier, the modifier Qt gives Super. Once both keys are up,
    // the label returns to the prompt.
    sendKey(view, QEvent::KeyRelease,
            {Qt::Key_Super_L, XKey::superL, Qt::ShiftModifier | Qt::MetaModifier});
    sendKey(view, QEvent::KeyRelease, {Qt::Key_Shift, XKey::shiftL, Qt::ShiftModifier});
    EXPECT_EQ(view.pill().label(style).text, QStringLiteral("Press shortcut…"));

    // A rejection in the error colour; a long warning widens the field.
    sendKey(view, QEvent::KeyPress, {Qt::Key_A, XKey::a, Qt::ShiftModifier});
    EXPECT_EQ(view.pill().label(style).color, style.error);
    EXPECT_EQ(view.pill().borderColor(style), style.error);
    // Sets what the fake grabber reports as held elsewhere before the Ctrl+Alt+T press, which is
    // then shown in the warning colour, not the error colour, and its longer text widens the size
    // hint past 150.
    grabber.heldElsewhere = {{17, 0x1800}};
    sendKey(view, QEvent::KeyPress, {Qt::Key_T, XKey::t, Qt::ControlModifier | Qt::AltModifier});
    EXPECT_EQ(view.pill().label(style).color, ShortcutRecorderPill::warningColor());
    EXPECT_EQ(view.pill().borderColor(style), ShortcutRecorderPill::warningColor());
    EXPECT_GT(view.sizeHint().width(), 150);

    // Accepted: the registry's text in the text colour; the callback hears of it.
    sendKey(view, QEvent::KeyPress, {Qt::Key_K, XKey::k, Qt::MetaModifier});
    EXPECT_FALSE(view.controller().isRecording());
    EXPECT_FALSE(registry.isPaused());
    label = view.pill().label(style);
    EXPECT_EQ(label.text, QStringLiteral("Super+K"));
    EXPECT_EQ(label.color, style.text);
    EXPECT_EQ(label.font.letterSpacing(), 1.5);
    EXPECT_EQ(changes, (std::vector<std::optional<Shortcut>>{Shortcut{40, 256}}));
}

TEST_F(ShortcutRecorderViewTest, HoverOffersTheClearButtonOnlyForAStoredShortcut)
{
    // The shortcut is stored before the control exists, so the control starts out with a value to
    // clear.
    registry.setShortcut(Shortcut{18, 256}, name);
    ShortcutRecorderView &view = makeRecorder();
    EXPECT_EQ(view.pill().fill(style), style.background);

    hover(view, true);
    EXPECT_EQ(view.pill().fill(style), style.hoverBackground);
    ASSERT_TRUE(view.clearButton()->isVisible());
    EXPECT_EQ(view.clearButton()->toolTip(), QStringLiteral("Remove shortcut"));
    // QRect::right() is inclusive, so the button's last column is width−3, leaving two pixel
    // columns before the control's edge.
    EXPECT_EQ(view.clearButton()->geometry().right(), view.width() - 3);

    // Clearing removes the shortcut, reports nullopt once and starts no recording. The pointer is
    // still over the control, so the hover fill stays.
    QTest::mouseClick(view.clearButton(), Qt::LeftButton);
    EXPECT_FALSE(registry.shortcut(name).has_value());
    EXPECT_EQ(changes, (std::vector<std::optional<Shortcut>>{std::nullopt}));
    EXPECT_EQ(view.pill().label(style).text, QStringLiteral("Record Shortcut"));
    EXPECT_FALSE(view.clearButton()->isVisible());
    EXPECT_EQ(view.pill().fill(style), style.hoverBackground);
    EXPECT_FALSE(view.controller().isRecording());

    hover(view, false);
    EXPECT_EQ(view.pill().fill(style), style.background);
}

TEST_F(ShortcutRecorderViewTest, ARecordingEndsWhenTheControlIsDisabledHiddenOrDestroyed)
{
    ShortcutRecorderView &view = makeRecorder();
    // A destroyed control has no controller left to ask: only the registry tells.
    const auto recordAndThen = [&](const std::function<void()> &action, bool destroysView = false) {
        // activate starts a recording without a click. An ASSERT inside this lambda returns from
        // the lambda only, not from the test.
        view.activate();
        ASSERT_TRUE(registry.isPaused());
        action();
        if (!destroysView) {
            EXPECT_FALSE(view.controller().isRecording());
        }
        EXPECT_FALSE(registry.isPaused());
    };
    recordAndThen([&] { view.setEnabled(false); });

    // Disabled: half opacity, and neither a click nor the accessibility action records.
    const QColor enabledFill = [&] {
        // The first action left the control disabled, so it is re-enabled before the reference
        // fill is read.
        view.setEnabled(true);
        return pixelAt(view, {6, view.height() / 2});
    }();
    view.setEnabled(false);
    // Disabled painting is at half opacity: the alpha at x=6, mid-height, must be half the enabled
    // alpha to within 0.02.
    EXPECT_NEAR(pixelAt(view, {6, view.height() / 2}).alphaF(), enabledFill.alphaF() * 0.5, 0.02);
    QTest::mouseClick(&view, Qt::LeftButton);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    // Neither this action nor the click above may start a recording while the control is disabled.
    accessible->actionInterface()->doAction(QStringLiteral("Record shortcut"));
    EXPECT_FALSE(view.controller().isRecording());
    view.setEnabled(true);

    // Hiding the window, not the control itself, must also end the recording. The window is shown
    // again so the next activate works on a visible control.
    recordAndThen([&] { window->hide(); });
    window->show();
    recordAndThen(
        [&] {
            // Clearing recorder keeps later code from reaching the deleted control; view is not
            // touched after this action.
            delete recorder;
            recorder = nullptr;
        },
        true);
}

TEST_F(ShortcutRecorderViewTest, AccessibleAsAButtonThatRecords)
{
    ShortcutRecorderView &view = makeRecorder();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Keyboard shortcut"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Not set"));
    EXPECT_EQ(accessible->actionInterface()->actionNames(),
              QStringList{QStringLiteral("Record shortcut")});

    // Shift+Super+V is stored after the interface is fetched, so the Value text is read from the
    // registry at query time.
    registry.setShortcut(Shortcut{9, 768}, name);
    accessible->actionInterface()->doAction(QStringLiteral("Record shortcut"));
    EXPECT_TRUE(view.controller().isRecording());
    // The value stays the stored shortcut while recording.
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Shift+Super+V"));
}

TEST_F(ShortcutRecorderViewTest, TakesTheStyleOfItsNearestStyledAncestor)
{
    ShortcutRecorderView &view = makeRecorder();
    // With no styled ancestor, the control reports the default style.
    EXPECT_EQ(shortcutRecorderStyle(&view), ShortcutRecorderStyle::defaultStyle());

    ShortcutRecorderStyle wide = style;
    wide.minWidth = 300;
    wide.border = QColor(Qt::green);
    // Styling the window is enough, because the control looks the style up through its ancestors.
    // The size hint then takes minWidth 300, and the top pixel row at mid-width is drawn in the
    // green border colour.
    setShortcutRecorderStyle(window.get(), wide);
    EXPECT_EQ(shortcutRecorderStyle(&view), wide);
    EXPECT_EQ(view.sizeHint().width(), 300);
    EXPECT_EQ(pixelAt(view, {view.width() / 2, 0}).green(), 255);
}

TEST(ModifierNames, InCtrlAltShiftSuperOrder)
{
    // Output follows Ctrl, Alt, Shift, Super order whatever order the flags are given in. command
    // is named Super and option Alt, and no flags give an empty string.
    EXPECT_EQ(modifierNames(EventModifierFlag::shift | EventModifierFlag::command),
              QStringLiteral("Shift+Super+"));
    EXPECT_EQ(modifierNames(EventModifierFlag::command | EventModifierFlag::shift |
                            EventModifierFlag::option | EventModifierFlag::control),
              QStringLiteral("Ctrl+Alt+Shift+Super+"));
    EXPECT_EQ(modifierNames(0), QString());
}

} // namespace
} // namespace tolvi
