#pragma once

#include "platform/ApplicationDirectory.h"

namespace tolvi {

// Desktop entries found in the XDG application folders.
class DesktopEntryDirectory final : public ApplicationDirectory
{
public:
    bool isInstalled(const QString &desktopId) const override;
    std::optional<Entry> entry(const QString &desktopId) const override;
    std::optional<Entry> lookupByWmClass(const QString &instanceName,
                                         const QString &className) const override;
};

} // namespace tolvi
