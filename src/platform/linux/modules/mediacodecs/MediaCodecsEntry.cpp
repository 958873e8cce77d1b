// The entry point of the media-codecs module, the only symbol it exports.

#include "platform/linux/modules/mediacodecs/HeifDecoder.h"
#include "platform/linux/modules/mediacodecs/LibavFrameDecoder.h"
#include "platform/linux/modules/mediacodecs/MediaCodecs.h"

namespace tolvi {
namespace {

// Every method forwards to HeifDecoder or to the held frame decoder, so the module's whole
// interface is these three calls.
class ModuleMediaCodecs final : public MediaCodecs
{
public:
    const VideoFrameExtractor &videoFrames() const override { return m_videoFrames; }
    bool isHeif(const QByteArray &bytes) const override { return HeifDecoder::canDecode(bytes); }
    std::optional<QImage> decodeHeif(const QByteArray &bytes,
                                     qint64 allocationLimitBytes) const override
    {
        return HeifDecoder::decode(bytes, allocationLimitBytes);
    }

private:
    // Held by value, so the reference that videoFrames() returns stays valid for as long as this
    // object does.
    LibavFrameDecoder m_videoFrames;
};

} // namespace
} // namespace tolvi

// Returns the address of one function-local static, built on the first call; every later call gets
// the same object.
extern "C" Q_DECL_EXPORT const tolvi::MediaCodecs *tolvi_media_codecs_v1()
{
    static const tolvi::ModuleMediaCodecs codecs;
    return &codecs;
}
