#pragma once

#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/mediacodecs/MediaCodecs.h"

namespace tolvi {

// The media-codecs module: libav and libheif, loaded the first time a video frame or a HEIF
// image is decoded. Without it, those fail the way an undecodable file does.
using MediaCodecsModule = LoadableModule<MediaCodecs>;

template <>
inline const ModuleDescription MediaCodecsModule::description{
    "libtolvi_media_codecs.so", mediaCodecsEntryPoint,
    "Media codecs unavailable, video thumbnails and HEIC/HEIF images will not decode:"};

} // namespace tolvi
