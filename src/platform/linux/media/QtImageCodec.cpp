#include "platform/linux/media/QtImageCodec.h"

#include "platform/linux/files/RegularFile.h"
#include "platform/linux/media/PngEncoder.h"
#include "platform/linux/media/PngRowDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

namespace tolvi {

namespace {

// Every HEIF file starts with an ISO media "ftyp" box. Only such bytes are worth loading
// libheif for; it then decides from the box's brands.
bool mayBeHeif(const QByteArray &bytes)
{
    return bytes.size() >= 12 && QByteArrayView(bytes).sliced(4, 4) == "ftyp";
}

std::optional<QByteArray> encode(const QImage &image, const char *format, int quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace

namespace {

// The bytes a pixel of the image being read takes once decoded: 16-bit formats take eight.
qint64 bytesPerPixel(const QImageReader &reader)
{
    const QImage::Format format = reader.imageFormat();
    return format == QImage::Format_Invalid
               ? 4
               : std::max(4, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

// The reduction Qt's JPEG reader decodes at for a wanted size: 1, 2, 4 or 8.
int jpegReduction(const QSize &source, const QSize &wanted)
{
    const int most = std::min(source.width() / std::max(1, wanted.width()),
                              source.height() / std::max(1, wanted.height()));
    return most >= 8 ? 8 : most >= 4 ? 4 : most >= 2 ? 2 : 1;
}

} // namespace

std::optional<ScaledImage>
QtImageCodec::decodeScaled(QIODevice &device, const OutputSize &outputSize, qint64 limitBytes)
{
    if (PngRowDecoder::isPng(device.peek(8)))
        return PngRowDecoder::decode(device, outputSize);

    QImageReader reader(&device);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(int(std::min<qint64>(limitBytes / (1024 * 1024), 1 << 20)));
    if (!reader.canRead())
        return std::nullopt;
    const QSize source = reader.size();
    QSize wanted;
    if (source.isValid()) {
        wanted = outputSize(source).boundedTo(source);
        if (wanted.isEmpty())
            return std::nullopt;
        int reduction = 1;
        if (reader.format() == "jpeg")
            reduction = jpegReduction(source, wanted);
        const qint64 held = qint64((source.width() + reduction - 1) / reduction) *
                            ((source.height() + reduction - 1) / reduction);
        if (held * bytesPerPixel(reader) > limitBytes)
            return std::nullopt;
        if (wanted != source)
            reader.setScaledSize(wanted);
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QSize shownSource = source.isValid() ? source : image.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        shownSource.transpose();
    // Formats without a size in their header are read whole, then fitted.
    const QSize fitted = outputSize(image.size()).boundedTo(image.size());
    if (!source.isValid() && !fitted.isEmpty() && fitted != image.size())
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return ScaledImage{std::move(image), shownSource};
}

std::optional<ScaledImage> QtImageCodec::decodeScaled(const QByteArray &bytes,
                                                      const OutputSize &outputSize) const
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (mayBeHeif(bytes))
        return ImageCodec::decodeScaled(bytes, outputSize);
    QByteArray data = bytes; // shares, no copy
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return decodeScaled(buffer, outputSize, allocationLimitBytes(bytes.size()));
}

qint64 QtImageCodec::allocationLimitBytes(qsizetype encodedBytes)
{
    const int mebibytes =
        encodedBytes < smallImageBytes ? smallImageAllocationLimitMiB : allocationLimitMiB;
    // The encoded bytes are held too, and a copy from the clipboard holds them while they
    // arrive as well: the pixels get what is left of a bound for the whole copy.
    const qint64 left = qint64(copyBoundMiB) * 1024 * 1024 - 2 * qint64(encodedBytes);
    return std::max<qint64>(0, std::min(qint64(mebibytes) * 1024 * 1024, left));
}

QtImageCodec::QtImageCodec() : QtImageCodec(LoadableModule<MediaCodecs>::standard())
{
}

QtImageCodec::QtImageCodec(LoadableModule<MediaCodecs> &module) : m_module(&module)
{
}

std::optional<QImage> QtImageCodec::decode(const QByteArray &bytes) const
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (mayBeHeif(bytes)) {
        const MediaCodecs *codecs = m_module->get();
        if (codecs && codecs->isHeif(bytes))
            return codecs->decodeHeif(bytes, allocationLimitBytes(bytes.size()));
    }
    const qint64 limit = allocationLimitBytes(bytes.size());
    QByteArray data = bytes; // shares, no copy
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(int(limit / (1024 * 1024)));
    // The header's size, where the format gives one, is checked before any pixel is
    // decoded; 16-bit formats take eight bytes a pixel.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * bytesPerPixel(reader) > limit)
        return std::nullopt;
    // Photos keep their camera orientation in EXIF; show them the way up they were taken.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> QtImageCodec::decodeFile(const QString &path) const
{
    const std::optional<QByteArray> bytes = RegularFile::readAll(path);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes);
}

std::optional<QByteArray> QtImageCodec::encodePng(const QImage &image) const
{
    // Thumbnails and ordinary pictures are written without Qt's writer, which would load
    // every image plugin first; pictures with more bits, a palette, a colour space or text
    // still go through it.
    if (PngEncoder::takes(image))
        return PngEncoder::encode(image);
    return encode(image, "png", -1);
}

std::optional<QByteArray> QtImageCodec::encodeJpeg(const QImage &image, int quality) const
{
    // JPEG has no alpha: transparent parts become white rather than whatever colour the
    // transparent pixels happen to hold.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        flat.setDevicePixelRatio(image.devicePixelRatio());
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        return encode(flat, "jpeg", quality);
    }
    return encode(image, "jpeg", quality);
}

} // namespace tolvi
