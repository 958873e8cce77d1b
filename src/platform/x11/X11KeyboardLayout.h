#pragma once

#include "platform/KeyboardLayout.h"

#include <memory>

namespace tolvi {

// The keyboard layout of the X display, read through xkbcommon: the key characters of the
// first layout group that types ASCII letters, so that a shortcut reads the same whichever
// group is active; the US layout when no group does.
class X11KeyboardLayout : public KeyboardLayout
{
public:
    // None when the application does not run on an X display or XKB is missing.
    static std::unique_ptr<X11KeyboardLayout> create();
    ~X11KeyboardLayout() override;

    std::optional<int> keyCodeForNativeScanCode(quint32 nativeScanCode) const override;
    std::optional<QString> unmodifiedCharacter(int keyCode) const override;

private:
    class Private;
    explicit X11KeyboardLayout(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace tolvi
