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
    : m_folder(baseDirectory, folderName, trash), m_frames(&frames), m_codec(&codec)
{
}

VideoStorage VideoStorage::defaultForApplicationSupport(const VideoFrameExtractor &frames,
                                                        const ImageCodec &codec, Trash &trash)
{
    return VideoStorage(DataFolder::path(), frames, codec, trash);
}

VideoStorage::StoredVideo VideoStorage::store(const QString &sourcePath) const
{
    m_folder.ensureExists(); // removed while the program runs: made again
    const QString stem = newMediaFileStem();
    // The extension keeps its spelling: talk.MOV is stored as <UUID>.MOV.
    const QString fileName = stem + u'.' + QFileInfo(sourcePath).suffix();
    const QString copyPath = m_folder.absolutePath(m_folder.relativePath(fileName));
    copyMediaFile(sourcePath, copyPath);

    StoredVideo stored;
    stored.relativePath = m_folder.relativePath(fileName);
    stored.byteSize = QFileInfo(copyPath).size();

    // Any failure here only means the item has no thumbnail.
    if (std::optional<QImage> frame = m_frames->frameAt(copyPath, thumbnailFrameSeconds, true)) {
        if (std::optional<QByteArray> jpeg = m_codec->encodeJpeg(*frame, thumbnailJpegQuality)) {
            const QString thumbnail = m_folder.relativePath(stem + QStringLiteral("_thumb.jpg"));
            try {
                writeMediaFile(m_folder.absolutePath(thumbnail), *jpeg);
                stored.thumbnailRelativePath = thumbnail;
            } catch (const StorageError &) {
            }
        }
    }
    return stored;
}

} // namespace tolvi
