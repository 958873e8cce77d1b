#pragma once

#include "platform/VideoFrameExtractor.h"

namespace tolvi {

// One frame of a video through libavformat/libavcodec/libswscale, decoded synchronously on
// the caller's thread. The file is read only through a descriptor of a regular file, and the
// demuxer may open nothing else (no playlists pointing elsewhere, no network).
class LibavFrameDecoder final : public VideoFrameExtractor
{
public:
    // The frame shown at `seconds` (the first one at or after it, else the last one).
    // With applyRotation the frame is turned the way the video's display matrix says, so
    // a portrait phone video gives a portrait frame.
    std::optional<QImage> frameAt(const QString &path, double seconds,
                                  bool applyRotation) const override;
};

} // namespace tolvi
