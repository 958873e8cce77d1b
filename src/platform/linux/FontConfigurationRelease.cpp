#include "platform/linux/FontConfigurationRelease.h"

#include <fontconfig/fontconfig.h>

namespace tolvi {

FontConfigurationRelease::~FontConfigurationRelease()
{
    FcConfig *empty = FcConfigCreate();
    if (!empty)
        return; // the teardown frees the configuration as it always did
    // Making it current takes a reference of its own and frees the one it replaces; the
    // reference made here is given up either way.
    FcConfigSetCurrent(empty);
    FcConfigDestroy(empty);
}

} // namespace tolvi
