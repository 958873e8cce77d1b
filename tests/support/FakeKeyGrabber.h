#pragma once

#include "platform/GlobalKeyGrabber.h"

#include <set>
#include <vector>

namespace tolvi::test {

// A desktop in memory: grabs succeed unless another "client" holds the chord, and press()
// delivers a press as the real grabber would (only for chords that are held).
class FakeKeyGrabber : public GlobalKeyGrabber
{
public:
    bool grab(HotKeyChord chord) override
    {
        ++grabCalls;
        if (heldElsewhere.count(chord))
            return false;
        held.insert(chord);
        return true;
    }
    void ungrab(HotKeyChord chord) override { held.erase(chord); }
    bool isHeldElsewhere(HotKeyChord chord) override { return heldElsewhere.count(chord) > 0; }
    void setPressHandler(PressHandler handler) override { m_handler = std::move(handler); }

    // Presses the chord: reaches the handler only while it is grabbed, as on a display.
    void press(HotKeyChord chord)
    {
        if (held.count(chord) && m_handler)
            m_handler(chord);
    }

    std::set<HotKeyChord> held;
    std::set<HotKeyChord> heldElsewhere;
    int grabCalls = 0;

private:
    PressHandler m_handler;
};

} // namespace tolvi::test
