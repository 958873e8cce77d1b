#include "chordkit/StoredShortcut.h"
#include "chordkit/ShortcutText.h"
#include "platform/x11/UsKeyboardLayout.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

TEST(StoredShortcutTest, EncodesAsCompactJsonInsideAString)
{
    EXPECT_EQ(StoredShortcut::key(QStringLiteral("togglePanel")),
              QStringLiteral("Chordkit_togglePanel"));
    const QJsonValue value = StoredShortcut::encode(Shortcut{9, 768});
    ASSERT_TRUE(value.isString());
    EXPECT_EQ(value.toString(), QStringLiteral(R"({"carbonKeyCode":9,"carbonModifiers":768})"));
}

TEST(StoredShortcutTest, DecodesOnlyAStringHoldingBothIntegerMembers)
{
    struct Case
    {
        const char *what;
        std::optional<QJsonValue> stored;
        std::optional<Shortcut> expected;
    };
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
        EXPECT_EQ(decoded.has_value(), c.expected.has_value());
        if (decoded && c.expected) {
            EXPECT_EQ(*decoded, *c.expected);
        }
    }
}

TEST(ShortcutTest, KeepsOnlyTheFiveModifiers)
{
    using namespace EventModifierFlag;
    const quint64 capsLock = quint64(1) << 16;
    const quint64 numericPad = quint64(1) << 21;
    const Shortcut all = Shortcut::fromEventFlags(9, control | option | shift | command | function |
                                                         capsLock | numericPad);
    EXPECT_EQ(all.carbonModifiers, 0x1000 + 0x800 + 0x200 + 0x100 + 0x20000);
    EXPECT_EQ(all.modifierFlags(), control | option | shift | command | function);
    EXPECT_EQ(Shortcut::fromCarbon(9, 768 | 0x400 | 1).carbonModifiers, 768);
    EXPECT_EQ(Shortcut::fromEventFlags(20, option | shift), (Shortcut{20, 2560}));
    EXPECT_EQ(Shortcut(9, 768).qtModifiers(), Qt::ShiftModifier | Qt::MetaModifier);
}

TEST(ShortcutTextTest, DisplayTextPutsModifierSymbolsInFixedOrderThenTheKey)
{
    const UsKeyboardLayout us;
    struct Case
    {
        Shortcut shortcut;
        QString expected;
    };
    const Case cases[] = {
        {{9, 768}, QStringLiteral("⇧⌘V")},
        {{18, 256}, QStringLiteral("⌘1")},
        {{20, 2560}, QStringLiteral("⌥⇧3")},
        {{25, 0}, QStringLiteral("9")},
        {{0, 0x1000 | 0x800 | 0x200 | 0x100 | 0x20000}, QStringLiteral("⌃⌥⇧⌘🌐︎A")},
        {{36, 256}, QStringLiteral("⌘↩")},
        {{53, 0}, QStringLiteral("⎋")},
        {{48, 0x1000}, QStringLiteral("⌃⇥")},
        {{51, 256}, QStringLiteral("⌘⌫")},
        {{123, 0}, QStringLiteral("←")},
        {{126, 0}, QStringLiteral("↑")},
        {{96, 0}, QStringLiteral("F5")},
        {{90, 512}, QStringLiteral("⇧F20")},
        {{49, 2048}, QStringLiteral("⌥Space")},
        {{44, 256}, QStringLiteral("⌘/")},
        {{200, 256}, QStringLiteral("⌘\uFFFD")},
        {{71, 0}, QStringLiteral("\uFFFD")}, // keypad Clear types nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(ShortcutText::displayText(c.shortcut, us), c.expected);
    }
}

TEST(ShortcutTextTest, DesktopTextNamesModifiersAndKeysInWords)
{
    const UsKeyboardLayout us;
    struct Case
    {
        Shortcut shortcut;
        QString expected;
    };
    const Case cases[] = {
        {{18, 256}, QStringLiteral("Super+1")},
        {{9, 768}, QStringLiteral("Shift+Super+V")},
        {{0, 0x1000 | 0x800 | 0x200 | 0x100}, QStringLiteral("Ctrl+Alt+Shift+Super+A")},
        {{96, 0x1000 | 0x800}, QStringLiteral("Ctrl+Alt+F5")},
        {{36, 256}, QStringLiteral("Super+Return")},
        {{49, 2048}, QStringLiteral("Alt+Space")},
        {{25, 0}, QStringLiteral("9")},
        {{71, 0}, QStringLiteral("key code 71")}, // keypad Clear types nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(ShortcutText::desktopText(c.shortcut, us), c.expected);
    }
}

TEST(ShortcutTextTest, MenuKeyEquivalentIsTheLowerCaseCharacterOrTheNamedKey)
{
    const UsKeyboardLayout us;
    const auto v = ShortcutText::menuKeyEquivalent(Shortcut{9, 768}, us);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->key, QStringLiteral("v"));
    EXPECT_EQ(v->modifierFlags, EventModifierFlag::shift | EventModifierFlag::command);
    EXPECT_EQ(v->keySequence, QKeySequence(Qt::ShiftModifier | Qt::MetaModifier | Qt::Key_V));

    const auto ret = ShortcutText::menuKeyEquivalent(Shortcut{36, 256}, us);
    ASSERT_TRUE(ret);
    EXPECT_EQ(ret->key, QStringLiteral("\r"));
    EXPECT_EQ(ret->keySequence, QKeySequence(Qt::MetaModifier | Qt::Key_Return));

    const auto f5 = ShortcutText::menuKeyEquivalent(Shortcut{96, 0}, us);
    ASSERT_TRUE(f5);
    EXPECT_EQ(f5->keySequence, QKeySequence(Qt::Key_F5));

    EXPECT_FALSE(ShortcutText::menuKeyEquivalent(Shortcut{200, 256}, us));
    EXPECT_FALSE(ShortcutText::menuKeyEquivalent(Shortcut{71, 0}, us));
}

} // namespace
} // namespace tolvi
