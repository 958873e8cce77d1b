#include "clipboard/ImageStorage.h"

#include "models/DemoMode.h"

#include "platform/ImageCodec.h"

#include <algorithm>
#include <cmath>

namespace tolvi {

ImageStorage::ImageStorage(const QString &baseDirectory, const ImageCodec &codec, Trash &trash)
    : m_folder(baseDirectory, folderName, trash), m_codec(&codec)
{
}

ImageStorage ImageStorage::defaultForApplicationSupport(const ImageCodec &codec, Trash &trash)
{
    return ImageStorage(DemoMode::supportDirectory(), codec, trash);
}

namespace {

bool isPng(const QByteArray &bytes)
{
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    return bytes.startsWith(QByteArrayView(signature, 8));
}

// The scaled copy of the image, or nothing when the image has no area.
std::optional<QImage> thumbnailOf(const QImage &image, double maxDimension)
{
    const int width = image.width();
    const int height = image.height();
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const double scale = std::min(maxDimension / std::max(width, height), 1.0);
    if (!(scale > 0))
        return std::nullopt;
    const QSize size(std::max(1, int(std::lround(width * scale))),
                     std::max(1, int(std::lround(height * scale))));
    if (size == image.size())
        return image;
    QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return std::nullopt;
    return scaled;
}

} // namespace

ImageStorage::StoredImage ImageStorage::store(const QByteArray &data,
                                              double thumbnailMaxDimension) const
{
    m_folder.ensureExists(); // removed while the program runs: made again
    const QString stem = newMediaFileStem();
    const QString fileName = stem + QStringLiteral(".png");
    const QString thumbnailName = stem + QStringLiteral("_thumb.png");

    // Undecodable bytes are kept unchanged: the item still keeps what was copied. Bytes
    // that already are a PNG which decodes are kept as they are too: encoding the decoded
    // pixels again would give the same picture and cost most of a screenshot's capture time.
    const std::optional<QImage> image = m_codec->decode(data);
    QByteArray stored = data;
    if (image && !isPng(data)) {
        if (std::optional<QByteArray> png = m_codec->encodePng(*image))
            stored = std::move(*png);
    }
    writeMediaFile(m_folder.absolutePath(m_folder.relativePath(fileName)), stored);

    // The stored PNG decodes to the very image decoded above, so that image serves for
    // the thumbnail without decoding the file a second time.
    if (image) {
        if (std::optional<QImage> thumbnail = thumbnailOf(*image, thumbnailMaxDimension)) {
            if (std::optional<QByteArray> png = m_codec->encodePng(*thumbnail))
                writeMediaFile(m_folder.absolutePath(m_folder.relativePath(thumbnailName)), *png);
        }
    }

    return StoredImage{m_folder.relativePath(fileName), m_folder.relativePath(thumbnailName),
                       stored.size()};
}

void ImageStorage::deleteOrphans(const QSet<QString> &keeping) const
{
    m_folder.deleteOrphans(keeping, QStringLiteral("ImageStorage"));
}

} // namespace tolvi
