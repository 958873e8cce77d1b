// Image decoding and encoding, video frames, the Trash, and the regular-file guard that
// keeps media code away from FIFOs and devices.

#include "platform/linux/files/FreedesktopTrash.h"
#include "platform/linux/files/RegularFile.h"
#include "platform/linux/media/FfmpegVideoFrameExtractor.h"
#include "platform/linux/media/PngEncoder.h"
#include "platform/linux/media/QtImageCodec.h"
#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/mediacodecs/MediaCodecs.h"
#include "support/LargePng.h"
#include "support/TestVideo.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <libheif/heif.h>
#include <sys/stat.h>

using namespace tolvi;

namespace {

// Writes the image through Qt's own writer into memory and returns the bytes, empty if writing
// fails. The compression setting of 1 keeps PNGs large: the 8K test relies on its screenshot
// staying barely compressed.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setCompression(1);
    writer.write(image);
    return bytes;
}

// Bitwise CRC-32 in its reflected form, the checksum PNG puts after each chunk. It starts from all
// ones and complements the result, as that checksum requires.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header then claims other dimensions, with a valid checksum.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // A genuine 4×4 image, so the signature, the chunks and the pixel data are all well formed and
    // only the claimed size is false.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png = encoded(image, "png");
    // Signature (8), IHDR length (4), "IHDR" (4), width and height (8).
    for (int i = 0; i < 4; ++i) {
        // Big-endian, most significant byte first: 100000 is 0x000186A0, written as 00 01 86 A0 at
        // offsets 16–19, and the height likewise at 20–23.
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    // The CRC covers the chunk type and its data, not the length: "IHDR" at offset 12 plus 13 data
    // bytes gives 17 bytes. The checksum therefore lands at 12 + 17 = 29.
    const quint32 crc = crc32(png.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure, as does failing to open.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One second of video: red until 0.48 s, then blue, so that reading at 0.5 s needs a seek
// and some decoding.
bool writeTestVideo(const QString &path, int counterClockwiseRotation)
{
    // Only the rotation is set; every other video option keeps its default.
    return test::writeTestVideo(path, {.counterClockwiseRotation = counterClockwiseRotation});
}

// A 64×32 red HEIC image; empty when libheif here has no HEVC encoder to make one.
QByteArray sampleHeic()
{
    heif_encoder *encoder = nullptr;
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              &heif_context_free);
    // Without an HEVC encoder there is no sample, and callers skip their HEIC checks. The context
    // is freed by the unique_ptr on every return path.
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code !=
        heif_error_Ok)
        return {};
    heif_image *image = nullptr;
    heif_image_create(64, 32, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    // One interleaved plane at 8 bits per channel, so 3 bytes per pixel. The row stride may be
    // wider than 64 × 3, hence the indexing by stride below.
    heif_image_add_plane(image, heif_channel_interleaved, 64, 32, 8);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // Each pixel is (200, 30, 30). Checks only ask for red above 150, which leaves room
            // for lossy HEVC coding.
            plane[y * stride + x * 3] = 200;
            plane[y * stride + x * 3 + 1] = 30;
            plane[y * stride + x * 3 + 2] = 30;
        }
    heif_context_encode_image(context.get(), image, encoder, nullptr, nullptr);
    // The encoded image is held by the context, so the encoder and the source image can be
    // released before writing.
    heif_encoder_release(encoder);
    heif_image_release(image);
    // Writer API version 1. The callback appends each piece libheif hands it to the QByteArray
    // passed as userdata, which is `heic` in the call below.
    heif_writer writer{1, [](heif_context *, const void *data, size_t size, void *userdata) {
                           static_cast<QByteArray *>(userdata)->append(
                               static_cast<const char *>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    QByteArray heic;
    if (heif_context_write(context.get(), &writer, &heic).code != heif_error_Ok)
        return {};
    return heic;
}

class MediaTest : public ::testing::Test
{
protected:
    // All paths lie in the temporary directory, which is removed with the fixture.
    QString path(const QString &name) const { return dir.filePath(name); }
    QString makeFifo(const QString &name) const
    {
        const QString fifo = path(name);
        // Owner-only permissions. EXPECT rather than ASSERT, so the path is returned and the test
        // goes on even if mkfifo failed.
        EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        return fifo;
    }

    // gtest builds a new fixture for each test, so every test gets its own directory, codec and
    // extractor.
    QTemporaryDir dir;
    QtImageCodec codec;
    FfmpegVideoFrameExtractor extractor;
};

} // namespace

TEST_F(MediaTest, BytesThatAreNoImageDecodeToNothing)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QByteArray png = encoded(image, "png");
    // Each case must decode to nothing. 100000 × 100000 claimed pixels at 4 bytes each is 40 GB,
    // from a file of a few dozen bytes.
    const QByteArray cases[] = {
        {},
        "not an image",
        png.left(png.size() / 2), // cut short
        QByteArray(1000, '\0'),
        QByteArray("\0\0\0\x18"
                   "ftypheic",
                   12),              // a HEIF header and nothing else
        pngClaiming(100000, 100000), // 40 GB of pixels claimed by a few bytes
    };
    for (const QByteArray &bytes : cases) {
        // The first 16 bytes in hex tell which case failed.
        SCOPED_TRACE(bytes.left(16).toHex().toStdString());
        EXPECT_EQ(codec.decode(bytes), std::nullopt);
    }
}

// A 16-bit 8K screenshot barely compressed: its bytes (over 100 MB) and its pixels (253 MiB)
// together are more than one copy may hold, so it is not decoded whole; it is read by rows.
TEST_F(MediaTest, AnUncompressedSixteenBitEightKScreenshotIsReadByRows)
{
    // 7680 × 4320 pixels at 8 bytes each is 265,420,800 bytes, about 253 MiB of pixels.
    QImage shot(7680, 4320, QImage::Format_RGBA64);
    shot.fill(QColor(20, 40, 60));
    const QByteArray png = encoded(shot, "png");
    // Frees the source pixels so the test does not hold them alongside the encoded bytes.
    shot = QImage();
    ASSERT_FALSE(png.isEmpty());
    EXPECT_EQ(codec.decode(png), std::nullopt);
    const std::optional<ScaledImage> scaled =
        codec.decodeScaled(png, [](const QSize &) { return QSize(768, 432); });
    ASSERT_TRUE(scaled.has_value());
    EXPECT_EQ(scaled->sourceSize, QSize(7680, 4320));
    // A uniform fill must come through the row-by-row path unchanged.
    EXPECT_EQ(scaled->image.pixelColor(100, 100).rgb(), QColor(20, 40, 60).rgb());
}

// Decoded to a small size, every kind of PNG gives the average of the pixels each output
// pixel covers: blocks of 8 x 8 come out as their own colour, a one-pixel checkerboard as
// mid grey.
TEST_F(MediaTest, ScaledDecodesAverageEveryKindOfPngIntoTheShownSize)
{
    // 64×32 decoded to 8×4 means each output pixel covers exactly one 8×8 block. For example,
    // output (1, 2) covers block x = 8, y = 16, whose colour is (1·30+10, 2·60+20, (1+2)%2·200+30)
    // = (40, 140, 230).
    const QSize source(64, 32);
    auto blockColour = [](int x, int y, int alpha) {
        return QColor((x / 8) * 30 + 10, (y / 8) * 60 + 20, ((x / 8 + y / 8) % 2) * 200 + 30,
                      alpha);
    };
    auto blocks = [&](QImage::Format format, int alpha) {
        QImage image(source, format);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                image.setPixelColor(x, y, blockColour(x, y, alpha));
        return image;
    };
    const QString interlacedPath = dir.filePath(QStringLiteral("interlaced.png"));
    // The row callback fills 4 bytes per pixel, RGBA with alpha 160. This becomes the "interlaced,
    // translucent" case.
    test::writePngByRows(interlacedPath, source, true, true, [&](int y, unsigned char *row) {
        for (int x = 0; x < source.width(); ++x) {
            const QColor colour = blockColour(x, y, 160);
            row[4 * x] = uchar(colour.red());
            row[4 * x + 1] = uchar(colour.green());
            row[4 * x + 2] = uchar(colour.blue());
            row[4 * x + 3] = 160;
        }
    });
    QFile interlacedFile(interlacedPath);
    ASSERT_TRUE(interlacedFile.open(QIODevice::ReadOnly));
    const QString opaqueInterlacedPath = dir.filePath(QStringLiteral("interlaced-opaque.png"));
    // Same blocks with 3 bytes per pixel and no alpha, for the "interlaced, opaque" case.
    test::writePngByRows(opaqueInterlacedPath, source, false, true, [&](int y, unsigned char *row) {
        for (int x = 0; x < source.width(); ++x) {
            const QColor colour = blockColour(x, y, 255);
            row[3 * x] = uchar(colour.red());
            row[3 * x + 1] = uchar(colour.green());
            row[3 * x + 2] = uchar(colour.blue());
        }
    });
    QFile opaqueInterlacedFile(opaqueInterlacedPath);
    ASSERT_TRUE(opaqueInterlacedFile.open(QIODevice::ReadOnly));
    QImage grey(source, QImage::Format_Grayscale8);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            grey.setPixel(x, y, qRgb((x / 8) * 30, (x / 8) * 30, (x / 8) * 30));
    QImage checkerboard(source, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            checkerboard.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));

    struct Case
    {
        const char *name;
        QByteArray png;
        std::function<QColor(int x, int y)> expected; // at output pixel x, y
    };
    const Case cases[] = {
        {"8-bit RGB", encoded(blocks(QImage::Format_RGB32, 255), "png"),
         [&](int x, int y) { return blockColour(8 * x, 8 * y, 255); }},
        {"translucent RGBA", encoded(blocks(QImage::Format_ARGB32, 128), "png"),
         [&](int x, int y) { return blockColour(8 * x, 8 * y, 128); }},
        {"palette",
         encoded(
             blocks(QImage::Format_RGB32, 255)
                 .convertToFormat(QImage::Format_Indexed8, Qt::AvoidDither | Qt::ThresholdDither),
             "png"),
         [&](int x, int y) { return blockColour(8 * x, 8 * y, 255); }},
        {"16-bit RGBA", encoded(blocks(QImage::Format_RGBA64, 255), "png"),
         [&](int x, int y) { return blockColour(8 * x, 8 * y, 255); }},
        {"grey", encoded(grey, "png"), [](int x, int) { return QColor(x * 30, x * 30, x * 30); }},
        {"interlaced, translucent", interlacedFile.readAll(),
         [&](int x, int y) { return blockColour(8 * x, 8 * y, 160); }},
        {"interlaced, opaque", opaqueInterlacedFile.readAll(),
         [&](int x, int y) { return blockColour(8 * x, 8 * y, 255); }},
        {"one-pixel checkerboard", encoded(checkerboard, "png"),
         [](int, int) { return QColor(128, 128, 128); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the inputs themselves, for instance an interlaced file that failed to read and
        // came out empty.
        ASSERT_TRUE(c.png.startsWith("\x89PNG"));
        const std::optional<ScaledImage> scaled =
            codec.decodeScaled(c.png, [](const QSize &) { return QSize(8, 4); });
        ASSERT_TRUE(scaled.has_value());
        EXPECT_EQ(scaled->sourceSize, source);
        ASSERT_EQ(scaled->image.size(), QSize(8, 4));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                const QColor got = scaled->image.pixelColor(x, y);
                const QColor want = c.expected(x, y);
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                // Small tolerances leave room for rounding in averaging and in alpha handling.
                EXPECT_NEAR(got.red(), want.red(), 2);
                EXPECT_NEAR(got.green(), want.green(), 2);
                EXPECT_NEAR(got.blue(), want.blue(), 2);
                EXPECT_NEAR(got.alpha(), want.alpha(), 1);
            }
        }
    }
}

