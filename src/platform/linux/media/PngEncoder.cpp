/*
 * Encodes Qt images as 8-bit RGB or RGBA PNG bytes through libpng, collecting the output in a
 * QByteArray through a write callback. encode() checks takes(), makes the write handles, then
 * writes the header, the rows and the end. Each of those three steps sits in its own setjmp
 * helper, so a libpng error makes that helper return false. Rows already in the file's byte layout
 * go straight through; other rows are converted in strips of 64.
 */
#include "platform/linux/media/PngEncoder.h"

#include <QColorSpace>

#include "platform/linux/media/PngHandles.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>

namespace tolvi::PngEncoder {

namespace {

// libpng's write callback: the io pointer is the QByteArray that encode() registered, and each
// piece of output is appended to it.
void appendToBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// Nothing is buffered outside the QByteArray, so a flush has nothing to do.
void flushNothing(png_structp)
{
}

using Png = png::Handles;

bool writeHeader(Png &p, const QSize &size, bool alpha)
{
    // A libpng error inside png_set_IHDR or png_write_info jumps back here, and the header step
    // reports failure.
    if (setjmp(png_jmpbuf(p.png)))
        return false;
    png_set_IHDR(p.png, p.info, png_uint_32(size.width()), png_uint_32(size.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p.png, p.info);
    return true;
}

bool writeRows(Png &p, const QImage &rows)
{
    if (setjmp(png_jmpbuf(p.png)))
        return false;
    for (int y = 0; y < rows.height(); ++y)
        png_write_row(p.png, rows.constScanLine(y));
    return true;
}

bool writeEnd(Png &p)
{
    if (setjmp(png_jmpbuf(p.png)))
        return false;
    png_write_end(p.png, nullptr);
    return true;
}

} // namespace

bool takes(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        break;
    default:
        return false;
    }
    // An image in an accepted format is still refused when it is null.
    return !image.isNull() && !image.colorSpace().isValid() && image.textKeys().isEmpty();
}

std::optional<QByteArray> encode(const QImage &image)
{
    if (!takes(image))
        return std::nullopt;
    Png p(Png::Direction::write);
    if (!p.isValid())
        return std::nullopt;
    QByteArray bytes;
    png_set_write_fn(p.png, &bytes, appendToBytes, flushNothing);

    const bool alpha = image.hasAlphaChannel();
    // Format_ARGB32 has alpha, so its rows go out as RGBA8888; Format_RGB32 has none, so its rows
    // become RGB888 at three bytes a pixel.
    const QImage::Format rowFormat = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    if (!writeHeader(p, image.size(), alpha))
        return std::nullopt;
    // Only RGBA8888 with alpha, or RGB888 without, matches here; its scanlines go to libpng
    // unchanged.
    if (image.format() == rowFormat) {
        if (!writeRows(p, image))
            return std::nullopt;
    } else {
        // Rows are turned into the file's byte order a strip at a time: a large picture is
        // never held twice.
        constexpr int stripRows = 64;
        for (int y = 0; y < image.height(); y += stripRows) {
            // A 150-row image gives strips of 64, 64 and 22 rows.
            const int count = std::min(stripRows, image.height() - y);
            const QImage strip = image.copy(0, y, image.width(), count).convertToFormat(rowFormat);
            // A null strip ends the encode with nothing, even when earlier rows were already
            // written.
            if (strip.isNull() || !writeRows(p, strip))
                return std::nullopt;
        }
    }
    if (!writeEnd(p))
        return std::nullopt;
    // bytes now holds the whole PNG, since appendToBytes added every piece libpng wrote.
    return bytes;
}

} // namespace tolvi::PngEncoder
