#include "clipboard/ImageStorage.h"

#include "database/DataFolder.h"

#include "platform/ImageCodec.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace tolvi {

ImageStorage::ImageStorage(const QString &baseDirectory, const ImageCodec &codec, Trash &trash)
    : m_folder(baseDirectory, folderName, trash), m_codec(&codec)
{
}

ImageStorage ImageStorage::defaultForApplicationSupport(const ImageCodec &codec, Trash &trash)
{
    return ImageStorage(DataFolder::path(), codec, trash);
}

namespace {

bool isPng(const QByteArray &bytes)
{
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    return bytes.startsWith(QByteArrayView(signature, 8));
}

// The size of the thumbnail of an image of `size`: the longer side at most maxDimension,
// never enlarged; nothing when the image has no area.
QSize thumbnailSize(const QSize &size, double maxDimension)
{
    const int width = size.width();
    const int height = size.height();
    if (width <= 0 || height <= 0)
        return {};
    const double scale = std::min(maxDimension / std::max(width, height), 1.0);
    if (!(scale > 0))
        return {};
    return QSize(std::max(1, int(std::lround(width * scale))),
                 std::max(1, int(std::lround(height * scale))));
}

// The scaled copy of the image, or nothing when the image has no area.
std::optional<QImage> thumbnailOf(const QImage &image, double maxDimension)
{
    const QSize size = thumbnailSize(image.size(), maxDimension);
    if (size.isEmpty())
        return std::nullopt;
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

    // The copied bytes are kept as they are when they are a PNG, or do not decode within the
    // memory budget; other images are stored as PNG. A PNG is never decoded whole: its
    // thumbnail is made while reading its rows, so a screenshot of any size gets one and a
    // file that unpacks to gigabytes costs no more than a small one.
    const auto thumbnailFits = [thumbnailMaxDimension](const QSize &size) {
        return thumbnailSize(size, thumbnailMaxDimension);
    };
    QByteArray stored = data;
    std::optional<QImage> thumbnail;
    if (isPng(data)) {
        if (std::optional<ScaledImage> scaled = m_codec->decodeScaled(data, thumbnailFits))
            thumbnail = std::move(scaled->image);
    } else if (const std::optional<QImage> image = m_codec->decode(data)) {
        if (std::optional<QByteArray> png = m_codec->encodePng(*image))
            stored = std::move(*png);
        thumbnail = thumbnailOf(*image, thumbnailMaxDimension);
    } else if (std::optional<ScaledImage> scaled = m_codec->decodeScaled(data, thumbnailFits)) {
        // Too large to decode whole (a JPEG is read at a reduced scale): kept as copied,
        // with a thumbnail all the same.
        thumbnail = std::move(scaled->image);
    }
    const QString imagePath = m_folder.absolutePath(m_folder.relativePath(fileName));
    writeMediaFile(imagePath, stored);
    if (thumbnail) {
        if (std::optional<QByteArray> png = m_codec->encodePng(*thumbnail)) {
            try {
                writeMediaFile(m_folder.absolutePath(m_folder.relativePath(thumbnailName)), *png);
            } catch (const StorageError &) {
                // No item will name the picture without its thumbnail: it goes at once.
                QFile::remove(imagePath);
                throw;
            }
        }
    }

    return StoredImage{m_folder.relativePath(fileName), m_folder.relativePath(thumbnailName),
                       stored.size()};
}

void ImageStorage::deleteOrphans(const QSet<QString> &keeping,
                                 const QDateTime &sparingChangedSince) const
{
    m_folder.deleteOrphans(keeping, QStringLiteral("ImageStorage"), sparingChangedSince);
}

} // namespace tolvi
