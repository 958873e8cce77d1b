/*
 * Hands each frame request to the video decoder of the media-codecs module that m_module->get()
 * yields. When get() gives nothing, every request answers with no frame. The default constructor
 * uses the standard module.
 */
#include "platform/linux/media/FfmpegVideoFrameExtractor.h"

namespace tolvi {

FfmpegVideoFrameExtractor::FfmpegVideoFrameExtractor()
    : FfmpegVideoFrameExtractor(LoadableModule<MediaCodecs>::standard())
{
}

FfmpegVideoFrameExtractor::FfmpegVideoFrameExtractor(LoadableModule<MediaCodecs> &module)
    : m_module(&module)
{
}

std::optional<QImage> FfmpegVideoFrameExtractor::frameAt(const QString &path, double seconds,
                                                         bool applyRotation) const
{
    const MediaCodecs *codecs = m_module->get();
    if (!codecs)
        return std::nullopt;
    return codecs->videoFrames().frameAt(path, seconds, applyRotation);
}

} // namespace tolvi