// An 8-bit 8K screenshot is more pixels than a small file may unpack to whole; its
// thumbnail is made all the same, from its rows (PNG) or at a reduced scale (JPEG).
// Damaged, cut-short and absurd files still give nothing.
TEST_F(MediaTest, ScreenshotsTooLargeToDecodeWholeStillGiveAThumbnail)
{
    const QSize eightK(7680, 4320);
    const QString path = dir.filePath(QStringLiteral("screenshot.png"));
    // Rows are generated one at a time, so the test never holds the whole 8K image. The top half
    // is red, the bottom blue, and green varies between 0 and 39.
    test::writePngByRows(path, eightK, false, false, [&](int y, unsigned char *row) {
        for (int x = 0; x < eightK.width(); ++x) {
            const bool top = y < eightK.height() / 2;
            row[3 * x] = top ? 220 : 10;
            row[3 * x + 1] = uchar((x * 7 + y * 3) % 40);
            row[3 * x + 2] = top ? 10 : 220;
        }
    });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    // The file is under the small-image byte threshold, so the whole decode is refused for its
    // pixel count, not its size.
    ASSERT_LT(png.size(), QtImageCodec::smallImageBytes);
    QImage whole(eightK, QImage::Format_RGB32);
    whole.fill(QColor(200, 30, 60));
    const QByteArray jpeg = encoded(whole, "jpeg");
    whole = QImage();

    const auto thumbnail = [](const QSize &size) {
        // 7680×4320 fitted into 240×240 keeps the aspect ratio: 240 wide and 4320 · 240 / 7680 =
        // 135 high.
        return size.scaled(240, 240, Qt::KeepAspectRatio);
    };
    for (const QByteArray &bytes : {png, jpeg}) {
        SCOPED_TRACE(bytes.left(4).toHex().toStdString());
        EXPECT_EQ(codec.decode(bytes), std::nullopt); // whole: over the budget
        const std::optional<ScaledImage> scaled = codec.decodeScaled(bytes, thumbnail);
        ASSERT_TRUE(scaled.has_value());
        EXPECT_EQ(scaled->sourceSize, eightK);
        EXPECT_EQ(scaled->image.size(), QSize(240, 135));
    }
    const QImage picture = codec.decodeScaled(png, thumbnail)->image;
    // Row 30 of 135 lies in the red top half; row 100 lies in the blue bottom half.
    EXPECT_GT(qRed(picture.pixel(120, 30)), 200);
    EXPECT_GT(qBlue(picture.pixel(120, 100)), 200);

    const QByteArray nothing[] = {png.left(png.size() / 2), pngClaiming(100000, 100000),
                                  QByteArray("\x89PNG\r\n\x1a\n", 8), "not an image"};
    for (const QByteArray &bytes : nothing)
        EXPECT_EQ(codec.decodeScaled(bytes, thumbnail), std::nullopt);
}

