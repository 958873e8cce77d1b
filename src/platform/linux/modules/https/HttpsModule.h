#pragma once

#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/https/HttpsClient.h"

namespace tolvi {

// The HTTPS module: Qt Network, loaded the first time something is sent. Without it, update
// checks and usage signals fail the way an unreachable server does.
using HttpsModule = LoadableModule<HttpsClient>;

template <>
inline const ModuleDescription HttpsModule::description{
    "libtolvi_https.so", httpsClientEntryPoint,
    "HTTPS unavailable, update checks and usage signals will fail:"};

} // namespace tolvi
