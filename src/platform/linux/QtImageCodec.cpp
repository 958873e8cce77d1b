#include "platform/linux/QtImageCodec.h"

#include "platform/linux/MediaCodecsModule.h"
#include "platform/linux/RegularFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace tolvi {

namespace {

constexpr qint64 allocationLimitBytes = qint64(QtImageCodec::allocationLimitMiB) * 1024 * 1024;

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

QtImageCodec::QtImageCodec() : QtImageCodec(MediaCodecsModule::standard())
{
}

QtImageCodec::QtImageCodec(MediaCodecsModule &module) : m_module(&module)
{
}

std::optional<QImage> QtImageCodec::decode(const QByteArray &bytes) const
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (mayBeHeif(bytes)) {
        const MediaCodecs *codecs = m_module->codecs();
        if (codecs && codecs->isHeif(bytes))
            return codecs->decodeHeif(bytes, allocationLimitBytes);
    }
    QByteArray data = bytes; // shares, no copy
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMiB);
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
