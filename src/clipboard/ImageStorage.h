#pragma once

#include "clipboard/MediaFolder.h"

#include <QByteArray>
#include <QSet>
#include <QString>

namespace tolvi {

class ImageCodec;
class Trash;

// The "Images" folder of the data folder: every image of the history as <UUID>.png with a
// PNG thumbnail <UUID>_thumb.png. A plain value; copies work on the same folder.
class ImageStorage
{
public:
    struct StoredImage
    {
        QString relativePath;
        QString thumbnailRelativePath;
        qint64 byteSize = 0;
        bool operator==(const StoredImage &) const = default;
    };

    static inline const QString folderName = QStringLiteral("Images");

    // Creates the folder when missing; a failure shows at the first store.
    ImageStorage(const QString &baseDirectory, const ImageCodec &codec, Trash &trash);
    // On the data folder of this process (DataFolder::path()).
    static ImageStorage defaultForApplicationSupport(const ImageCodec &codec, Trash &trash);

    const QString &baseDirectory() const { return m_folder.baseDirectory(); }
    QString imagesDirectory() const { return m_folder.directory(); }
    const ImageCodec &codec() const { return *m_codec; }

    // Stores the image as PNG (a PNG that decodes, and bytes that do not decode, are kept
    // as they are, under the same name) with a thumbnail whose longer side is at most
    // thumbnailMaxDimension pixels, never enlarged. The thumbnail path is returned even when none
    // could be made. Throws StorageError when the image or its thumbnail cannot be written,
    // leaving neither file behind.
    StoredImage store(const QByteArray &data, double thumbnailMaxDimension) const;

    void deleteFile(const QString &relativePath) const { m_folder.deleteFile(relativePath); }
    void discardOwnFile(const QString &relativePath) const
    {
        m_folder.discardOwnFile(relativePath);
    }
    void deleteOrphans(const QSet<QString> &keeping,
                       const QDateTime &sparingChangedSince = {}) const;
    // Whether the folder holds any file, hidden ones and orphans included.
    bool holdsAnyFile() const { return m_folder.holdsAnything(); }

private:
    MediaFolder m_folder;
    const ImageCodec *m_codec;
};

} // namespace tolvi