TEST_F(MediaTest, EncodesPngAndJpegThatDecodeAgain)
{
    QImage image(30, 20, QImage::Format_ARGB32);
    // Fully transparent, so the JPEG check below shows how alpha is flattened.
    image.fill(Qt::transparent);
    const std::optional<QByteArray> png = codec.encodePng(image);
    ASSERT_TRUE(png && png->startsWith("\x89PNG"));
    EXPECT_EQ(codec.decode(*png)->size(), QSize(30, 20));

    const std::optional<QByteArray> jpeg = codec.encodeJpeg(image, 80);
    ASSERT_TRUE(jpeg && jpeg->startsWith("\xff\xd8"));
    const QImage decoded = *codec.decode(*jpeg);
    EXPECT_EQ(decoded.size(), QSize(30, 20));
    EXPECT_GT(qGray(decoded.pixel(15, 10)), 240) << "transparency becomes white";

    // An empty image has nothing to encode.
    EXPECT_EQ(codec.encodePng(QImage()), std::nullopt);
}

// PNGs are written without Qt's writer where the pixels allow; what they decode to is what
// Qt's own writer gives, and the pictures the encoder does not take still go through Qt's.
TEST_F(MediaTest, PngsOfEveryCommonFormatDecodeToWhatQtsWriterGives)
{
    QImage gradient(37, 70, QImage::Format_ARGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgba(x * 7, y * 3, (x * y) % 256, (x + y * 5) % 256));
    QImage withProfile = gradient.convertToFormat(QImage::Format_RGB32);
    // A colour profile and text metadata are both cases the own encoder leaves to Qt's writer.
    withProfile.setColorSpace(QColorSpace::DisplayP3);
    QImage withText = gradient;
    withText.setText(QStringLiteral("Title"), QStringLiteral("kept"));
    const struct
    {
        QImage image;
        // Whether PngEncoder::takes should accept this image.
        bool ownEncoder;
    } cases[] = {
        {gradient.convertToFormat(QImage::Format_RGB32), true},
        {gradient, true},
        {gradient.convertToFormat(QImage::Format_ARGB32_Premultiplied), true},
        {gradient.convertToFormat(QImage::Format_RGB888), true},
        {gradient.convertToFormat(QImage::Format_RGBA8888), true},
        {gradient.convertToFormat(QImage::Format_RGBA8888_Premultiplied), true},
        {gradient.convertToFormat(QImage::Format_RGBX8888), true},
        {gradient.convertToFormat(QImage::Format_RGBA64), false},
        {gradient.convertToFormat(QImage::Format_Indexed8), false},
        {gradient.convertToFormat(QImage::Format_Grayscale8), false},
        {withProfile, false},
        {withText, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image.format());
        EXPECT_EQ(PngEncoder::takes(c.image), c.ownEncoder);
        const std::optional<QByteArray> png = codec.encodePng(c.image);
        ASSERT_TRUE(png && png->startsWith("\x89PNG"));
        // The reference is what Qt's writer produces, decoded again. Pixels, format, colour space
        // and text must all match it.
        const QImage expected = QImage::fromData(encoded(c.image, "png"), "png");
        const QImage decoded = QImage::fromData(*png, "png");
        EXPECT_EQ(decoded.format(), expected.format());
        EXPECT_EQ(decoded, expected);
        EXPECT_EQ(decoded.colorSpace(), expected.colorSpace());
        EXPECT_EQ(decoded.text(QStringLiteral("Title")), expected.text(QStringLiteral("Title")));
    }
    EXPECT_EQ(PngEncoder::encode(QImage()), std::nullopt);
}

