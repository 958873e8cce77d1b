/*
 * Checks that X11KeyboardLayout, read from the running X display, agrees with the US key table:
 * the unmodified character for each Carbon key code, the mapping back from a native scan code, and
 * the display text built on the layout.
 */
#include "platform/x11/X11KeyboardLayout.h"
#include "chordkit/ShortcutText.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// The test display runs the US layout: what xkbcommon reads from it must match the key table.
TEST(X11KeyboardLayoutTest, ReadsKeyCharactersFromTheDisplaysLayout)
{
    const auto layout = X11KeyboardLayout::create();
    ASSERT_TRUE(layout);
    struct Case
    {
        int keyCode;
        std::optional<QString> character;
    };
    const Case cases[] = {
        {9, QStringLiteral("v")},  {0, QStringLiteral("a")},  {18, QStringLiteral("1")},
        {25, QStringLiteral("9")}, {44, QStringLiteral("/")}, {50, QStringLiteral("`")},
        {36, std::nullopt},        {53, std::nullopt},        {96, std::nullopt},
        {500, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyCode);
        // Named keys such as Return, Esc and F5, and a code beyond the table, give no character.
        EXPECT_EQ(layout->unmodifiedCharacter(c.keyCode), c.character);
    }
    // Native scan code 55 maps back to key code 9, the key read as "v" above.
    EXPECT_EQ(layout->keyCodeForNativeScanCode(55), 9);
    EXPECT_EQ(ShortcutText::displayText(Shortcut{9, 768}, *layout),
              QStringLiteral("Shift+Super+V"));
    EXPECT_EQ(ShortcutText::displayText(Shortcut{20, 2560}, *layout),
              QStringLiteral("Alt+Shift+3"));
}

} // namespace
} // namespace tolvi
