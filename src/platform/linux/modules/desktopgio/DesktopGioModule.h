#pragma once

#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/desktopgio/DesktopGio.h"

namespace tolvi {

// The GIO module, loaded the first time a desktop entry, the icon-theme setting or a default
// handler is looked up. Without it there are no entries, no setting and no handler.
using DesktopGioModule = LoadableModule<DesktopGio>;

template <>
inline const ModuleDescription DesktopGioModule::description{
    "libtolvi_desktop_gio.so", desktopGioEntryPoint,
    "GIO unavailable, desktop entries, the GNOME icon theme and default link handlers "
    "will not be found:"};

} // namespace tolvi
