#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace tolvi {

// Takes one frame out of a video file, synchronously and without an event loop.
class VideoFrameExtractor
{
public:
    virtual ~VideoFrameExtractor() = default;
    virtual std::optional<QImage> frameAt(const QString &path, double seconds,
                                          bool applyRotation) const = 0;
};

} // namespace tolvi
