#pragma once

#include "platform/ApplicationDirectory.h"

namespace tolvi {

// Desktop entries found in the XDG application folders, read through GIO.
class DesktopEntryDirectory final : public ApplicationDirectory
{
public:
    // Ask it on the GUI thread: changes to the entries are announced through the event loop
    // of the thread that first asks. GIO is loaded at the first question, not before.
    quint64 generation() const override;
    bool isInstalled(const QString &desktopId) const override;
    std::optional<Entry> entry(const QString &desktopId) const override;
    // Safe on any thread: GIO's index keeps its own lock.
    std::vector<Entry> listedApplications() const override;
    std::optional<Entry> lookupByWmClass(const QString &instanceName,
                                         const QString &className) const override;
};

} // namespace tolvi
