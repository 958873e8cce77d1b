/*
 * Checks how a Shortcut, a Carbon key code plus a Carbon modifier mask, is stored and shown.
 * StoredShortcut wraps the pair as compact JSON inside a JSON string under a prefixed defaults
 * key, and decodes only well-formed strings back. Shortcut keeps just Control, Option, Shift,
 * Command and Function from either the event-flag or the Carbon form. ShortcutText turns a
 * shortcut into display text and menu key equivalents through a keyboard layout, here the fixed US
 * one, so a stored value can be traced from the defaults to what the user sees.
 */
#include "chordkit/StoredShortcut.h"
#include "chordkit/ShortcutText.h"
#include "platform/x11/UsKeyboardLayout.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

TEST(StoredShortcutTest, EncodesAsCompactJsonInsideAString)
{
    // The defaults key is the action name behind a fixed prefix.
    EXPECT_EQ(StoredShortcut::key(QStringLiteral("togglePanel")),
              QStringLiteral("Chordkit_togglePanel"));
    const QJsonValue value = StoredShortcut::encode(Shortcut{9, 768});
    ASSERT_TRUE(value.isString());
    // Members come out with no whitespace and the key code first; 768 is 0x300, Shift (0x200) plus
    // Command (0x100).
    EXPECT_EQ(value.toString(), QStringLiteral(R"({"carbonKeyCode":9,"carbonModifiers":768})"));
}

