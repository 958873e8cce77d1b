#pragma once

#include "platform/KeyboardLayout.h"

namespace tolvi {

// The US layout from the key table alone: what the program shows when it cannot read the
// desktop's layout (no X display), and what tests compare against.
class UsKeyboardLayout : public KeyboardLayout
{
public:
    std::optional<int> keyCodeForNativeScanCode(quint32 nativeScanCode) const override;
    std::optional<QString> unmodifiedCharacter(int keyCode) const override;
};

} // namespace tolvi
