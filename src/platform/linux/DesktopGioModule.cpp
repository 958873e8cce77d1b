/*
 * Gives the program one lazily loaded GIO module. standard() builds a single process-wide instance
 * from the standard candidate paths. gio() makes its one load attempt under a once flag on the
 * first call and keeps both the library handle and the table the entry point returns. Every later
 * call returns that stored pointer without trying again, so a failed first attempt stays null.
 */
#include "platform/linux/DesktopGioModule.h"

#include "platform/linux/ModuleLibrary.h"

#include <QLibrary>

namespace tolvi {

DesktopGioModule::DesktopGioModule(QStringList candidatePaths)
    : m_candidatePaths(std::move(candidatePaths))
{
}

// The library stays loaded: GLib cannot take back the types GIO registered.
DesktopGioModule::~DesktopGioModule() = default;

DesktopGioModule &DesktopGioModule::standard()
{
#ifdef TOLVI_DESKTOP_GIO_BUILD_PATH
    const QString buildPath = QStringLiteral(TOLVI_DESKTOP_GIO_BUILD_PATH);
#else
    // Without the build-time macro the build path is empty, and only the standard locations are
    // offered.
    const QString buildPath;
#endif
    // A function-local static is built once, on the first call, even when threads race to it.
    static DesktopGioModule module(
        ModuleLibrary::standardCandidatePaths(QStringLiteral("libtolvi_desktop_gio.so"), buildPath));
    return module;
}

const DesktopGio *DesktopGioModule::gio()
{
    std::call_once(m_loadOnce, [this] {
        m_library = ModuleLibrary::loadFirst(
            m_candidatePaths, "libtolvi_desktop_gio.so", desktopGioEntryPoint,
            [this](void (*entry)()) {
                // The entry is cast to its real signature and called, and the callback reports
                // success only when the table is non-null.
                m_gio = reinterpret_cast<DesktopGioEntry>(entry)();
                return m_gio != nullptr;
            },
            "GIO unavailable, desktop entries, the GNOME icon theme and default link handlers "
            "will not be found:");
    });
    return m_gio;
}

} // namespace tolvi
