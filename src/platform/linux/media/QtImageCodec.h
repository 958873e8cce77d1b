#pragma once

#include "platform/ImageCodec.h"
#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/mediacodecs/MediaCodecs.h"

class QIODevice;

namespace tolvi {

// Qt's image readers and writers, plus libheif for HEIC/HEIF, which Qt cannot read. libheif
// sits in the media-codecs module, loaded the first time bytes look like a HEIF file;
// without that module HEIF images are undecodable like any other unreadable bytes.
// Decoding allows images up to allocationLimitMiB of pixel memory: Qt's default of 128 MiB
// turns a 16-bit 8K screenshot (253 MiB) into "undecodable", while a file that claims
// absurd dimensions is still refused before any memory is taken. Small encoded images get a
// smaller budget (smallImageAllocationLimitMiB, a 6K screenshot): a few megabytes that
// unpack to gigabytes of pixels are refused before anything is allocated.
class QtImageCodec final : public ImageCodec
{
public:
    static constexpr int allocationLimitMiB = 256;
    static constexpr int smallImageAllocationLimitMiB = 80;
    static constexpr qsizetype smallImageBytes = 10 * 1024 * 1024;
    // Encoded bytes (counted twice) and decoded pixels together stay within this, so one copy
    // stays well under 600 MB: a 250 MB TIFF from the clipboard is kept as it is, undecoded.
    static constexpr int copyBoundMiB = 480;
    // The pixel memory a decode of `encodedBytes` bytes may take.
    static qint64 allocationLimitBytes(qsizetype encodedBytes);

    QtImageCodec();
    explicit QtImageCodec(LoadableModule<MediaCodecs> &module);

    // Decodes the image on `device` at the size `outputSize` gives for its own size: a PNG
    // row by row, never holding its full-size pixels (so any PNG up to
    // PngRowDecoder::maximumPixels gives a picture, whatever it unpacks to); a JPEG at the
    // reduced scale its decoder offers (down to an eighth); anything else whole, then scaled.
    // What is held at full or reduced scale must fit `limitBytes` (checked from the header
    // before any pixel is decoded). Photos are turned the way their EXIF says; the source
    // size is given the way up the picture is shown.
    static std::optional<ScaledImage> decodeScaled(QIODevice &device, const OutputSize &outputSize,
                                                   qint64 limitBytes);

    std::optional<QImage> decode(const QByteArray &bytes) const override;
    // As above, within allocationLimitBytes(bytes.size()); HEIF is decoded whole, then scaled.
    std::optional<ScaledImage> decodeScaled(const QByteArray &bytes,
                                            const OutputSize &outputSize) const override;
    // Reads only regular files: a FIFO or device path is refused, never opened for reading.
    std::optional<QImage> decodeFile(const QString &path) const override;
    std::optional<QByteArray> encodePng(const QImage &image) const override;
    std::optional<QByteArray> encodeJpeg(const QImage &image, int quality) const override;

private:
    LoadableModule<MediaCodecs> *m_module;
};

} // namespace tolvi
