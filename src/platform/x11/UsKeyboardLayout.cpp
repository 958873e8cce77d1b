/*
 * Answers both lookups from the shared key table alone, by scanning it: X keycode to virtual key
 * code, and virtual key code to the US unmodified character.
 */
#include "platform/x11/UsKeyboardLayout.h"

#include "platform/x11/VirtualKeyCodeTable.h"

namespace tolvi {

std::optional<int> UsKeyboardLayout::keyCodeForNativeScanCode(quint32 nativeScanCode) const
{
    if (const auto row = keyCodeRowForX(nativeScanCode))
        return row->virtualKeyCode;
    return std::nullopt;
}

std::optional<QString> UsKeyboardLayout::unmodifiedCharacter(int keyCode) const
{
    const auto row = keyCodeRowForVirtual(keyCode);
    // Keys that type nothing printable have 0 in the table, so they give none, as do codes absent
    // from it.
    if (!row || row->usCharacter == 0)
        return std::nullopt;
    return QString(QChar::fromLatin1(row->usCharacter));
}

} // namespace tolvi
