#pragma once

#include "platform/VideoFrameExtractor.h"
#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/mediacodecs/MediaCodecs.h"

namespace tolvi {

// One frame of a video through libavformat/libavcodec/libswscale, decoded synchronously on
// the caller's thread. The decoder lives in the media-codecs module, loaded on the first
// frame asked for; without that module every video answers "no frame", as a broken file does.
class FfmpegVideoFrameExtractor final : public VideoFrameExtractor
{
public:
    FfmpegVideoFrameExtractor();
    explicit FfmpegVideoFrameExtractor(LoadableModule<MediaCodecs> &module);

    // The frame shown at `seconds` (the first one at or after it, else the last one).
    // With applyRotation the frame is turned the way the video's display matrix says, so
    // a portrait phone video gives a portrait frame. Only regular files are read.
    std::optional<QImage> frameAt(const QString &path, double seconds,
                                  bool applyRotation) const override;

private:
    LoadableModule<MediaCodecs> *m_module;
};

} // namespace tolvi
