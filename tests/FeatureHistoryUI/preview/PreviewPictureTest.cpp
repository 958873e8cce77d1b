/*
 * Tests how preview pictures are decoded, taken from the desktop's thumbnail cache, kept in memory
 * and shown. decodePreviewImage reads a file into a picture scaled to fit a size, and
 * PreviewImageLoader runs such loads asynchronously, handing each result to a callback tied to a
 * context object and a PreviewTicket, while keeping its decoded pictures within a byte budget.
 * PreviewPictureView shows one path at a time through a loader and signals loaded with the source
 * size, or none. Test images are single-colour PNGs from writeImage, which can add the tEXt chunks
 * the thumbnail cache uses to tell whether an entry is current.
 */
#include "FeatureHistoryUI/HistoryRowFixture.h"
#include "FeatureHistoryUI/preview/PreviewImageLoader.h"
#include "FeatureHistoryUI/preview/PreviewPaneView.h"
#include "FeatureHistoryUI/preview/PreviewPictureView.h"
#include "support/LargePng.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

namespace tolvi {
namespace {

using test::referenceNow;

// The CRC that PNG stores after each chunk, computed bit by bit over the chunk type and data.
quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG of one colour, with the given tEXt chunks after its header, as the desktop's
// thumbnailers write them.
void writeImage(const QString &path, QSize size, QColor colour,
                const QList<std::pair<QString, QString>> &text = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "png"));
    QByteArray chunks;
    for (const auto &[key, value] : text) {
        // The CRC covers the type and the data, but the length field counts only the data, hence
        // the 4 bytes of "tEXt" taken off.
        const QByteArray body = "tEXt" + key.toLatin1() + '\0' + value.toLatin1();
        const quint32 length = quint32(body.size() - 4);
        const quint32 crc = crc32(body);
        // Both length and CRC are written big-endian, most significant byte first.
        for (int shift = 24; shift >= 0; shift -= 8)
            chunks += char((length >> shift) & 0xFF);
        chunks += body;
        for (int shift = 24; shift >= 0; shift -= 8)
            chunks += char((crc >> shift) & 0xFF);
    }
    // 25 is the whole IHDR chunk: 4 bytes of length, 4 of type, 13 of data and 4 of CRC.
    png.insert(8 + 25, chunks); // after the signature and the IHDR chunk
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(png);
}

