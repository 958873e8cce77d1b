#pragma once

#include <functional>
#include <memory>

namespace tolvi {

// A system-wide key combination in the program's stored terms: the virtual key code of the
// ANSI layout and the sum of the Carbon modifier masks (command 0x100, shift 0x200,
// option 0x800, control 0x1000, function 0x20000). The backend translates it to its own
// key codes and modifier masks.
struct HotKeyChord
{
    int keyCode = 0;
    int carbonModifiers = 0;
    bool operator==(const HotKeyChord &) const = default;
    auto operator<=>(const HotKeyChord &) const = default;
};

// Takes key combinations for the program from the whole desktop, whichever window has the
// keyboard focus, and reports their presses.
class GlobalKeyGrabber
{
public:
    // Called on the GUI thread for every fresh (not auto-repeated, not synthetic) press of a
    // grabbed chord, after the keyboard has been given back to the other applications.
    using PressHandler = std::function<void(HotKeyChord)>;

    virtual ~GlobalKeyGrabber() = default;

    // Takes the chord whatever the state of Caps Lock and Num Lock. False when the display
    // refused it (another client holds it), when the chord has no counterpart on this
    // display, or when there is no display; nothing of the chord is then held.
    virtual bool grab(HotKeyChord chord) = 0;
    // Gives the chord back. Ungrabbing a chord that is not held does nothing.
    virtual void ungrab(HotKeyChord chord) = 0;
    // Whether another client holds the chord: probes with a grab that is released at once.
    // False for a chord this grabber holds itself.
    virtual bool isHeldElsewhere(HotKeyChord chord) = 0;
    virtual void setPressHandler(PressHandler handler) = 0;

    // The grabber of the running desktop: the X11 one under the xcb platform, otherwise one
    // that refuses every grab (there is no display to take keys from).
    static std::unique_ptr<GlobalKeyGrabber> createForApplication();
};

} // namespace tolvi
