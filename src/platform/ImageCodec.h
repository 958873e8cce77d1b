#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>
#include <optional>

namespace tolvi {

// A picture decoded at a reduced size, and the pixel size of the whole image.
struct ScaledImage
{
    QImage image;
    QSize sourceSize;
};

// Image decoding and encoding without an event loop. Decodes what Qt reads (PNG, TIFF,
// JPEG, WebP, GIF, BMP) and HEIC/HEIF, with an allocation limit large enough for real
// screenshots.
class ImageCodec
{
public:
    virtual ~ImageCodec() = default;
    virtual std::optional<QImage> decode(const QByteArray &bytes) const = 0;
    virtual std::optional<QImage> decodeFile(const QString &path) const = 0;
    // The size a scaled decode gives for an image of the given size.
    using OutputSize = std::function<QSize(const QSize &source)>;
    // Decodes at the size `outputSize` gives for the image's own size (never larger). Where
    // the format allows, the full-size pixels are never held, so an image too large to decode
    // whole within the memory budget still gives a thumbnail or a preview. This default
    // decodes whole and scales.
    virtual std::optional<ScaledImage> decodeScaled(const QByteArray &bytes,
                                                    const OutputSize &outputSize) const
    {
        const std::optional<QImage> image = decode(bytes);
        if (!image)
            return std::nullopt;
        const QSize size = outputSize(image->size()).boundedTo(image->size());
        if (size.isEmpty())
            return std::nullopt;
        if (size == image->size())
            return ScaledImage{*image, image->size()};
        return ScaledImage{image->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                           image->size()};
    }
    virtual std::optional<QByteArray> encodePng(const QImage &image) const = 0;
    virtual std::optional<QByteArray> encodeJpeg(const QImage &image, int quality) const = 0;
};

} // namespace tolvi
