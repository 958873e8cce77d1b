#pragma once

#include "platform/linux/DesktopGio.h"

#include <QStringList>

#include <memory>
#include <mutex>

class QLibrary;

namespace tolvi {

// Loads the GIO module the first time a desktop entry, the icon-theme setting or a default
// handler is asked for, and keeps it loaded for the rest of the run (GIO's types stay
// registered). When the module is missing or does not fit, the reason is warned about once
// and every later call answers "none": no entries, no setting, no handler.
class DesktopGioModule
{
public:
    // Tried in order; the first that loads wins.
    explicit DesktopGioModule(QStringList candidatePaths);
    ~DesktopGioModule();
    DesktopGioModule(const DesktopGioModule &) = delete;
    DesktopGioModule &operator=(const DesktopGioModule &) = delete;

    // The program's module: beside the executable, where cmake --install puts it, else
    // where the build put it.
    static DesktopGioModule &standard();

    // Null when the module cannot be loaded.
    const DesktopGio *gio();

private:
    const QStringList m_candidatePaths;
    std::once_flag m_loadOnce;
    std::unique_ptr<QLibrary> m_library;
    const DesktopGio *m_gio = nullptr;
};

} // namespace tolvi
