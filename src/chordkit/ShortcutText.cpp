/*
 * Turns a Shortcut into display text and into a menu key equivalent. Both first look the key code
 * up in a fixed table of named keys, and otherwise fall back to the character the keyboard layout
 * types for the key without modifiers. Modifier names come from a four-row table in Ctrl, Alt,
 * Shift, Super order, so the function modifier never shows in the text.
 */
#include "chordkit/ShortcutText.h"

#include "platform/KeyboardLayout.h"

#include <array>

namespace tolvi::ShortcutText {
namespace {

// Keys that show their name instead of what the layout types.
struct NamedKey
{
    // Compared with Shortcut::carbonKeyCode.
    int keyCode;
    const char16_t *name;
    // The menu's text for the key: a control character where one stands for it, else empty
    // (the Qt key's own name is used).
    const char16_t *menuCharacter;
    // The Qt key that builds the menu equivalent's QKeySequence, whatever menuCharacter holds.
    Qt::Key qtKey;
};

// One key per row, as the table it is.
// clang-format off
constexpr std::array<NamedKey, 35> namedKeys{{
    {36, u"Return", u"\r", Qt::Key_Return},
    {76, u"Enter", u"\r", Qt::Key_Enter},
    {48, u"Tab", u"\t", Qt::Key_Tab},
    {49, u"Space", u" ", Qt::Key_Space},
    {51, u"Backspace", u"\b", Qt::Key_Backspace},
    {53, u"Esc", u"\x1b", Qt::Key_Escape},
    {117, u"Delete", u"", Qt::Key_Delete},
    {115, u"Home", u"", Qt::Key_Home},
    {119, u"End", u"", Qt::Key_End},
    {116, u"Page Up", u"", Qt::Key_PageUp},
    {121, u"Page Down", u"", Qt::Key_PageDown},
    {123, u"Left", u"", Qt::Key_Left},
    {124, u"Right", u"", Qt::Key_Right},
    {125, u"Down", u"", Qt::Key_Down},
    {126, u"Up", u"", Qt::Key_Up},
    {122, u"F1", u"", Qt::Key_F1},
    {120, u"F2", u"", Qt::Key_F2},
    {99, u"F3", u"", Qt::Key_F3},
    {118, u"F4", u"", Qt::Key_F4},
    {96, u"F5", u"", Qt::Key_F5},
    {97, u"F6", u"", Qt::Key_F6},
    {98, u"F7", u"", Qt::Key_F7},
    {100, u"F8", u"", Qt::Key_F8},
    {101, u"F9", u"", Qt::Key_F9},
    {109, u"F10", u"", Qt::Key_F10},
    {103, u"F11", u"", Qt::Key_F11},
    {111, u"F12", u"", Qt::Key_F12},
    {105, u"F13", u"", Qt::Key_F13},
    {107, u"F14", u"", Qt::Key_F14},
    {113, u"F15", u"", Qt::Key_F15},
    {106, u"F16", u"", Qt::Key_F16},
    {64, u"F17", u"", Qt::Key_F17},
    {79, u"F18", u"", Qt::Key_F18},
    {80, u"F19", u"", Qt::Key_F19},
    {90, u"F20", u"", Qt::Key_F20},
}};
// clang-format on

struct ModifierName
{
    // A single event flag: modifierNames tests it bitwise, while modifierName needs an exact
    // match.
    quint64 flag;
    const char16_t *name;
};

// In the order desktops write them.
constexpr std::array<ModifierName, 4> modifierOrder{{
    {EventModifierFlag::control, u"Ctrl"},
    {EventModifierFlag::option, u"Alt"},
    {EventModifierFlag::shift, u"Shift"},
    {EventModifierFlag::command, u"Super"},
}};

// Linear search over the 35 rows; null for a key not in the table, which sends the caller to the
// layout.
const NamedKey *namedKey(int keyCode)
{
    for (const NamedKey &key : namedKeys) {
        if (key.keyCode == keyCode)
            return &key;
    }
    return nullptr;
}

} // namespace

// Each modifier that is present adds its name and a "+", so empty flags give an empty string and
// control|command gives "Ctrl+Super+".
QString modifierNames(quint64 eventModifierFlags)
{
    QString text;
    for (const ModifierName &row : modifierOrder) {
        if (eventModifierFlags & row.flag)
            text += QString::fromUtf16(row.name) + u'+';
    }
    return text;
}

// A combination such as shift|control matches no row and gives an empty string.
QString modifierName(quint64 eventModifierFlag)
{
    for (const ModifierName &row : modifierOrder) {
        if (eventModifierFlag == row.flag)
            return QString::fromUtf16(row.name);
    }
    return {};
}

QString displayText(const Shortcut &shortcut, const KeyboardLayout &layout)
{
    const QString modifiers = modifierNames(shortcut.modifierFlags());
    // A named key wins over the layout, so key 49 shows "Space" rather than a blank.
    if (const NamedKey *named = namedKey(shortcut.carbonKeyCode))
        return modifiers + QString::fromUtf16(named->name);
    const std::optional<QString> character = layout.unmodifiedCharacter(shortcut.carbonKeyCode);
    // A missing or empty character, or one that starts with whitespace, falls through to U+FFFD; a
    // layout typing "a" with command held gives "Super+A".
    if (character && !character->isEmpty() && !character->at(0).isSpace())
        return modifiers + character->toUpper();
    return modifiers + QChar(QChar::ReplacementCharacter);
}

std::optional<MenuKeyEquivalent> menuKeyEquivalent(const Shortcut &shortcut,
                                                   const KeyboardLayout &layout)
{
    const quint64 flags = shortcut.modifierFlags();
    const Qt::KeyboardModifiers modifiers = shortcut.qtModifiers();
    if (const NamedKey *named = namedKey(shortcut.carbonKeyCode)) {
        const QKeySequence sequence(QKeyCombination(modifiers, named->qtKey));
        QString key = QString::fromUtf16(named->menuCharacter);
        // An empty menuCharacter (Delete, Home, the arrows, the F keys) takes Qt's portable name
        // for the key, such as "F5".
        if (key.isEmpty())
            key = QKeySequence(named->qtKey).toString(QKeySequence::PortableText);
        return MenuKeyEquivalent{key, flags, sequence, shortcut};
    }
    const std::optional<QString> character = layout.unmodifiedCharacter(shortcut.carbonKeyCode);
    // Only exactly one character qualifies; missing or longer text gives no equivalent, where
    // displayText would show U+FFFD instead.
    if (!character || character->size() != 1)
        return std::nullopt;
    // Qt names a printable key by the code of its upper-case character.
    const auto qtKey = static_cast<Qt::Key>(character->toUpper().at(0).unicode());
    // The key text is lower case, while the sequence was built from the upper-case code.
    return MenuKeyEquivalent{character->toLower(), flags,
                             QKeySequence(QKeyCombination(modifiers, qtKey)), shortcut};
}

} // namespace tolvi::ShortcutText
