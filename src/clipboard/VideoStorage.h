#pragma once

#include "clipboard/CopiedMediaStorage.h"

#include <QString>

#include <optional>

namespace tolvi {

class ImageCodec;
class Trash;
class VideoFrameExtractor;

// The "Videos" folder: a copy of every video of the history, <UUID>.<source extension>,
// with a JPEG thumbnail <UUID>_thumb.jpg of its frame at 0.5 s when one can be made.
class VideoStorage : public CopiedMediaStorage
{
public:
    struct StoredVideo
    {
        QString relativePath;
        std::optional<QString> thumbnailRelativePath;
        qint64 byteSize = 0;
        bool operator==(const StoredVideo &) const = default;
    };

    static inline const QString folderName = QStringLiteral("Videos");

    VideoStorage(const QString &baseDirectory, const VideoFrameExtractor &frames,
                 const ImageCodec &codec, Trash &trash);
    // On the data folder of this process (DataFolder::path()).
    static VideoStorage defaultForApplicationSupport(const VideoFrameExtractor &frames,
                                                     const ImageCodec &codec, Trash &trash);

    QString videosDirectory() const { return folder().directory(); }

    // Copies the file (regular files only) and tries the thumbnail; a video that cannot be
    // decoded is still stored, without one. Throws StorageError when the copy fails.
    StoredVideo store(const QString &sourcePath) const;

private:
    const VideoFrameExtractor *m_frames;
    const ImageCodec *m_codec;
};

} // namespace tolvi
