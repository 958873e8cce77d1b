/*
 * Checks by pixel sampling that tolviThemedCaret replaces the native text caret with one in the
 * theme's accent. The themed field, an unthemed field and a plain text editor in the same window
 * are all covered. The fixture selects gruvbox, lays out the three widgets, themes only the first
 * and waits for the window to be active so carets blink. Other tests check caret colour fallbacks
 * and that the overlay goes away with its field.
 */
#include "DesignSystem/TolviThemedCaret.h"
#include "DesignSystem/TolviThemeHex.h"
#include "ThemedWidgetFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

namespace tolvi {
namespace {

class Caret : public test::ThemedWidgetTest
{
protected:
    // Gruvbox is selected first so the accent is a theme colour rather than the system one. Only
    // themedField is passed to tolviThemedCaret.
    void SetUp() override
    {
        ThemedWidgetTest::SetUp();
        manager->select(TolviPresetThemes::gruvbox());
        auto *layout = new QVBoxLayout(&window);
        themedField = new QLineEdit(QStringLiteral("abc"));
        plainField = new QLineEdit(QStringLiteral("abc"));
        editor = new QPlainTextEdit(QStringLiteral("abc"));
        for (QWidget *w : {static_cast<QWidget *>(themedField), static_cast<QWidget *>(plainField),
                           static_cast<QWidget *>(editor)})
            layout->addWidget(w);
        tolviThemedCaret(themedField, *manager);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Over a second of blinking: whether the caret was seen in the accent, and whether any
    // dark caret pixel (the native one, drawn in the text colour) showed up beside the text.
    struct Seen
    {
        bool accent = false;
        bool native = false;
    };
    // Twelve grabs 90 ms apart span more than a second, so at least one blink phase with the caret
    // drawn is sampled. An accent match allows a tolerance of 8, and any pixel with lightness
    // below 60 counts as native.
    Seen watch(QWidget *area, QRect caretArea)
    {
        Seen seen;
        const QColor accent = tolviCaretColor(*manager, false);
        for (int i = 0; i < 12; ++i) {
            QTest::qWait(90);
            const QImage image = area->grab().toImage();
            for (int y = caretArea.top(); y <= caretArea.bottom(); ++y) {
                for (int x = caretArea.left(); x <= caretArea.right(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    seen.accent |= test::near(pixel, accent, 8);
                    seen.native |= pixel.lightness() < 60;
                }
            }
        }
        return seen;
    }

    // The cursor is moved to the end so the caret sits past the text. The strip is 3 px wide
    // around the caret's centre and inset 2 px at the top and bottom.
    QRect caretAreaOf(QLineEdit *field)
    {
        field->setCursorPosition(field->text().size());
        const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return QRect(caret.center().x() - 1, caret.top() + 2, 3, caret.height() - 4);
    }

    QWidget window;
    QLineEdit *themedField;
    QLineEdit *plainField;
    QPlainTextEdit *editor;
};

TEST_F(Caret, TheFocusedThemedFieldShowsAnAccentCaretAndNoNativeOne)
{
    themedField->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return themedField->hasFocus(); }));
    const Seen seen = watch(themedField, caretAreaOf(themedField));
    EXPECT_TRUE(seen.accent);
    EXPECT_FALSE(seen.native);
    // The field's Highlight role is also set to the caret colour.
    EXPECT_EQ(themedField->palette().color(QPalette::Highlight), tolviCaretColor(*manager, false));
}

TEST_F(Caret, AnUnthemedFieldAndAnEditorInTheSameWindowTakeTheAccentToo)
{
    plainField->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return plainField->hasFocus(); }));
    Seen seen = watch(plainField, caretAreaOf(plainField));
    EXPECT_TRUE(seen.accent);
    EXPECT_FALSE(seen.native);

    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    // cursorRect is in viewport coordinates, so the viewport is the widget grabbed.
    const QRect caret = editor->cursorRect();
    seen = watch(editor->viewport(),
                 QRect(caret.center().x() - 1, caret.top() + 2, 3, caret.height() - 4));
    EXPECT_TRUE(seen.accent);
    EXPECT_FALSE(seen.native);
}

// Builds no widgets of its own, so a test can seed the defaults and rebuild the manager.
class CaretColour : public test::ThemedWidgetTest
{
};

TEST_F(CaretColour, AThemeWithoutAValidAccentGivesTheSystemAccent)
{
    // Import refuses such a theme, but a stored one can still hold it.
    TolviThemeDefinition wordAccent = TolviPresetThemes::gruvbox();
    wordAccent.id = QStringLiteral("custom.word-accent");
    // Only the light set's accent is changed, which is the set read by tolviCaretColor(...,
    // false).
    wordAccent.light->accent = QStringLiteral("blue");
    defaults.setString(TolviThemeManager::customThemesKey,
                       QString::fromUtf8(TolviThemeDefinition::encodeList({wordAccent})));
    // The manager is rebuilt so it reads the stored list that holds this theme.
    makeManager();
    for (const auto &theme : {TolviPresetThemes::defaultTheme(), wordAccent}) {
        manager->select(theme);
        EXPECT_EQ(tolviCaretColor(*manager, false), manager->systemAccent().toQColor());
    }
    manager->select(TolviPresetThemes::gruvbox());
    // A valid accent is the parsed hex value of the theme's light accent.
    EXPECT_EQ(tolviCaretColor(*manager, false),
              TolviThemeHex::components(*manager->colors(false).accent)->toQColor());
}

// Deleting the themed field must take its caret overlay with it; focusing another field afterwards
// attaches no overlay named tolviCaretOverlay.
TEST_F(Caret, TheCaretMachineryGoesAwayWithTheField)
{
    themedField->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return themedField->hasFocus(); }));
    delete themedField;
    plainField->setFocus(); // no themed field left: nothing new is attached
    QCoreApplication::processEvents();
    EXPECT_EQ(plainField->findChildren<QWidget *>(QStringLiteral("tolviCaretOverlay")).size(), 0);
}

} // namespace
} // namespace tolvi
