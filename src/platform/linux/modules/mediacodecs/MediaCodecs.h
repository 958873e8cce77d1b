#pragma once

#include "platform/VideoFrameExtractor.h"
#include "platform/linux/modules/ModuleDescription.h"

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

    // The module and its exported function. Without it, videos and HEIF images fail the way
    // an undecodable file does.
    static constexpr ModuleDescription module{
        "libtolvi_media_codecs.so", "tolvi_media_codecs_v1",
        "Media codecs unavailable, video thumbnails and HEIC/HEIF images will not decode:"};
};

} // namespace tolvi
