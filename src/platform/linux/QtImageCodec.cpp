#include "platform/linux/QtImageCodec.h"

#include "platform/linux/RegularFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace tolvi {

namespace {

constexpr qint64 allocationLimitBytes = qint64(QtImageCodec::allocationLimitMiB) * 1024 * 1024;

bool isHeif(const QByteArray &bytes)
{
    return bytes.size() >= 12 &&
           heif_check_filetype(reinterpret_cast<const uint8_t *>(bytes.constData()),
                               int(qMin<qsizetype>(bytes.size(), 64))) ==
               heif_filetype_yes_supported;
}

std::optional<QImage> decodeHeif(const QByteArray &bytes)
{
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    Q_UNUSED(initialised);

    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              &heif_context_free);
    if (!context || heif_context_read_from_memory_without_copy(context.get(), bytes.constData(),
                                                               size_t(bytes.size()), nullptr)
                            .code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, &heif_image_handle_release);
    const qint64 width = heif_image_handle_get_width(handle.get());
    const qint64 height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0 || width * height * 4 > allocationLimitBytes)
        return std::nullopt;

    heif_image *rawImage = nullptr;
    // The default options apply the stored rotation and mirroring, as photo viewers do.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, nullptr)
            .code != heif_error_Ok)
        return std::nullopt;
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage,
                                                                           &heif_image_release);
    int stride = 0;
    const uint8_t *plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int imageWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int imageHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || imageWidth <= 0 || imageHeight <= 0)
        return std::nullopt;
    QImage result(imageWidth, imageHeight, QImage::Format_RGBA8888);
    if (result.isNull())
        return std::nullopt;
    for (int y = 0; y < imageHeight; ++y)
        std::memcpy(result.scanLine(y), plane + qsizetype(y) * stride, size_t(imageWidth) * 4);
    return result;
}

std::optional<QByteArray> encode(const QImage &image, const char *format, int quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QImage> QtImageCodec::decode(const QByteArray &bytes) const
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (isHeif(bytes))
        return decodeHeif(bytes);
    QByteArray data = bytes; // shares, no copy
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMiB);
    // Photos keep their camera orientation in EXIF; show them the way up they were taken.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> QtImageCodec::decodeFile(const QString &path) const
{
    const std::optional<QByteArray> bytes = RegularFile::readAll(path);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes);
}

std::optional<QByteArray> QtImageCodec::encodePng(const QImage &image) const
{
    return encode(image, "png", -1);
}

std::optional<QByteArray> QtImageCodec::encodeJpeg(const QImage &image, int quality) const
{
    // JPEG has no alpha: transparent parts become white rather than whatever colour the
    // transparent pixels happen to hold.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        flat.setDevicePixelRatio(image.devicePixelRatio());
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        return encode(flat, "jpeg", quality);
    }
    return encode(image, "jpeg", quality);
}

} // namespace tolvi
