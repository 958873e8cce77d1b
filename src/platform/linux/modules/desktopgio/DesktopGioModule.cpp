/*
 * Specialises standard() for the GIO module: one instance for the program, made on first use from
 * the candidate paths for its file and an optional build path.
 */
#include "platform/linux/modules/desktopgio/DesktopGioModule.h"

namespace tolvi {

template <> DesktopGioModule &DesktopGioModule::standard()
{
#ifdef TOLVI_DESKTOP_GIO_BUILD_PATH
    // Empty when no build path is configured.
    const QString buildPath = QStringLiteral(TOLVI_DESKTOP_GIO_BUILD_PATH);
#else
    const QString buildPath;
#endif
    static DesktopGioModule module(ModuleLibrary::standardCandidatePaths(
                                       QString::fromLatin1(desktopGioModule.fileName), buildPath),
                                   desktopGioModule);
    return module;
}

} // namespace tolvi