TEST_F(MediaTest, DecodesHeic)
{
    const QByteArray heic = sampleHeic();
    // Skipped rather than failed on systems whose libheif can only decode.
    if (heic.isEmpty())
        GTEST_SKIP() << "libheif has no HEVC encoder here to make a sample";
    const std::optional<QImage> decoded = codec.decode(heic);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->size(), QSize(64, 32));
    EXPECT_GT(qRed(decoded->pixel(32, 16)), 150);
}

TEST_F(MediaTest, FilesAreReadOnlyWhenRegular)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(writeFile(path("photo.png"), encoded(image, "png")));
    // A symbolic link to a regular file, which must still be read.
    ASSERT_TRUE(QFile::link(path("photo.png"), path("link.png")));
    const QString fifo = makeFifo("pipe.png");

    EXPECT_TRUE(codec.decodeFile(path("photo.png")).has_value());
    EXPECT_TRUE(codec.decodeFile(path("link.png")).has_value()) << "a link to a file is fine";
    QElapsedTimer timer;
    timer.start();
    // A FIFO, a device, a missing file and a directory must each be refused by the codec, by
    // RegularFile and by the frame extractor.
    for (const QString &refused :
         {fifo, QStringLiteral("/dev/zero"), path("missing.png"), dir.path()}) {
        SCOPED_TRACE(refused.toStdString());
        EXPECT_EQ(codec.decodeFile(refused), std::nullopt);
        EXPECT_EQ(RegularFile::readAll(refused), std::nullopt);
        EXPECT_EQ(extractor.frameAt(refused, 0.5, true), std::nullopt);
    }
    // Opening a FIFO for reading blocks until a writer appears. Finishing within 2 s shows no
    // reader opened it.
    EXPECT_LT(timer.elapsed(), 2000) << "nothing waited on the FIFO";
}

