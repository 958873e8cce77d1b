#pragma once

#include "platform/VideoFrameExtractor.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tolvi {

// The decoders that live in the separately built media-codecs module (libav for video
// frames, libheif for HEIC/HEIF). Linked into the program, those libraries and the hundred
// libraries they depend on would be mapped into every idle process; as a module they are
// loaded the first time a video or a HEIF image is actually decoded.
class MediaCodecs
{
public:
    virtual ~MediaCodecs() = default;

    virtual const VideoFrameExtractor &videoFrames() const = 0;
    // Whether libheif recognises the bytes as an image it can decode.
    virtual bool isHeif(const QByteArray &bytes) const = 0;
    // The primary image, turned as stored; none when the bytes do not decode or the pixels
    // would take more than allocationLimitBytes.
    virtual std::optional<QImage> decodeHeif(const QByteArray &bytes,
                                             qint64 allocationLimitBytes) const = 0;
};

// The module's one exported function: a C name, so that it can be resolved by name, and a
// version in it, so that a module from another build is refused rather than misused.
// It returns an object that lives as long as the module stays loaded.
inline constexpr char mediaCodecsEntryPoint[] = "tolvi_media_codecs_v1";
using MediaCodecsEntry = const MediaCodecs *(*)();

} // namespace tolvi
