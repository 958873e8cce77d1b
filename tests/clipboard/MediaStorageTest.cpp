/*
 * Exercises the image, video and audio stores under a `data` folder inside a temporary directory,
 * with a recording trash beside it and a frame extractor whose frame the test sets. It checks the
 * UUID file names, the kept extensions and the thumbnail sizes and formats. Named pipes and
 * missing files must be rejected. A per-process file size limit stands in for a full disk, and
 * after a failed store no file may remain. Orphan cleanup must trash whole files, remove empty and
 * `.partial` files outright and keep every path it is told to keep.
 */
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

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tolvi {
namespace {

using namespace test;

// Upper-case hex in 8-4-4-4-12 groups, unanchored, so it also matches inside longer names such as
// `<uuid>_thumb.png`.
const QRegularExpression
    uuid(QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));

// An unreadable or missing file reads as empty, so comparing against expected bytes fails instead
// of throwing.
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

// While it lives, no file of this process grows past `bytes`: a write beyond fails as on a
// full disk, after what fits was written.
class FileSizeLimit
{
public:
    // Saves the old limit and the old SIGXFSZ handler for the destructor. With the signal ignored,
    // a write past the limit fails with EFBIG instead of killing the process. Only the soft limit
    // changes; the hard limit is kept.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_before.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    // Not copyable, so the old limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

// Hands out PNG and JPEG encodings padded to a megabyte: thumbnails larger than the picture.
class PaddingImageCodec final : public ImageCodec
{
public:
    // Decoding goes straight to the plain Qt codec; only the encoders are padded.
    std::optional<QImage> decode(const QByteArray &bytes) const override
    {
        return m_codec.decode(bytes);
    }
    std::optional<QImage> decodeFile(const QString &path) const override
    {
        return m_codec.decodeFile(path);
    }
    std::optional<QByteArray> encodePng(const QImage &image) const override
    {
        return padded(m_codec.encodePng(image));
    }
    std::optional<QByteArray> encodeJpeg(const QImage &image, int quality) const override
    {
        return padded(m_codec.encodeJpeg(image, quality));
    }

private:
    // Appends 1 MiB (1048576 zero bytes) to a successful encoding; a failed encoding stays
    // nullopt.
    static std::optional<QByteArray> padded(std::optional<QByteArray> bytes)
    {
        if (bytes)
            bytes->append(QByteArray(1 << 20, '\0'));
        return bytes;
    }
    test::QtOnlyImageCodec m_codec;
};

class MediaStorageTest : public ::testing::Test
{
protected:
    // The stores write under this subfolder, so a test can delete it whole and start afresh.
    QString base() const { return dir.path() + QStringLiteral("/data"); }
    QString at(const QString &relative) const { return base() + u'/' + relative; }

    QTemporaryDir dir;
    // Kept outside base(), so trashed files are not counted among a store's leftovers.
    RecordingTrash trash{dir.path() + QStringLiteral("/trash")};
    QtOnlyImageCodec codec;
    // The test sets `frame` to decide what the extractor returns, and reads `lastPath` and
    // `lastSeconds` afterwards.
    FixedFrameExtractor frames;
};

TEST_F(MediaStorageTest, ImagesAreStoredAsPngWithAThumbnailNeverEnlarged)
{
    // Making the store is enough to create its Images folder.
    const ImageStorage storage(base(), codec, trash);
    EXPECT_TRUE(QFileInfo(base() + QStringLiteral("/Images")).isDir());

    struct Case
    {
        QByteArray bytes;
        QSize thumbnail;
    };
    // Each thumbnail is scaled so its longer side is at most 240, keeping the aspect ratio.
    // 4000×2000 becomes 240×120, 300×600 becomes 120×240, and 100×50 stays 100×50 because it is
    // never enlarged.
    for (const Case &c :
         {Case{imageBytes(4000, 2000), {240, 120}}, Case{imageBytes(100, 50), {100, 50}},
          Case{imageBytes(300, 600, "JPEG"), {120, 240}}}) {
        const ImageStorage::StoredImage stored = storage.store(c.bytes, 240);
        // Skips the seven characters of "Images/" and takes the 36-character UUID stem.
        const QString stem = stored.relativePath.mid(7, 36);
        EXPECT_TRUE(uuid.match(stem).hasMatch()) << stored.relativePath.toStdString();
        EXPECT_EQ(stored.relativePath, QStringLiteral("Images/") + stem + QStringLiteral(".png"));
        EXPECT_EQ(stored.thumbnailRelativePath,
                  QStringLiteral("Images/") + stem + QStringLiteral("_thumb.png"));
        EXPECT_EQ(QImageReader(at(stored.relativePath)).format(), "png");
        // A PNG is kept byte for byte; anything else is converted.
        EXPECT_EQ(readAll(at(stored.relativePath)) == c.bytes, c.bytes.startsWith("\x89PNG"));
        // byteSize is the size of the file on disk, which for a converted JPEG differs from the
        // input's size.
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
    // The program's own codec, which decodes with a budget, unlike the plain Qt codec in the
    // fixture.
    const QtImageCodec realCodec;
    const ImageStorage storage(base(), realCodec, trash);
    const QString path = dir.filePath(QStringLiteral("screenshot.png"));
    // Three bytes per pixel: the left half is red and the right half is blue, with green varying
    // by row as y % 64.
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
    // 7680 / 240 = 32, and 4320 / 32 = 135, so the aspect ratio is kept.
    ASSERT_EQ(thumbnail.size(), QSize(240, 135));
    // Column 60 maps into the red left half and column 180 into the blue right half; the
    // thumbnail's midline at 120 corresponds to column 3840.
    EXPECT_GT(qRed(thumbnail.pixel(60, 67)), 230);
    EXPECT_GT(qBlue(thumbnail.pixel(180, 67)), 230);
}

TEST_F(MediaStorageTest, BytesThatAreNoImageAreKeptAsTheyAreWithoutThumbnail)
{
    const ImageStorage storage(base(), codec, trash);
    const ImageStorage::StoredImage stored = storage.store("not an image", 240);
    EXPECT_EQ(readAll(at(stored.relativePath)), "not an image");
    EXPECT_EQ(stored.byteSize, 12);
    // The thumbnail path is still filled in, but no file is written for it.
    EXPECT_TRUE(stored.thumbnailRelativePath.endsWith(QStringLiteral("_thumb.png")));
    EXPECT_FALSE(QFileInfo::exists(at(stored.thumbnailRelativePath)));
}

TEST_F(MediaStorageTest, AFolderRemovedWhileRunningIsMadeAgainAndAnUnwritableOneThrows)
{
    // Deleting the Images folder after the store exists checks that each store makes its folder
    // again, rather than only at construction.
    const ImageStorage storage(base(), codec, trash);
    const QString images = base() + QStringLiteral("/Images");
    ASSERT_TRUE(QDir(images).removeRecursively());
    const ImageStorage::StoredImage stored = storage.store(imageBytes(10, 10), 240);
    EXPECT_TRUE(QFileInfo::exists(at(stored.relativePath)));

    // A plain file where the folder belongs cannot be written into.
    ASSERT_TRUE(QDir(images).removeRecursively());
    // A plain file of the same name makes the folder impossible to create, and the store throws
    // StorageError.
    writeFile(images, "in the way");
    EXPECT_THROW(storage.store(imageBytes(10, 10), 240), StorageError);
}

TEST_F(MediaStorageTest, VideosAreCopiedWithTheirExtensionAndAFrameThumbnail)
{
    const VideoStorage storage(base(), frames, codec, trash);
    const QString source = dir.path() + QStringLiteral("/talk.MOV");
    writeFile(source, "movie bytes");

    // 320×240 is reported as the first frame, so the video gets a JPEG thumbnail.
    frames.frame = QImage(320, 240, QImage::Format_RGB32);
    const VideoStorage::StoredVideo stored = storage.store(source);
    EXPECT_TRUE(stored.relativePath.startsWith(QStringLiteral("Videos/")));
    EXPECT_TRUE(stored.relativePath.endsWith(QStringLiteral(".MOV")));
    EXPECT_EQ(readAll(at(stored.relativePath)), "movie bytes");
    EXPECT_EQ(readAll(source), "movie bytes");
    EXPECT_EQ(stored.byteSize, 11);
    // The frame is taken from the stored copy at 0.5 seconds, not from the source.
    EXPECT_EQ(frames.lastPath, at(stored.relativePath)); // the copy, not the source
    EXPECT_DOUBLE_EQ(frames.lastSeconds, 0.5);
    ASSERT_TRUE(stored.thumbnailRelativePath);
    // chopped(4) drops ".MOV", so the thumbnail shares the video's stem.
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
    // Audio gets no thumbnail, so the store needs no codec or extractor.
    const AudioStorage audio(base(), trash);
    const QString source = dir.path() + QStringLiteral("/talk.M4A");
    writeFile(source, "sound");
    const AudioStorage::StoredAudio stored = audio.store(source);
    // The original upper-case extension is kept as copied.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Audio/[0-9A-F-]{36}\\.M4A$"))
                    .match(stored.relativePath)
                    .hasMatch());
    EXPECT_EQ(stored.byteSize, 5);

    // A FIFO would block the copy forever; a vanished file has nothing to copy.
    const QString fifo = dir.path() + QStringLiteral("/pipe.mp3");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_THROW(audio.store(fifo), StorageError);
    EXPECT_THROW(audio.store(dir.path() + QStringLiteral("/gone.mp3")), StorageError);
    // The video store rejects a FIFO in the same way.
    const VideoStorage video(base(), frames, codec, trash);
    EXPECT_THROW(video.store(fifo), StorageError);
}

TEST_F(MediaStorageTest, OrphansGoToTheTrashUnlessTheirOwnPathIsKept)
{
    const ImageStorage images(base(), codec, trash);
    // `.directory` checks that hidden files are swept too.
    for (const char *name : {"a.png", "a_thumb.png", ".directory"})
        writeFile(at(QStringLiteral("Images/") + QLatin1String(name)), "x");

    images.deleteOrphans({QStringLiteral("Images/a.png")});
    // Names come back sorted or in trashing order, with the kept path absent.
    EXPECT_EQ(trash.trashedNames(),
              (QStringList{QStringLiteral(".directory"), QStringLiteral("a_thumb.png")}));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Images/a.png"))));

    // An empty keep set makes every file an orphan, including the previously kept one.
    images.deleteOrphans({});
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("Images/a.png"))));

    // A missing file or folder is not an error.
    images.deleteFile(QStringLiteral("Images/none.png"));
    const AudioStorage audio(base(), trash);
    ASSERT_TRUE(QDir(base() + QStringLiteral("/Audio")).removeRecursively());
    audio.deleteOrphans({});
    // Three trashed in all (`.directory`, `a_thumb.png` and then `a.png`); the missing file and
    // the removed Audio folder added nothing.
    EXPECT_EQ(trash.trashed.size(), 3);
}

