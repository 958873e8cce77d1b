#pragma once

#include <QString>

#include <optional>

namespace tolvi {

// What the user's keyboard layout makes of the program's virtual key codes (the ANSI-layout
// key codes that stored shortcuts use).
class KeyboardLayout
{
public:
    virtual ~KeyboardLayout() = default;

    // The virtual key code of the physical key that a native key event names (the X keycode
    // that QKeyEvent::nativeScanCode() carries); none for a key the table does not know.
    virtual std::optional<int> keyCodeForNativeScanCode(quint32 nativeScanCode) const = 0;
    // The text that the current ASCII-capable layout types for the key without modifiers
    // (letters in lower case); none when it types nothing printable.
    virtual std::optional<QString> unmodifiedCharacter(int keyCode) const = 0;

    // The layout of the running desktop: read through xkbcommon under the xcb platform,
    // otherwise the US layout. Made on first use; lives for the process.
    static const KeyboardLayout &current();
};

} // namespace tolvi
