#pragma once

#include "platform/WindowSystem.h"

#include <optional>

namespace tolvi {

// The application that made the copy a pasteboard reader is at. Asked only for a copy that
// might be recorded: on a display it costs a round trip or two.
class CopySource
{
public:
    virtual ~CopySource() = default;
    // None when the copy's application is not known (no window, or one of no application).
    virtual std::optional<RunningApp> copyingApplication() const = 0;
};

} // namespace tolvi