TEST(StoredShortcutTest, DecodesOnlyAStringHoldingBothIntegerMembers)
{
    struct Case
    {
        const char *what;
        // An empty optional stands for a key the defaults do not hold; it decodes to no shortcut.
        std::optional<QJsonValue> stored;
        std::optional<Shortcut> expected;
    };
    // Only the first three rows decode. Every other stored form gives no shortcut, including
    // false, the value a cleared shortcut stores, an object that is not wrapped in a string, and
    // numbers that are not whole or do not fit in an int.
    const Case cases[] = {
        {"set", QJsonValue(R"({"carbonKeyCode":9,"carbonModifiers":768})"), Shortcut{9, 768}},
        {"members in any order, spaces",
         QJsonValue(R"({ "carbonModifiers": 256, "carbonKeyCode": 18 })"), Shortcut{18, 256}},
        {"no modifiers", QJsonValue(R"({"carbonKeyCode":96,"carbonModifiers":0})"),
         Shortcut{96, 0}},
        {"missing", std::nullopt, std::nullopt},
        {"cleared", QJsonValue(false), std::nullopt},
        {"true", QJsonValue(true), std::nullopt},
        {"integer", QJsonValue(9), std::nullopt},
        {"the object itself, not a string",
         QJsonValue(QJsonObject({{"carbonKeyCode", 9}, {"carbonModifiers", 768}})), std::nullopt},
        {"not JSON", QJsonValue("⇧⌘V"), std::nullopt},
        {"array", QJsonValue("[9,768]"), std::nullopt},
        {"member missing", QJsonValue(R"({"carbonKeyCode":9})"), std::nullopt},
        {"member as string", QJsonValue(R"({"carbonKeyCode":"9","carbonModifiers":768})"),
         std::nullopt},
        {"fraction", QJsonValue(R"({"carbonKeyCode":9.5,"carbonModifiers":768})"), std::nullopt},
        {"beyond int", QJsonValue(R"({"carbonKeyCode":1e12,"carbonModifiers":768})"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoded = StoredShortcut::decode(c.stored);
        // Presence is compared first, so a case that decodes when it should not, or the reverse,
        // still fails; the values are compared only when both sides have one.
        EXPECT_EQ(decoded.has_value(), c.expected.has_value());
        if (decoded && c.expected) {
            EXPECT_EQ(*decoded, *c.expected);
        }
    }
}

TEST(ShortcutTest, KeepsOnlyTheFiveModifiers)
{
    using namespace EventModifierFlag;
    // Caps Lock and numeric-pad event flags, bits 16 and 21, are passed with the five modifiers to
    // show that they are dropped.
    const quint64 capsLock = quint64(1) << 16;
    const quint64 numericPad = quint64(1) << 21;
    const Shortcut all = Shortcut::fromEventFlags(9, control | option | shift | command | function |
                                                         capsLock | numericPad);
    // Each kept event flag maps to its Carbon bit: control 0x1000, option 0x800, shift 0x200,
    // command 0x100, function 0x20000.
    EXPECT_EQ(all.carbonModifiers, 0x1000 + 0x800 + 0x200 + 0x100 + 0x20000);
    EXPECT_EQ(all.modifierFlags(), control | option | shift | command | function);
    // From the Carbon side, Caps Lock 0x400 and bit 0 are masked off, leaving 768.
    EXPECT_EQ(Shortcut::fromCarbon(9, 768 | 0x400 | 1).carbonModifiers, 768);
    // Option plus Shift is 0x800 + 0x200 = 2560.
    EXPECT_EQ(Shortcut::fromEventFlags(20, option | shift), (Shortcut{20, 2560}));
    // Command becomes Qt's Meta modifier.
    EXPECT_EQ(Shortcut(9, 768).qtModifiers(), Qt::ShiftModifier | Qt::MetaModifier);
}

TEST(ShortcutTextTest, DisplayTextNamesEveryModifierSetInTheDesktopsOrder)
{
    const UsKeyboardLayout us;
    // Carbon masks: Ctrl 0x1000, Alt 0x800, Shift 0x200, Super 0x100.
    struct Case
    {
        int carbonModifiers;
        QString prefix;
    };
    const Case cases[] = {
        {0, ""},
        {0x100, "Super+"},
        {0x200, "Shift+"},
        {0x300, "Shift+Super+"},
        {0x800, "Alt+"},
        {0x900, "Alt+Super+"},
        {0xA00, "Alt+Shift+"},
        {0xB00, "Alt+Shift+Super+"},
        {0x1000, "Ctrl+"},
        {0x1100, "Ctrl+Super+"},
        {0x1200, "Ctrl+Shift+"},
        {0x1300, "Ctrl+Shift+Super+"},
        {0x1800, "Ctrl+Alt+"},
        {0x1900, "Ctrl+Alt+Super+"},
        {0x1A00, "Ctrl+Alt+Shift+"},
        {0x1B00, "Ctrl+Alt+Shift+Super+"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        // The names always come in the order Ctrl, Alt, Shift, Super, whichever bits are set, and
        // key code 9 reads as V on the US layout.
        EXPECT_EQ(ShortcutText::displayText(Shortcut{9, c.carbonModifiers}, us), c.prefix + "V");
        EXPECT_EQ(ShortcutText::modifierNames(Shortcut{9, c.carbonModifiers}.modifierFlags()),
                  c.prefix);
    }
    using namespace EventModifierFlag;
    EXPECT_EQ(ShortcutText::modifierName(command), "Super");
    EXPECT_EQ(ShortcutText::modifierName(option), "Alt");
    EXPECT_EQ(ShortcutText::modifierName(control), "Ctrl");
    EXPECT_EQ(ShortcutText::modifierName(shift), "Shift");
    // Function has no name, so a shortcut carrying it shows no prefix for it.
    EXPECT_EQ(ShortcutText::modifierName(function), "");
}

TEST(ShortcutTextTest, DisplayTextNamesDigitsPunctuationAndNamedKeys)
{
    const UsKeyboardLayout us;
    struct Case
    {
        Shortcut shortcut;
        QString expected;
    };
    const Case cases[] = {
        // The quick-paste digits, in their hardware order.
        {{18, 256}, "Super+1"},
        {{19, 256}, "Super+2"},
        {{20, 2560}, "Alt+Shift+3"},
        {{21, 256}, "Super+4"},
        {{23, 256}, "Super+5"},
        {{22, 256}, "Super+6"},
        {{26, 256}, "Super+7"},
        {{28, 256}, "Super+8"},
        {{25, 0}, "9"},
        {{29, 256}, "Super+0"},
        // Punctuation shows the character, "+" too.
        {{43, 0x1000}, "Ctrl+,"},
        {{47, 0x1000}, "Ctrl+."},
        {{44, 256}, "Super+/"},
        {{41, 0x800}, "Alt+;"},
        {{24, 0x1000}, "Ctrl+="},
        {{50, 256}, "Super+`"},
        {{12, 0x1000}, "Ctrl+Q"},
        // Named keys by name.
        {{36, 256}, "Super+Return"},
        {{76, 0}, "Enter"},
        {{53, 0}, "Esc"},
        {{48, 0x1000}, "Ctrl+Tab"},
        {{51, 256}, "Super+Backspace"},
        {{117, 0}, "Delete"},
        {{49, 2048}, "Alt+Space"},
        {{123, 0}, "Left"},
        {{126, 0x1200}, "Ctrl+Shift+Up"},
        {{116, 0}, "Page Up"},
        {{96, 0}, "F5"},
        {{90, 512}, "Shift+F20"},
        // A key the layout types nothing for.
        {{200, 256}, "Super+\uFFFD"},
        {{71, 0}, "\uFFFD"}, // keypad Clear
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Digits and punctuation show the layout's character, letters are upper-cased, named keys
        // use their name, and a key the layout types nothing for shows U+FFFD.
        EXPECT_EQ(ShortcutText::displayText(c.shortcut, us), c.expected);
    }
}

TEST(ShortcutTextTest, StoredValuesOfOlderVersionsShowAsTheChordThatWorks)
{
    const UsKeyboardLayout us;
    struct Case
    {
        const char *stored;
        QString expected;
    };
    const Case cases[] = {
        {R"({"carbonKeyCode":9,"carbonModifiers":768})", "Shift+Super+V"},
        {R"({"carbonModifiers":256,"carbonKeyCode":18})", "Super+1"},
        {R"({"carbonKeyCode":20,"carbonModifiers":2560})", "Alt+Shift+3"},
        {R"({"carbonKeyCode":20,"carbonModifiers":6912})", "Ctrl+Alt+Shift+Super+3"},
        // A function key recorded with the Function modifier: no Linux keyboard has it.
        {R"({"carbonKeyCode":96,"carbonModifiers":131072})", "F5"},
        {R"({"carbonKeyCode":0,"carbonModifiers":137984})", "Ctrl+Alt+Shift+Super+A"},
        // Caps Lock (0x400) and other bits beyond the five modifiers are dropped.
        {R"({"carbonKeyCode":9,"carbonModifiers":1793})", "Shift+Super+V"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // Values written by older versions go through the same decode. 6912 is 0x1B00, all four
        // named modifiers; 137984 adds Function 0x20000, which display drops; 1793 is 0x701,
        // Shift+Super plus Caps Lock and bit 0.
        const auto shortcut = StoredShortcut::decode(QJsonValue(QString::fromUtf8(c.stored)));
        ASSERT_TRUE(shortcut);
        EXPECT_EQ(ShortcutText::displayText(*shortcut, us), c.expected);
    }
}

TEST(ShortcutTextTest, MenuKeyEquivalentIsTheLowerCaseCharacterOrTheNamedKey)
{
    const UsKeyboardLayout us;
    const auto v = ShortcutText::menuKeyEquivalent(Shortcut{9, 768}, us);
    ASSERT_TRUE(v);
    // The key equivalent is the layout's unmodified, lower-case character, while the flags and the
    // Qt sequence keep Shift and Command.
    EXPECT_EQ(v->key, QStringLiteral("v"));
    EXPECT_EQ(v->modifierFlags, EventModifierFlag::shift | EventModifierFlag::command);
    EXPECT_EQ(v->keySequence, QKeySequence(Qt::ShiftModifier | Qt::MetaModifier | Qt::Key_V));

    const auto ret = ShortcutText::menuKeyEquivalent(Shortcut{36, 256}, us);
    ASSERT_TRUE(ret);
    // A named key gives its control character instead, a carriage return for Return.
    EXPECT_EQ(ret->key, QStringLiteral("\r"));
    EXPECT_EQ(ret->keySequence, QKeySequence(Qt::MetaModifier | Qt::Key_Return));

    const auto f5 = ShortcutText::menuKeyEquivalent(Shortcut{96, 0}, us);
    ASSERT_TRUE(f5);
    EXPECT_EQ(f5->keySequence, QKeySequence(Qt::Key_F5));

    // Keys the layout types nothing for have no equivalent, though display text still shows them
    // as U+FFFD.
    EXPECT_FALSE(ShortcutText::menuKeyEquivalent(Shortcut{200, 256}, us));
    EXPECT_FALSE(ShortcutText::menuKeyEquivalent(Shortcut{71, 0}, us));
}

} // namespace
} // namespace tolvi
