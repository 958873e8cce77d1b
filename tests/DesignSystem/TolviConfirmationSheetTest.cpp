/*
 * Checks the confirmation sheet's keyboard handling, its focus ring and what happens when its
 * window closes, using a window that holds a line edit under the sheet. The fixture's ask() builds
 * a new host window each time, gives the field focus, then opens the sheet over that field and
 * stores the bool from finished in answer. Each test sends keys or window events, flushes the
 * event queue, then checks answer, where focus ended up and whether any key reached the field.
 */
#include "DesignSystem/TolviConfirmationSheet.h"
#include "ThemedWidgetFixture.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace tolvi {
namespace {

class ConfirmationSheet : public test::ThemedWidgetTest
{
protected:
    // A window with a text field under the sheet (where the keyboard was before it asked).
    TolviConfirmationSheet *ask()
    {
        // Reassigning host destroys the previous window, so each loop iteration starts from a new
        // one.
        host = test::makeHost(themed(TolviTheme::Background::window, manager->isDarkAppearance()));
        host->resize(480, 300);
        auto *layout = new QVBoxLayout(host.get());
        field = new QLineEdit(host.get());
        layout->addWidget(field);
        host->show();
        host->activateWindow();
        // The window must be active before setFocus, or the field would not become the
        // application's focus widget and the final check that focus comes back to it would have
        // nothing to match.
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
        // The field holds focus before the sheet opens; this is where the keyboard must return
        // once the sheet answers.
        field->setFocus();
        auto *sheet = new TolviConfirmationSheet(field,
                                                 {QStringLiteral("Delete this theme?"),
                                                  QStringLiteral("This can't be undone."),
                                                  QStringLiteral("Delete")},
                                                 *manager);
        // The sheet is the connection's context, so the lambda goes away with the sheet; answer
        // stays empty until finished is emitted.
        QObject::connect(sheet, &TolviConfirmationSheet::finished, sheet,
                         [this](bool confirmed) { answer = confirmed; });
        return sheet;
    }

    std::unique_ptr<QWidget> host;
    QLineEdit *field = nullptr;
    // Empty means finished has not been emitted yet; callers reset it before asking again.
    std::optional<bool> answer;
};

// Whether the accent ring is drawn just outside `button` on the card.
bool ringAround(TolviConfirmationSheet &sheet, QWidget &button, const QColor &accent)
{
    // button.geometry() is in its parent's coordinates, so the band lines up with the grabbed card
    // only when the button sits directly on the card.
    const QImage card = sheet.card()->grab().toImage();
    const QRect around = button.geometry().adjusted(-4, -4, 4, 4);
    // A 3-px strip along the top of the button grown by 4 px on each side. For example, a button
    // at (20, 100) of size 80x28 gives around = (16, 96, 88x36) and band = (16, 96, 88x3), which
    // is the gap above the button where a ring shows but the button's own fill does not.
    const QRect band(around.left(), around.top(), around.width(), 3);
    return test::anyPixelNear(card, band, accent, 40);
}

TEST_F(ConfirmationSheet, TheKeyboardReachesBothButtonsAndCancelStaysTheDefault)
{
    struct Case
    {
        const char *keys;
        std::vector<Qt::Key> presses;
        bool confirmed;
    };
    // The first four cases show that Cancel holds the initial focus and that Return, Enter and
    // Space press it, while Escape also cancels. One Tab, Backtab, Right or Down reaches the
    // action button. A second move comes back to Cancel, so focus cycles between the two buttons.
    const Case cases[] = {
        {"Return", {Qt::Key_Return}, false},
        {"Enter", {Qt::Key_Enter}, false},
        {"Space", {Qt::Key_Space}, false},
        {"Escape", {Qt::Key_Escape}, false},
        {"Tab, Return", {Qt::Key_Tab, Qt::Key_Return}, true},
        {"Tab, Space", {Qt::Key_Tab, Qt::Key_Space}, true},
        {"Backtab, Return", {Qt::Key_Backtab, Qt::Key_Return}, true},
        {"Right, Enter", {Qt::Key_Right, Qt::Key_Enter}, true},
        {"Down, Return", {Qt::Key_Down, Qt::Key_Return}, true},
        {"Tab, Tab, Return", {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}, false},
        {"Right, Left, Space", {Qt::Key_Right, Qt::Key_Left, Qt::Key_Space}, false},
        {"Tab, Escape", {Qt::Key_Tab, Qt::Key_Escape}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        // Cleared before asking, so an answer left over from the previous case cannot satisfy
        // has_value.
        answer.reset();
        TolviConfirmationSheet *sheet = ask();
        for (const Qt::Key key : c.presses) {
            QWidget *focused = QApplication::focusWidget();
            // Checked before every press, so a key that moved focus out of the sheet fails here
            // instead of typing into the field.
            ASSERT_TRUE(focused == sheet->cancelButton() || focused == sheet->actionButton())
                << "the keyboard left the sheet";
            QTest::keyClick(focused, key);
        }
        // Delivers any queued finished emission and focus restore before the checks.
        QCoreApplication::processEvents();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.confirmed);
        // An empty field shows the sheet consumed every key; for example, a stray Space would
        // leave " " here.
        EXPECT_EQ(field->text(), QString()) << "no key reached the field under the sheet";
        EXPECT_EQ(QApplication::focusWidget(), field) << "the keyboard goes back where it was";
    }
}

TEST_F(ConfirmationSheet, TheFocusedButtonWearsTheAccentRing)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The accent depends on the appearance, so it is read only after use() switches it.
        use({&TolviPresetThemes::defaultTheme, dark});
        TolviConfirmationSheet *sheet = ask();
        const QColor accent = manager->effectiveAccentColor();
        EXPECT_EQ(QApplication::focusWidget(), sheet->cancelButton());
        EXPECT_TRUE(ringAround(*sheet, *sheet->cancelButton(), accent));
        EXPECT_FALSE(ringAround(*sheet, *sheet->actionButton(), accent));

        // Tab sent to Cancel moves focus to the action button, and the ring must follow it.
        QTest::keyClick(sheet->cancelButton(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), sheet->actionButton());
        EXPECT_FALSE(ringAround(*sheet, *sheet->cancelButton(), accent));
        EXPECT_TRUE(ringAround(*sheet, *sheet->actionButton(), accent));
        test::saveToGallery(host->grab(),
                            dark ? QStringLiteral("confirmation-action-focused-dark")
                                 : QStringLiteral("confirmation-action-focused-light"));
        // Answers the sheet before the next iteration's ask() replaces the host.
        sheet->cancel();
    }
}

TEST_F(ConfirmationSheet, ClosingItsWindowCancelsIt)
{
    // A QPointer becomes null once the sheet is deleted, which is what the last check relies on.
    QPointer<TolviConfirmationSheet> sheet = ask();
    host->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(*answer);
    // Objects scheduled with deleteLater are deleted only when DeferredDelete events are sent, and
    // plain processEvents outside an event loop does not send them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet) << "a window shown again shows no question left waiting";
}

} // namespace
} // namespace tolvi
