/*
 * Recognises HEIF bytes and decodes their primary image with libheif into an RGBA QImage.
 * canDecode looks only at the file-type header. decode refuses an image whose width × height × 4
 * bytes exceeds the caller's limit before any pixel is decoded, then copies libheif's rows into
 * the result. libheif is initialised once, on the first decode.
 */
#include "platform/linux/modules/mediacodecs/HeifDecoder.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace tolvi::HeifDecoder {

bool canDecode(const QByteArray &bytes)
{
    // Fewer than 12 bytes cannot hold the file-type box with its brand, and at most 64 bytes are
    // checked. Only "yes, supported" passes.
    return bytes.size() >= 12 &&
           heif_check_filetype(reinterpret_cast<const uint8_t *>(bytes.constData()),
                               int(qMin<qsizetype>(bytes.size(), 64))) ==
               heif_filetype_yes_supported;
}

std::optional<QImage> decode(const QByteArray &bytes, qint64 allocationLimitBytes)
{
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    Q_UNUSED(initialised);

    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              &heif_context_free);
    // libheif reads the bytes in place; they outlive the context, which is freed before the
    // function returns.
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
    // The 64-bit product cannot overflow: a 20000 × 20000 image needs 1,600,000,000 bytes, above a
    // 256 MiB limit (268,435,456), and is refused.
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
    // The copy uses the decoded image's own size, not the size the handle reported.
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

} // namespace tolvi::HeifDecoder