TEST_F(MediaTest, VideoFrameAtATimeTurnedAsTheVideoSays)
{
    ASSERT_TRUE(writeTestVideo(path("plain.mp4"), 0));
    ASSERT_TRUE(writeTestVideo(path("portrait.mp4"), 90));

    const std::optional<QImage> start = extractor.frameAt(path("plain.mp4"), 0.0, true);
    const std::optional<QImage> half = extractor.frameAt(path("plain.mp4"), 0.5, true);
    ASSERT_TRUE(start && half);
    // The test video's own frame size.
    EXPECT_EQ(half->size(), QSize(64, 48));
    EXPECT_GT(qRed(start->pixel(32, 24)), qBlue(start->pixel(32, 24))) << "red before 0.48 s";
    EXPECT_GT(qBlue(half->pixel(32, 24)), qRed(half->pixel(32, 24))) << "blue from 0.48 s";

    // A 90° rotation swaps the sides to 48×64 when rotation is applied. With false the stored
    // 64×48 is kept.
    EXPECT_EQ(extractor.frameAt(path("portrait.mp4"), 0.5, true)->size(), QSize(48, 64));
    EXPECT_EQ(extractor.frameAt(path("portrait.mp4"), 0.5, false)->size(), QSize(64, 48));
    // The video lasts one second, so 30 s is past its end.
    EXPECT_TRUE(extractor.frameAt(path("plain.mp4"), 30.0, true).has_value())
        << "past the end: the last frame";

    ASSERT_TRUE(writeFile(path("broken.mp4"), "not a video at all"));
    EXPECT_EQ(extractor.frameAt(path("broken.mp4"), 0.5, true), std::nullopt);
}

