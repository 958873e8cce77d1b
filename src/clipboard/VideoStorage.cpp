/*
 * Copies a video into the history's media folder and tries to give it a thumbnail. store() takes a
 * fresh stem, copies the source in under it and records the copy's path and size, then takes a
 * frame at 0.5 s, encodes it as JPEG and writes it beside the video under the same stem. A failed
 * copy throws StorageError to the caller; any thumbnail failure only leaves thumbnailRelativePath
 * empty.
 */
#include "clipboard/VideoStorage.h"

#include "database/DataFolder.h"

#include "platform/ImageCodec.h"
#include "platform/VideoFrameExtractor.h"

#include <QFileInfo>

namespace tolvi {

namespace {
constexpr double thumbnailFrameSeconds = 0.5;
constexpr int thumbnailJpegQuality = 80;
} // namespace

VideoStorage::VideoStorage(const QString &baseDirectory, const VideoFrameExtractor &frames,
                           const ImageCodec &codec, Trash &trash)
    : CopiedMediaStorage(baseDirectory, folderName, trash), m_frames(&frames), m_codec(&codec)
{
}

VideoStorage VideoStorage::defaultForApplicationSupport(const VideoFrameExtractor &frames,
                                                        const ImageCodec &codec, Trash &trash)
{
    return VideoStorage(DataFolder::path(), frames, codec, trash);
}

VideoStorage::StoredVideo VideoStorage::store(const QString &sourcePath) const
{
    const QString stem = newMediaFileStem();
    const Copy copy = copyIn(sourcePath, stem);

    StoredVideo stored;
    stored.relativePath = copy.relativePath;
    // Measured on the copy just written, not on the source.
    stored.byteSize = QFileInfo(copy.absolutePath).size();

    // Any failure here only means the item has no thumbnail.
    if (std::optional<QImage> frame =
            m_frames->frameAt(copy.absolutePath, thumbnailFrameSeconds, true)) {
        if (std::optional<QByteArray> jpeg = m_codec->encodeJpeg(*frame, thumbnailJpegQuality)) {
            // Sharing the video's stem keeps the thumbnail paired with its video by name.
            const QString thumbnail = folder().relativePath(stem + QStringLiteral("_thumb.jpg"));
            try {
                writeMediaFile(folder().absolutePath(thumbnail), *jpeg);
                // Set only after the write succeeded, so the item never names a thumbnail file
                // that was not written.
                stored.thumbnailRelativePath = thumbnail;
            } catch (const StorageError &) {
            }
        }
    }
    return stored;
}

} // namespace tolvi
