#pragma once

#include "platform/CopySource.h"

namespace tolvi {

class X11ClipboardChanges;
class X11WindowSystem;

// The application whose window held the CLIPBOARD selection for the change the reader is at
// (copyingApplication in X11Pasteboard.h). GUI thread only, like both of its sources.
class X11CopySource final : public CopySource
{
public:
    X11CopySource(const X11ClipboardChanges &changes, const X11WindowSystem &windows)
        : m_changes(changes), m_windows(windows)
    {
    }

    std::optional<RunningApp> copyingApplication() const override;

private:
    const X11ClipboardChanges &m_changes;
    const X11WindowSystem &m_windows;
};

} // namespace tolvi
