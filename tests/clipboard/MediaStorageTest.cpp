#include "clipboard/AudioStorage.h"
#include "clipboard/ImageStorage.h"
#include "clipboard/VideoStorage.h"
#include "platform/linux/media/QtImageCodec.h"
#include "support/LargePng.h"
#include "support/MediaFixtures.h"
#include "support/RecordingTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tolvi {
namespace {

using namespace test;

const QRegularExpression
    uuid(QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class MediaStorageTest : public ::testing::Test
{
protected:
    QString base() const { return dir.path() + QStringLiteral("/data"); }
    QString at(const QString &relative) const { return base() + u'/' + relative; }

    QTemporaryDir dir;
    RecordingTrash trash{dir.path() + QStringLiteral("/trash")};
    QtOnlyImageCodec codec;
    FixedFrameExtractor frames;
};

TEST_F(MediaStorageTest, ImagesAreStoredAsPngWithAThumbnailNeverEnlarged)
{
    const ImageStorage storage(base(), codec, trash);
    EXPECT_TRUE(QFileInfo(base() + QStringLiteral("/Images")).isDir());

    struct Case
    {
        QByteArray bytes;
        QSize thumbnail;
    };
    for (const Case &c :
         {Case{imageBytes(4000, 2000), {240, 120}}, Case{imageBytes(100, 50), {100, 50}},
          Case{imageBytes(300, 600, "JPEG"), {120, 240}}}) {
        const ImageStorage::StoredImage stored = storage.store(c.bytes, 240);
        const QString stem = stored.relativePath.mid(7, 36);
        EXPECT_TRUE(uuid.match(stem).hasMatch()) << stored.relativePath.toStdString();
        EXPECT_EQ(stored.relativePath, QStringLiteral("Images/") + stem + QStringLiteral(".png"));
        EXPECT_EQ(stored.thumbnailRelativePath,
                  QStringLiteral("Images/") + stem + QStringLiteral("_thumb.png"));
        EXPECT_EQ(QImageReader(at(stored.relativePath)).format(), "png");
        // A PNG is kept byte for byte; anything else is converted.
        EXPECT_EQ(readAll(at(stored.relativePath)) == c.bytes, c.bytes.startsWith("\x89PNG"));
        EXPECT_EQ(stored.byteSize, QFileInfo(at(stored.relativePath)).size());
        QImageReader thumbnail(at(stored.thumbnailRelativePath));
        EXPECT_EQ(thumbnail.format(), "png");
        EXPECT_EQ(thumbnail.size(), c.thumbnail);
    }
}

// With the program's own codec: a screenshot PNG too large to decode whole within the
// budget is kept as copied and still gets its thumbnail, made from its rows.
TEST_F(MediaStorageTest, AnEightKScreenshotIsKeptAsCopiedWithAThumbnail)
{
    const QtImageCodec realCodec;
    const ImageStorage storage(base(), realCodec, trash);
    const QString path = dir.filePath(QStringLiteral("screenshot.png"));
    test::writePngByRows(path, QSize(7680, 4320), false, false, [](int y, unsigned char *row) {
        for (int x = 0; x < 7680; ++x) {
            row[3 * x] = uchar(x < 3840 ? 240 : 0);
            row[3 * x + 1] = uchar(y % 64);
            row[3 * x + 2] = uchar(x < 3840 ? 0 : 240);
        }
    });
    const QByteArray bytes = readAll(path);
    ASSERT_EQ(realCodec.decode(bytes), std::nullopt); // over the budget for a file this small

    const ImageStorage::StoredImage stored = storage.store(bytes, 240);
    EXPECT_EQ(readAll(at(stored.relativePath)), bytes);
    const QImage thumbnail(at(stored.thumbnailRelativePath));
    ASSERT_EQ(thumbnail.size(), QSize(240, 135));
    EXPECT_GT(qRed(thumbnail.pixel(60, 67)), 230);
    EXPECT_GT(qBlue(thumbnail.pixel(180, 67)), 230);
}

TEST_F(MediaStorageTest, BytesThatAreNoImageAreKeptAsTheyAreWithoutThumbnail)
{
    const ImageStorage storage(base(), codec, trash);
    const ImageStorage::StoredImage stored = storage.store("not an image", 240);
    EXPECT_EQ(readAll(at(stored.relativePath)), "not an image");
    EXPECT_EQ(stored.byteSize, 12);
    EXPECT_TRUE(stored.thumbnailRelativePath.endsWith(QStringLiteral("_thumb.png")));
    EXPECT_FALSE(QFileInfo::exists(at(stored.thumbnailRelativePath)));
}

TEST_F(MediaStorageTest, AFolderRemovedWhileRunningIsMadeAgainAndAnUnwritableOneThrows)
{
    const ImageStorage storage(base(), codec, trash);
    const QString images = base() + QStringLiteral("/Images");
    ASSERT_TRUE(QDir(images).removeRecursively());
    const ImageStorage::StoredImage stored = storage.store(imageBytes(10, 10), 240);
    EXPECT_TRUE(QFileInfo::exists(at(stored.relativePath)));

    // A plain file where the folder belongs cannot be written into.
    ASSERT_TRUE(QDir(images).removeRecursively());
    writeFile(images, "in the way");
    EXPECT_THROW(storage.store(imageBytes(10, 10), 240), StorageError);
}

TEST_F(MediaStorageTest, VideosAreCopiedWithTheirExtensionAndAFrameThumbnail)
{
    const VideoStorage storage(base(), frames, codec, trash);
    const QString source = dir.path() + QStringLiteral("/talk.MOV");
    writeFile(source, "movie bytes");

    frames.frame = QImage(320, 240, QImage::Format_RGB32);
    const VideoStorage::StoredVideo stored = storage.store(source);
    EXPECT_TRUE(stored.relativePath.startsWith(QStringLiteral("Videos/")));
    EXPECT_TRUE(stored.relativePath.endsWith(QStringLiteral(".MOV")));
    EXPECT_EQ(readAll(at(stored.relativePath)), "movie bytes");
    EXPECT_EQ(readAll(source), "movie bytes");
    EXPECT_EQ(stored.byteSize, 11);
    EXPECT_EQ(frames.lastPath, at(stored.relativePath)); // the copy, not the source
    EXPECT_DOUBLE_EQ(frames.lastSeconds, 0.5);
    ASSERT_TRUE(stored.thumbnailRelativePath);
    EXPECT_EQ(*stored.thumbnailRelativePath,
              stored.relativePath.chopped(4) + QStringLiteral("_thumb.jpg"));
    EXPECT_EQ(QImageReader(at(*stored.thumbnailRelativePath)).format(), "jpeg");

    frames.frame.reset(); // a video that cannot be decoded is still stored
    const VideoStorage::StoredVideo undecodable = storage.store(source);
    EXPECT_FALSE(undecodable.thumbnailRelativePath);
    EXPECT_TRUE(QFileInfo::exists(at(undecodable.relativePath)));
}

TEST_F(MediaStorageTest, AudioKeepsItsExtensionAndOnlyRegularFilesAreCopied)
{
    const AudioStorage audio(base(), trash);
    const QString source = dir.path() + QStringLiteral("/talk.M4A");
    writeFile(source, "sound");
    const AudioStorage::StoredAudio stored = audio.store(source);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Audio/[0-9A-F-]{36}\\.M4A$"))
                    .match(stored.relativePath)
                    .hasMatch());
    EXPECT_EQ(stored.byteSize, 5);

    // A FIFO would block the copy forever; a vanished file has nothing to copy.
    const QString fifo = dir.path() + QStringLiteral("/pipe.mp3");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_THROW(audio.store(fifo), StorageError);
    EXPECT_THROW(audio.store(dir.path() + QStringLiteral("/gone.mp3")), StorageError);
    const VideoStorage video(base(), frames, codec, trash);
    EXPECT_THROW(video.store(fifo), StorageError);
}

TEST_F(MediaStorageTest, OrphansGoToTheTrashUnlessTheirOwnPathIsKept)
{
    const ImageStorage images(base(), codec, trash);
    for (const char *name : {"a.png", "a_thumb.png", ".directory"})
        writeFile(at(QStringLiteral("Images/") + QLatin1String(name)), "x");

    images.deleteOrphans({QStringLiteral("Images/a.png")});
    EXPECT_EQ(trash.trashedNames(),
              (QStringList{QStringLiteral(".directory"), QStringLiteral("a_thumb.png")}));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Images/a.png"))));

    images.deleteOrphans({});
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("Images/a.png"))));

    // A missing file or folder is not an error.
    images.deleteFile(QStringLiteral("Images/none.png"));
    const AudioStorage audio(base(), trash);
    ASSERT_TRUE(QDir(base() + QStringLiteral("/Audio")).removeRecursively());
    audio.deleteOrphans({});
    EXPECT_EQ(trash.trashed.size(), 3);
}

TEST_F(MediaStorageTest, DeleteTakesAPathRelativeToTheDataFolder)
{
    const VideoStorage videos(base(), frames, codec, trash);
    writeFile(at(QStringLiteral("Videos/v.mp4")), "x");
    videos.deleteFile(QStringLiteral("Videos/v.mp4"));
    EXPECT_EQ(trash.trashed, QStringList{at(QStringLiteral("Videos/v.mp4"))});
}

} // namespace
} // namespace tolvi