// A full disk in the middle of a store: the store fails and leaves no file, empty or cut
// short, under any name.
TEST_F(MediaStorageTest, AWriteCutShortLeavesNothingBehind)
{
    // Its thumbnails exceed the 64 KiB limit while the picture itself fits.
    PaddingImageCodec padding;
    frames.frame = QImage(64, 48, QImage::Format_RGB32);
    frames.frame->fill(Qt::red);
    const QString smallVideo = dir.path() + QStringLiteral("/small.mp4");
    const QString largeVideo = dir.path() + QStringLiteral("/large.mp4");
    // The 1000-byte video fits under the limit; the 1 MiB one cannot be copied.
    writeFile(smallVideo, QByteArray(1000, 'v'));
    writeFile(largeVideo, QByteArray(1 << 20, 'v'));
    constexpr rlim_t limit = 64 * 1024;
    struct Case
    {
        const char *name;
        std::function<void()> store;
        const char *folder;
        // 0 means the store must throw; 1 means it succeeds and leaves only the video.
        int filesLeft;
    };
    const Case cases[] = {
        {"the picture",
         [&] {
             // Bytes that are no image are kept as they are: a megabyte to write.
             ImageStorage(base(), codec, trash).store(QByteArray(1 << 20, 'x'), 240);
         },
         "Images", 0},
        {"the thumbnail, after the picture was written",
         [&] { ImageStorage(base(), padding, trash).store(imageBytes(300, 200), 240); }, "Images",
         0},
        {"the copy of a video",
         [&] { VideoStorage(base(), frames, codec, trash).store(largeVideo); }, "Videos", 0},
        // A thumbnail is no part of a video: the store succeeds without one.
        {"the thumbnail of a video",
         [&] { VideoStorage(base(), frames, padding, trash).store(smallVideo); }, "Videos", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a data folder, so leftovers from one case cannot count for
        // another.
        QDir(base()).removeRecursively();
        const bool stored = [&] {
            // Scoped inside the lambda, so the limit is lifted before the folder is inspected.
            // Exceptions other than StorageError are not caught and fail the test.
            const FileSizeLimit full(limit);
            try {
                c.store();
                return true;
            } catch (const StorageError &) {
                return false;
            }
        }();
        EXPECT_EQ(stored, c.filesLeft > 0);
        const QFileInfoList left =
            QDir(base() + u'/' + QLatin1String(c.folder))
                .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        ASSERT_EQ(left.size(), c.filesLeft);
        for (const QFileInfo &file : left)
            EXPECT_TRUE(uuid.match(file.fileName()).hasMatch() &&
                        !file.fileName().endsWith(QStringLiteral(".partial")) && file.size() > 0)
                << qPrintable(file.fileName());
    }
}

TEST_F(MediaStorageTest, UnfinishedOrphansAreRemovedWholeOnesTrashedNamedOnesKept)
{
    const ImageStorage images(base(), codec, trash);
    struct File
    {
        const char *name;
        QByteArray bytes;
        bool named; // by a row
        const char *fate;
    };
    const File files[] = {
        {"named.png", "", true, "kept"}, // empty, but a row's own: not ours to judge
        {"empty.png", "", false, "removed"},
        {"cut.png.partial", "\x89PNG\r\n", false, "removed"},
        {"whole.png", "\x89PNG\r\n\x1a\n", false, "trashed"},
        {".directory", "[Dolphin]", false, "trashed"},
    };
    QSet<QString> keep;
    for (const File &file : files) {
        writeFile(at(QStringLiteral("Images/") + QLatin1String(file.name)), file.bytes);
        if (file.named)
            keep.insert(QStringLiteral("Images/") + QLatin1String(file.name));
    }
    // One sweep over the whole folder, after which each file's fate is checked on its own.
    images.deleteOrphans(keep);
    for (const File &file : files) {
        SCOPED_TRACE(file.name);
        const QString fate = QLatin1String(file.fate);
        EXPECT_EQ(QFileInfo::exists(at(QStringLiteral("Images/") + QLatin1String(file.name))),
                  fate == QStringLiteral("kept"));
        EXPECT_EQ(trash.trashedNames().contains(QLatin1String(file.name)),
                  fate == QStringLiteral("trashed"));
    }
}

TEST_F(MediaStorageTest, DeleteTakesAPathRelativeToTheDataFolder)
{
    const VideoStorage videos(base(), frames, codec, trash);
    writeFile(at(QStringLiteral("Videos/v.mp4")), "x");
    // A relative path is resolved against the data folder, and the trash receives the absolute
    // path.
    videos.deleteFile(QStringLiteral("Videos/v.mp4"));
    EXPECT_EQ(trash.trashed, QStringList{at(QStringLiteral("Videos/v.mp4"))});
}

} // namespace
} // namespace tolvi
