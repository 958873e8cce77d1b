#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tolvi {

// Image decoding and encoding without an event loop. Decodes what Qt reads (PNG, TIFF,
// JPEG, WebP, GIF, BMP) and HEIC/HEIF, with an allocation limit large enough for real
// screenshots.
class ImageCodec
{
public:
    virtual ~ImageCodec() = default;
    virtual std::optional<QImage> decode(const QByteArray &bytes) const = 0;
    virtual std::optional<QImage> decodeFile(const QString &path) const = 0;
    virtual std::optional<QByteArray> encodePng(const QImage &image) const = 0;
    virtual std::optional<QByteArray> encodeJpeg(const QImage &image, int quality) const = 0;
};

} // namespace tolvi
