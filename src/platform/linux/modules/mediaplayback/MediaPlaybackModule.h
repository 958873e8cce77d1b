#pragma once

#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/mediaplayback/MediaPlayback.h"

namespace tolvi {

// The media-playback module: Qt's media framework, loaded the first time a preview plays.
// Without it, audio and video previews show their files without playing them.
using MediaPlaybackModule = LoadableModule<MediaPlayback>;

template <>
inline const ModuleDescription MediaPlaybackModule::description{
    "libtolvi_media_playback.so", mediaPlaybackEntryPoint,
    "Media playback unavailable, audio and video previews will not play:"};

} // namespace tolvi
