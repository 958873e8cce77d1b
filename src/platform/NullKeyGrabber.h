#pragma once

#include "platform/GlobalKeyGrabber.h"

namespace tolvi {

// The grabber where there is no display to take keys from: every grab is refused.
class NullKeyGrabber : public GlobalKeyGrabber
{
public:
    bool grab(HotKeyChord) override { return false; }
    void ungrab(HotKeyChord) override {}
    bool isHeldElsewhere(HotKeyChord) override { return false; }
    void setPressHandler(PressHandler) override {}
};

} // namespace tolvi