// Without the codecs module (gone, or some other file in its place) videos and HEIF images
// fail the way unreadable files do, what Qt reads itself still decodes, and the reason is
// warned about once rather than on every copy.
TEST_F(MediaTest, WithoutTheCodecsModuleVideosAndHeifAreUndecodable)
{
    ASSERT_TRUE(writeTestVideo(path("plain.mp4"), 0));
    ASSERT_TRUE(writeFile(path("impostor.so"), "not a shared object"));
    const QByteArray heic = sampleHeic();
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);

    // Static because a message handler is a plain function pointer and the lambda cannot capture.
    // It is reset since a static keeps its value between runs.
    static int warnings = 0;
    warnings = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
            warnings += type == QtWarningMsg;
        });
    // Both candidates fail: one is not a shared object, the other does not exist.
    LoadableModule<MediaCodecs> missing({path("impostor.so"), path("libtolvi_media_codecs.so")},
                                        MediaCodecs::module);
    const QtImageCodec lonelyCodec(missing);
    const FfmpegVideoFrameExtractor lonelyExtractor(missing);
    // Two rounds show the failure is warned about once, not on every call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(lonelyExtractor.frameAt(path("plain.mp4"), 0.5, true), std::nullopt);
        if (!heic.isEmpty()) {
            EXPECT_EQ(lonelyCodec.decode(heic), std::nullopt);
        }
        // PNG decoding goes through Qt and needs no module.
        EXPECT_TRUE(lonelyCodec.decode(encoded(image, "png")).has_value());
    }
    // Restored before counting, so later messages reach the previous handler.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, 1);

    // The fixture's extractor, built separately, still loads its module.
    EXPECT_TRUE(extractor.frameAt(path("plain.mp4"), 0.5, true).has_value())
        << "the program's own module still loads";
}

TEST_F(MediaTest, TrashKeepsWhatItMoves)
{
    FreedesktopTrash trash;
    ASSERT_TRUE(writeFile(path("old.png"), "bytes"));
    EXPECT_TRUE(trash.moveToTrash(path("old.png")));
    EXPECT_FALSE(QFile::exists(path("old.png")));
    // The per-user trash under the generic data location, as the freedesktop layout places it.
    const QString trashFiles =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    // Matched by pattern, so a renamed copy of old.png also counts.
    EXPECT_FALSE(QDir(trashFiles).entryList({"old*.png"}, QDir::Files).isEmpty());

    // A missing file and an empty path both fail without moving anything.
    EXPECT_FALSE(trash.moveToTrash(path("never-there.png")));
    EXPECT_FALSE(trash.moveToTrash(QString()));
}
