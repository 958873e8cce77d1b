/*
 * Chooses the key grabber for the process: the X11 grabber when on X11 and it can be created,
 * otherwise a null grabber.
 */
#include "platform/GlobalKeyGrabber.h"

#include "platform/NullKeyGrabber.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/XcbSupport.h"

namespace tolvi {

std::unique_ptr<GlobalKeyGrabber> GlobalKeyGrabber::createForApplication()
{
    if (xcb::runsOnX11()) {
        if (auto grabber = X11KeyGrabber::create())
            return grabber;
    }
    return std::make_unique<NullKeyGrabber>();
}

} // namespace tolvi
