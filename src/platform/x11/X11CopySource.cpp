/*
 * Names the copying application from the clipboard changes and window system.
 */
#include "platform/x11/X11CopySource.h"

#include "platform/x11/X11Pasteboard.h"

namespace tolvi {

std::optional<RunningApp> X11CopySource::copyingApplication() const
{
    return tolvi::copyingApplication(m_changes, m_windows);
}

} // namespace tolvi
