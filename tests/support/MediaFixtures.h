#pragma once

#include "clipboard/AudioStorage.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/VideoStorage.h"
#include "models/ClipboardItem.h"
#include "platform/ImageCodec.h"
#include "platform/VideoFrameExtractor.h"
#include "support/RecordingTrash.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace tolvi::test {

// Qt's own readers and writers: enough to tell PNG from anything else in these tests.
class QtOnlyImageCodec final : public ImageCodec
{
public:
    std::optional<QImage> decode(const QByteArray &bytes) const override
    {
        QImage image;
        if (!image.loadFromData(bytes))
            return std::nullopt;
        return image;
    }
    std::optional<QImage> decodeFile(const QString &path) const override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return decode(file.readAll());
    }
    std::optional<QByteArray> encodePng(const QImage &image) const override
    {
        return encode(image, "PNG", -1);
    }
    std::optional<QByteArray> encodeJpeg(const QImage &image, int quality) const override
    {
        return encode(image, "JPEG", quality);
    }

private:
    static std::optional<QByteArray> encode(const QImage &image, const char *format, int quality)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format, quality))
            return std::nullopt;
        return bytes;
    }
};

// Gives the configured frame, or none as for a video that cannot be decoded.
class FixedFrameExtractor final : public VideoFrameExtractor
{
public:
    std::optional<QImage> frame;
    mutable QString lastPath;
    mutable double lastSeconds = -1;

    std::optional<QImage> frameAt(const QString &path, double seconds, bool) const override
    {
        lastPath = path;
        lastSeconds = seconds;
        return frame;
    }
};

inline QByteArray imageBytes(int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The three media storages over one data folder, sending what they delete to a recording
// Trash, with the codecs above.
struct MediaStorages
{
    MediaStorages(const QString &base, const QString &trashFolder)
        : trash{trashFolder}
        , images{base, codec, trash}
        , videos{base, frames, codec, trash}
        , audio{base, trash}
    {
    }

    RecordingTrash trash;
    QtOnlyImageCodec codec;
    FixedFrameExtractor frames;
    ImageStorage images;
    VideoStorage videos;
    AudioStorage audio;
};

// A temporary data folder with the three media storages over it; a test fixture derives from
// it to put media files on disk and to look at what is left of them.
struct MediaDataFolder
{
    // Writes a one-byte file at `relative` below the data folder; gives `relative` back, as a
    // row names its file.
    QString touch(const QString &relative) const
    {
        QFile file(base + u'/' + relative);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return relative;
    }
    // An image item named `name`, copied at `copiedAt`, with its picture and its thumbnail
    // on disk, as the capture leaves one.
    ClipboardItem imageItemOnDisk(const QString &name, const QDateTime &copiedAt) const
    {
        return ClipboardItem{.kind = ClipboardItemKind::image,
                             .imageRelativePath = touch(QStringLiteral("Images/%1.png").arg(name)),
                             .thumbnailRelativePath =
                                 touch(QStringLiteral("Images/%1_thumb.png").arg(name)),
                             .previewTitle = name,
                             .contentHash = name,
                             .createdAt = copiedAt,
                             .lastCopiedAt = copiedAt};
    }
    // The file names in one folder below the data folder, hidden ones too.
    QStringList filesIn(const QString &folder) const
    {
        return QDir(base + u'/' + folder).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    QString base = dir.path() + QStringLiteral("/data");
    MediaStorages media{base, dir.path() + QStringLiteral("/trash")};
    RecordingTrash &trash = media.trash;
    ImageStorage &images = media.images;
    VideoStorage &videos = media.videos;
    AudioStorage &audio = media.audio;
    FixedFrameExtractor &frames = media.frames;
};

} // namespace tolvi::test