QColor centreOf(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

class PreviewPictures : public test::ThemedWidgetTest
{
protected:
    // Turns the loader's asynchronous answer into a plain return; the outer optional tells "no
    // answer yet" from "answered with no picture", and a timeout gives no picture.
    std::optional<PreviewPicture> loadThumbnail(const QString &path)
    {
        std::optional<std::optional<PreviewPicture>> answer;
        PreviewTicket ticket;
        loader.loadThumbnail(
            path, QSize(400, 400), ticket, ticket.next(), &context,
            [&](std::optional<PreviewPicture> picture) { answer = std::move(picture); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
        return answer.value_or(std::nullopt);
    }

    QTemporaryDir folder;
    PreviewImageLoader loader;
    // The object the loader's callbacks are tied to; it lives as long as the fixture.
    QObject context;
};

TEST_F(PreviewPictures, ImagesAreDecodedAtTheSizeShownAndKnowTheirOwnSize)
{
    const QString path = folder.filePath(QStringLiteral("big.png"));
    writeImage(path, QSize(1200, 800), Qt::magenta);
    const std::optional<PreviewPicture> picture = decodePreviewImage(path, QSize(400, 400));
    ASSERT_TRUE(picture);
    // The source size is the file's own, while the pixels fit 400 × 400: 1200 × 800 scaled by a
    // third is 400 × 266.7, so about 267.
    EXPECT_EQ(picture->sourceSize, QSize(1200, 800));
    EXPECT_EQ(picture->image.width(), 400);
    EXPECT_NEAR(picture->image.height(), 267, 1);
    // Never enlarged.
    EXPECT_EQ(decodePreviewImage(path, QSize(4000, 4000))->image.size(), QSize(1200, 800));
    // A missing file and a file that is not an image both give no picture.
    EXPECT_FALSE(
        decodePreviewImage(folder.filePath(QStringLiteral("missing.png")), QSize(400, 400)));
    QFile notAnImage(folder.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(notAnImage.open(QIODevice::WriteOnly));
    notAnImage.write("just words");
    notAnImage.close();
    EXPECT_FALSE(decodePreviewImage(notAnImage.fileName(), QSize(400, 400)));
}

// A picture whose full-size pixels would take over 256 MiB is read row by row into the size
// shown: its preview shows its pixels.
TEST_F(PreviewPictures, APictureTooLargeToDecodeWholeShowsItsPixels)
{
    const QString path = folder.filePath(QStringLiteral("panorama.png"));
    // 72 million pixels; at four bytes each that is 288,000,000 bytes, about 275 MiB.
    const QSize size(12000, 6000);
    test::writePngByRows(path, size, false, false, [&](int, unsigned char *row) {
        for (int x = 0; x < size.width(); ++x) {
            // The left half is mostly red, the right half mostly blue, so a sample from each side
            // shows whether the real pixels came through.
            row[3 * x] = uchar(x < size.width() / 2 ? 230 : 20);
            row[3 * x + 1] = 40;
            row[3 * x + 2] = uchar(x < size.width() / 2 ? 20 : 230);
        }
    });
    const std::optional<PreviewPicture> picture = decodePreviewImage(path, QSize(800, 600));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->sourceSize, size);
    // Fitting 12000 × 6000 into 800 × 600 scales by 1/15, giving 800 × 400.
    EXPECT_EQ(picture->image.size(), QSize(800, 400));
    EXPECT_GT(qRed(picture->image.pixel(200, 200)), 220);
    EXPECT_GT(qBlue(picture->image.pixel(600, 200)), 220);
}

TEST_F(PreviewPictures, AFifoOrDeviceNeverBlocksAndGetsNoPicture)
{
    const QString fifo = folder.filePath(QStringLiteral("photo.png"));
    // Opening a FIFO for reading blocks until a writer comes, and /dev/zero never ends; both must
    // be refused quickly.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(loadThumbnail(fifo));
    EXPECT_FALSE(loadThumbnail(QStringLiteral("/dev/zero")));
    EXPECT_FALSE(decodePreviewImage(fifo, QSize(100, 100)));
    // All three attempts must finish within a second between them.
    EXPECT_LT(elapsed.elapsed(), 1000);
}

TEST_F(PreviewPictures, ThumbnailComesFromTheDesktopCacheOnlyWhenItIsCurrent)
{
    const QString file = folder.filePath(QStringLiteral("report.png"));
    writeImage(file, QSize(900, 600), Qt::blue);
    // The file's URL and modification time in seconds, as the cache entry's tEXt chunks must hold
    // them to count as current.
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded());
    const QString mtime = QString::number(QFileInfo(file).lastModified().toSecsSinceEpoch());
    // Entries sit under the cache folder's "large" directory, named by thumbnailFileName.
    const QString cached = PreviewImageLoader::thumbnailCacheFolder() + QStringLiteral("/large/") +
                           PreviewImageLoader::thumbnailFileName(file);
    QDir().mkpath(QFileInfo(cached).path());

    // A stale entry (another modification time) is ignored: the file itself is read.
    writeImage(cached, QSize(256, 171), Qt::green,
               {{"Thumb::URI", uri}, {"Thumb::MTime", "12345"}});
    // The stale green entry is passed over, so the centre is the blue of the file itself.
    std::optional<PreviewPicture> picture = loadThumbnail(file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(centreOf(picture->image), QColor(Qt::blue));

    // Empties the loader's own cache, so the file is not served again from the earlier load.
    loader.clear();
    writeImage(cached, QSize(256, 171), Qt::green, {{"Thumb::URI", uri}, {"Thumb::MTime", mtime}});
    picture = loadThumbnail(file);
    ASSERT_TRUE(picture);
    // With a matching modification time the green cached thumbnail is used instead of the file.
    EXPECT_EQ(centreOf(picture->image), QColor(Qt::green));

    // A file that is no image and has no cached thumbnail has none; nor has a missing path.
    QFile text(folder.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("words");
    text.close();
    EXPECT_FALSE(loadThumbnail(text.fileName()));
    EXPECT_FALSE(loadThumbnail(folder.filePath(QStringLiteral("gone.png"))));
}

TEST_F(PreviewPictures, AMissingImageIsNotRememberedAndLoadsOnceItIsBack)
{
    // A view reading image files through the fixture's loader.
    PreviewPictureView view(PreviewPictureView::Source::imageFile, *manager, loader);
    view.resize(300, 200);
    const QString path = folder.filePath(QStringLiteral("later.png"));
    QSignalSpy loaded(&view, &PreviewPictureView::loaded);
    view.setPath(path);
    // The answer may come within setPath itself, so an emitted signal counts as well as one still
    // to come.
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(5000));
    EXPECT_FALSE(loaded.last().at(0).value<std::optional<QSize>>());
    EXPECT_TRUE(view.isShowingFallback());

    writeImage(path, QSize(64, 48), Qt::red);
    // Setting no path, then the path again, makes the view try afresh; a missing file was not
    // remembered as having no picture.
    view.setPath(std::nullopt);
    view.setPath(path);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(loaded.last().at(0).value<std::optional<QSize>>(), QSize(64, 48));
    EXPECT_FALSE(view.isShowingFallback());
    // Shown again, it comes from the cache in the same call.
    view.setPath(std::nullopt);
    // A second showing is served from the loader's cache inside setPath, with no wait.
    view.setPath(path);
    EXPECT_FALSE(view.isShowingFallback());
}

TEST_F(PreviewPictures, ALaterPathWinsOverAnEarlierOneStillLoading)
{
    PreviewPictureView view(PreviewPictureView::Source::imageFile, *manager, loader);
    view.resize(300, 200);
    const QString first = folder.filePath(QStringLiteral("first.png"));
    const QString second = folder.filePath(QStringLiteral("second.png"));
    // The first picture is large and slow to decode; the second is tiny.
    writeImage(first, QSize(2400, 1600), Qt::red);
    writeImage(second, QSize(40, 30), Qt::cyan);
    QSignalSpy loaded(&view, &PreviewPictureView::loaded);
    view.setPath(first);
    view.setPath(second);
    ASSERT_TRUE(loaded.wait(5000));
    QTest::qWait(300);
    // Only one loaded signal, for the second path, even after a further 300 ms for the first to
    // finish.
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).value<std::optional<QSize>>(), QSize(40, 30));
    EXPECT_EQ(centreOf(view.picture()), QColor(Qt::cyan));
}

TEST_F(PreviewPictures, TheCacheKeepsToItsBudget)
{
    // A loader with a 2 MiB budget; twelve pictures of about 1 MB each cannot all stay.
    PreviewImageLoader small(2 * 1024 * 1024);
    PreviewTicket ticket;
    for (int i = 0; i < 12; ++i) {
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(i));
        // Hue steps of 30 give each picture its own colour.
        writeImage(path, QSize(500, 500), QColor::fromHsv(i * 30, 200, 200));
        bool done = false;
        small.loadImage(path, QSize(500, 500), ticket, ticket.next(), &context,
                        [&](auto) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }
    EXPECT_LE(small.cachedBytes(), 2 * 1024 * 1024);
    EXPECT_GT(small.cachedBytes(), 0);

    // Cut down to one picture (a 500 px square is about 1 MB), the most recently used one
    // stays; the budget itself is unchanged, so the next pictures are kept as before.
    const QString last = folder.filePath(QStringLiteral("11.png"));
    ASSERT_TRUE(small.cachedImage(last, QSize(500, 500)));
    // 1100 KiB holds one 500 × 500 picture of about 1,000,000 bytes but not two; the most recent
    // stays and the one before it goes.
    small.keepAtMost(1100 * 1024);
    EXPECT_TRUE(small.cachedImage(last, QSize(500, 500)));
    EXPECT_FALSE(small.cachedImage(folder.filePath(QStringLiteral("10.png")), QSize(500, 500)));
    small.keepAtMost(0);
    EXPECT_EQ(small.cachedBytes(), 0);
    for (const char *name : {"0.png", "1.png"}) {
        bool done = false;
        small.loadImage(folder.filePath(QString::fromLatin1(name)), QSize(500, 500), ticket,
                        ticket.next(), &context, [&](auto) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }
    // Two pictures make about 2,000,000 bytes, above 1 MiB yet within the 2 MiB budget, showing
    // the budget itself was never lowered.
    EXPECT_GT(small.cachedBytes(), 1024 * 1024);
}

TEST_F(PreviewPictures, AnImageItemShowsItsPixelsAndDimensions)
{
    QDir(folder.path()).mkpath(QStringLiteral("Images"));
    writeImage(folder.filePath(QStringLiteral("Images/M.png")), QSize(1200, 800), Qt::magenta);
    // The pane shares the fixture's loader instead of making its own.
    PreviewPaneView pane(*manager, folder.path(), nullptr, &loader);
    pane.resize(399, 436);
    pane.show();
    ClipboardItem image{.id = 3,
                        .kind = ClipboardItemKind::image,
                        .imageRelativePath = QStringLiteral("Images/M.png")};
    image.previewTitle = QStringLiteral("Image");
    image.contentHash = QStringLiteral("m");
    image.lastCopiedAt = referenceNow;
    QSignalSpy updated(&pane, &PreviewPaneView::metadataUpdated);
    pane.setItem(image, referenceNow);
    // The picture is decoded off the GUI thread; the Dimensions row appears once it is read.
    ASSERT_TRUE(updated.wait(5000));
    EXPECT_EQ(pane.metadataRows().last().value, QStringLiteral("1200 × 800"));
    const QImage shot = pane.grab().toImage();
    // The middle of the drawn picture must hold the image's own colour.
    const QPoint centre =
        pane.imageView()->mapTo(&pane, pane.imageView()->pictureRect().center().toPoint());
    EXPECT_EQ(shot.pixelColor(centre), QColor(Qt::magenta));

    // A file item naming that image shows it as the file's thumbnail.
    ClipboardItem file{.id = 4,
                       .kind = ClipboardItemKind::file,
                       .textContent = folder.filePath(QStringLiteral("Images/M.png"))};
    file.previewTitle = QStringLiteral("M.png");
    file.contentHash = QStringLiteral("f");
    pane.setItem(file, referenceNow);
    EXPECT_EQ(pane.content(), PreviewPaneView::Content::fileThumbnail);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !pane.fileThumbnailView()->isShowingFallback(); }, 5000));
    EXPECT_EQ(centreOf(pane.fileThumbnailView()->picture()), QColor(Qt::magenta));
}

} // namespace
} // namespace tolvi
