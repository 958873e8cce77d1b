#pragma once

#include "platform/GlobalKeyGrabber.h"

#include <memory>

namespace tolvi {

// Takes chords from the whole X display: passive key grabs on the root window of Qt's xcb
// connection, one checked grab per Caps Lock / Num Lock variant, so a grab that another
// client holds comes back as a refusal instead of an X error. Presses come through a native
// event filter on the same connection; auto-repeated and synthetic (send_event) presses are
// dropped, and the keyboard is given back before the handler runs, so that keys the handler
// posts (a paste) reach the focused window instead of our grab.
class X11KeyGrabber : public GlobalKeyGrabber
{
public:
    // None when the application does not run on an X display.
    static std::unique_ptr<X11KeyGrabber> create();
    ~X11KeyGrabber() override;

    bool grab(HotKeyChord chord) override;
    void ungrab(HotKeyChord chord) override;
    bool isHeldElsewhere(HotKeyChord chord) override;
    void setPressHandler(PressHandler handler) override;

private:
    class Private;
    explicit X11KeyGrabber(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace tolvi
