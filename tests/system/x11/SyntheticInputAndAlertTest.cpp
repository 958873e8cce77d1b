// Trust, the paste chord and the permission alert on real X servers: the test display (with
// XTEST, under a window manager) and TOLVI_NOXTEST_DISPLAY, a server started without XTEST.

#include "platform/x11/MessageBoxAlertPresenter.h"
#include "platform/x11/X11SyntheticInput.h"
#include "system/AccessibilityPermission.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace tolvi {
namespace {

// Owns a second X connection, used to reach a display other than the one Qt opened. Callers must
// check ok() before use, and the destructor disconnects in either case.
struct XcbConnection
{
    explicit XcbConnection(const char *display) : connection(xcb_connect(display, nullptr)) {}
    ~XcbConnection() { xcb_disconnect(connection); }
    bool ok() const { return connection && !xcb_connection_has_error(connection); }
    xcb_connection_t *connection;
};

// Reuses Qt's own connection, so the fake key presses and keymap queries reach the same display
// the test windows are on.
xcb_connection_t *qtConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Returns the first keycode mapped to the keysym, or 0 when none is mapped; callers treat 0 as
// unusable. Both the keycode list and the symbol table are freed here.
xcb_keycode_t keycodeOf(xcb_connection_t *connection, xcb_keysym_t keysym)
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

bool isKeyDown(xcb_connection_t *connection, xcb_keycode_t code)
{
    xcb_query_keymap_reply_t *keymap =
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    // The keymap reply is a bitmask with one bit per keycode. For example, keycode 50 is bit 2 of
    // byte 6. A failed query reads as "not down".
    const bool down = keymap && (keymap->keys[code / 8] & (1 << (code % 8)));
    std::free(keymap);
    return down;
}

TEST(SyntheticInput, TrustedOnTheTestDisplayWhichOffersXTest)
{
    EXPECT_TRUE(AccessibilityPermission::isTrusted());
}

TEST(SyntheticInput, UntrustedOnADisplayWithoutXTest)
{
    const char *display = std::getenv("TOLVI_NOXTEST_DISPLAY");
    // An unset or empty variable means no such server was started, so the test is skipped rather
    // than failed.
    if (!display || !*display)
        GTEST_SKIP() << "TOLVI_NOXTEST_DISPLAY names no display without XTEST";
    XcbConnection withoutXTest(display);
    ASSERT_TRUE(withoutXTest.ok()) << display;
    // Builds the input on the XTEST-less connection, so availability, trust and posting all run
    // against a server that lacks the extension.
    X11SyntheticInput input(withoutXTest.connection);
    EXPECT_FALSE(input.isAvailable());
    EXPECT_FALSE(AccessibilityPermission::isTrusted(input));
    EXPECT_FALSE(input.postPasteChord(PasteChord::controlV));
}

// The chord must reach the focused window as Control+V alone, even while the user still
// holds the modifiers of the shortcut that started the paste.
TEST(SyntheticInput, PasteChordPastesIntoTheFocusedWindowDespiteHeldModifiers)
{
    xcb_connection_t *connection = qtConnection();
    QApplication::clipboard()->setText(QStringLiteral("zebra"));
    QLineEdit target;
    target.setWindowTitle(QStringLiteral("paste target"));
    target.show();
    target.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&target));
    target.setFocus();

    const xcb_keycode_t shift = keycodeOf(connection, 0xffe1 /* Shift_L */);
    const xcb_keycode_t super = keycodeOf(connection, 0xffeb /* Super_L */);
    ASSERT_NE(shift, 0);
    ASSERT_NE(super, 0);
    // Holds Shift and Super down, as a user would while still pressing the shortcut that started
    // the paste.
    xcb_test_fake_input(connection, XCB_KEY_PRESS, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_PRESS, super, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection);
    // Whatever happens below, leave the shared display's keyboard as it was.
    const auto releaseKeys = [connection, shift, super](void *) {
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, shift, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, super, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_flush(connection);
    };
    // The unique_ptr serves only as a scope guard. Its deleter releases both keys on every exit,
    // including a failed ASSERT's early return. It holds the non-null connection pointer because a
    // unique_ptr never calls its deleter on null.
    std::unique_ptr<void, decltype(releaseKeys)> keyGuard(connection, releaseKeys);
    // Waits until the server reports Shift down, so the chord is posted while the modifiers are
    // really held and does not race the fake presses.
    ASSERT_TRUE(QTest::qWaitFor([&] { return isKeyDown(connection, shift); }, 2000));

    ASSERT_TRUE(X11SyntheticInput::shared().postPasteChord(PasteChord::controlV));
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.text() == QStringLiteral("zebra"); }, 3000))
        << target.text().toStdString();
    // These checks run before keyGuard releases anything. After the paste, Shift, Super and
    // Control must all read as up.
    EXPECT_FALSE(isKeyDown(connection, shift));
    EXPECT_FALSE(isKeyDown(connection, super));
    EXPECT_FALSE(isKeyDown(connection, keycodeOf(connection, 0xffe3 /* Control_L */)));
}

// Runs the alert and, once it is up, records whether it has the keyboard and presses `button`.
int runAlertAndPress(const QString &button, bool *wasActive, QString *defaultButton)
{
    // A zero-delay timer fires inside runModal's event loop, once the box can be found as the
    // active modal widget. The captured pointers are filled in before runModal returns.
    QTimer::singleShot(0, [=] {
        (void)QTest::qWaitFor(
            [] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); }, 3000);
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // If no box appears within 3 s, nothing is clicked and the outputs stay at the caller's
        // initial values.
        if (!box)
            return;
        *wasActive = QTest::qWaitForWindowActive(box, 3000);
        *defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        EXPECT_EQ(box->text(), AccessibilityPermission::alertTitle);
        // Clicks every button whose text matches, which closes the box with that button's result.
        for (QAbstractButton *candidate : box->buttons()) {
            if (candidate->text() == button)
                candidate->click();
        }
    });
    // openHelpButton is listed first, and the test expects it to be the box's default button.
    const AlertPresenter::Alert alert{
        AccessibilityPermission::alertTitle,
        QStringLiteral("Pasting needs XTEST."),
        {AccessibilityPermission::openHelpButton, AccessibilityPermission::notNowButton},
        0};
    // The result is compared with the position of the pressed button in the list: 0 for
    // openHelpButton, 1 for notNowButton.
    return MessageBoxAlertPresenter::shared().runModal(alert);
}

TEST(PermissionAlert, ComesToTheFrontAndReportsTheButtonChosen)
{
    // Another window of the program has the keyboard, as another application would.
    QLineEdit other;
    // Another window of the program takes focus first, so wasActive shows that the alert took the
    // keyboard away from it.
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    // Each pass raises a fresh modal alert and presses a different button.
    for (const auto &[button, index] : {std::pair{AccessibilityPermission::openHelpButton, 0},
                                        std::pair{AccessibilityPermission::notNowButton, 1}}) {
        SCOPED_TRACE(button.toStdString());
        bool wasActive = false;
        QString defaultButton;
        EXPECT_EQ(runAlertAndPress(button, &wasActive, &defaultButton), index);
        EXPECT_TRUE(wasActive);
        EXPECT_EQ(defaultButton, AccessibilityPermission::openHelpButton);
    }
}

} // namespace
} // namespace tolvi
