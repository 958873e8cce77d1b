/*
 * Chooses the process's keyboard layout once: the X11 layout when on X11 and it can be created,
 * otherwise the US table.
 */
#include "platform/KeyboardLayout.h"

#include "platform/x11/UsKeyboardLayout.h"
#include "platform/x11/X11KeyboardLayout.h"
#include "platform/x11/XcbSupport.h"

#include <memory>

namespace tolvi {

const KeyboardLayout &KeyboardLayout::current()
{
    // The lambda runs only on the first call, and initialising the static is thread-safe.
    static const std::unique_ptr<KeyboardLayout> layout = []() -> std::unique_ptr<KeyboardLayout> {
        if (xcb::runsOnX11()) {
            if (auto x11 = X11KeyboardLayout::create())
                return x11;
        }
        return std::make_unique<UsKeyboardLayout>();
    }();
    return *layout;
}

} // namespace tolvi
